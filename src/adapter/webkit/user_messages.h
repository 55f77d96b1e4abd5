#ifndef QOR_ADAPTER_WEBKIT_USER_MESSAGES_H_
#define QOR_ADAPTER_WEBKIT_USER_MESSAGES_H_

// The argument lists of the page messages as WebKit user-message
// parameters, for both sides of the binding.
#include <glib.h>
#include <string.h>

#include "adapter/messages.h"

namespace Qor {
namespace Adapter {

// Requests name the asking document and its origin after the page's texts;
// answers name the document they are for (0: a module's own message).
constexpr char kRequestParameters[] = "(ssssts)";
constexpr char kResponseParameters[] = "(sst)";
constexpr char kOpenFileParameters[] = "(sts)";
constexpr char kBytesTicketParameters[] = "(sssts)";
constexpr char kFrameLoadFailedParameters[] = "(sis)";
// What the browser side hands the web-process extension: the page side's
// configuration (JSON, see page_script_config.h), the program's folder,
// whether pages' console errors are logged, whether every console message
// goes to standard error and the log.
constexpr char kExtensionDataParameters[] = "(ssbb)";

// The parameters of `message` when it is the message `name` with arguments
// of the shape `type`; null otherwise. A template because each side has its
// own WebKit header declaring WebKitUserMessage.
template <typename UserMessage>
GVariant* ParametersOf(UserMessage* message, const char* name, const char* type) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (strcmp(webkit_user_message_get_name(message), name) != 0) return nullptr;
  return parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(type)) ? parameters : nullptr;
}

constexpr int StringCount(const char* parameters) { return *parameters ? (*parameters == 's') + StringCount(parameters + 1) : 0; }
static_assert(StringCount(kRequestParameters) == kRequestArgumentCount + 1);  // + origin
static_assert(StringCount(kResponseParameters) == kResponseArgumentCount);
static_assert(StringCount(kOpenFileParameters) == kOpenFileArgumentCount + 1);  // + origin

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBKIT_USER_MESSAGES_H_
