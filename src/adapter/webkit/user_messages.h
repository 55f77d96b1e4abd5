#ifndef QOR_ADAPTER_WEBKIT_USER_MESSAGES_H_
#define QOR_ADAPTER_WEBKIT_USER_MESSAGES_H_

// The argument lists of the page messages as WebKit user-message
// parameters, for both sides of the binding: every argument a string.
#include "adapter/messages.h"

namespace Qor {
namespace Adapter {

// Requests name the asking document and its origin after the page's texts;
// answers name the document they are for (0: a module's own message).
constexpr char kRequestParameters[] = "(ssssts)";
constexpr char kResponseParameters[] = "(sst)";
constexpr char kOpenFileParameters[] = "(sts)";
constexpr char kFrameLoadFailedParameters[] = "(sis)";
// What the browser side hands the web-process extension: options, program
// folder, BridgeOrigins.
constexpr char kExtensionDataParameters[] = "(sss)";

constexpr int StringCount(const char* parameters) { return *parameters ? (*parameters == 's') + StringCount(parameters + 1) : 0; }
static_assert(StringCount(kRequestParameters) == kRequestArgumentCount + 1);  // + origin
static_assert(StringCount(kResponseParameters) == kResponseArgumentCount);
static_assert(StringCount(kOpenFileParameters) == kOpenFileArgumentCount + 1);  // + origin

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBKIT_USER_MESSAGES_H_
