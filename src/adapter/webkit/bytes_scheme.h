#ifndef QOR_ADAPTER_WEBKIT_BYTES_SCHEME_H_
#define QOR_ADAPTER_WEBKIT_BYTES_SCHEME_H_

// The byte channel's transport on WebKitGTK: its custom scheme, whose
// requests bring their body (WebKitGTK 2.40 and later) and are answered
// with bytes, readable by the page that fetched them (CORS).
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adapter/byte_channel.h"

namespace Qor {
namespace Adapter {

// What a request to the scheme carries. A body past PLN_MAX_BYTES_REQUEST
// is read up to a step beyond it, which the life-cycle refuses.
struct BytesSchemeRequest {
  std::string url;
  std::string method;
  std::string origin;  // the engine's Origin header; "" without one
  std::vector<uint8_t> body;
};
using BytesSchemeHandler = std::function<void(BytesSchemeRequest request, ByteChannel::Reply reply)>;

// Registers the scheme on `context` as secure and CORS-enabled; each of its
// requests goes to `handler` (guarded, UI thread only), and the request
// ends with the response `reply` is given, now or later.
void RegisterBytesScheme(WebKitWebContext* context, BytesSchemeHandler handler);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBKIT_BYTES_SCHEME_H_
