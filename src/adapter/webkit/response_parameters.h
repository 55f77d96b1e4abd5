#ifndef QOR_ADAPTER_WEBKIT_RESPONSE_PARAMETERS_H_
#define QOR_ADAPTER_WEBKIT_RESPONSE_PARAMETERS_H_

#include <glib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Qor {
namespace Adapter {

// The parameters of a "Response" (kResponseParameters), serialized at once
// into one buffer. An answer can be megabytes: built the usual way, GLib
// checks it as UTF-8 and copies it twice more (into a string value, then
// into the tuple's serialized form WebKit sends).
// `text` must be valid UTF-8, as the conversion from a module's UTF-16
// makes it; it goes up to its first zero byte, as a C text would. Null when
// `uid` is not valid UTF-8: the caller builds the message the usual way.
GVariant* NewResponseParameters(const std::string& uid, std::string_view text, uint64_t document);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBKIT_RESPONSE_PARAMETERS_H_
