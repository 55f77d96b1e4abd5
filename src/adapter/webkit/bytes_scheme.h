#ifndef QOR_ADAPTER_WEBKIT_BYTES_SCHEME_H_
#define QOR_ADAPTER_WEBKIT_BYTES_SCHEME_H_

// The byte channel's transport on WebKitGTK: its custom scheme, whose
// requests bring their body (WebKitGTK 2.40 and later) and are answered
// with bytes, readable by the page that fetched them (CORS).
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapter/byte_channel.h"

namespace Qor {
namespace Adapter {

// Registers the scheme on `context` as secure and CORS-enabled, its
// requests going to `handler` (UI thread).
void RegisterBytesScheme(WebKitWebContext* context, WebKitURISchemeRequestCallback handler, gpointer data);

// What a request to the scheme carries.
struct BytesSchemeRequest {
  std::string url;
  std::string method;
  std::string origin;  // the engine's Origin header; "" without one
  std::vector<uint8_t> body;
  bool too_large = false;  // the body passed `limit`; `body` holds what was read
};
BytesSchemeRequest ReadBytesSchemeRequest(WebKitURISchemeRequest* request, size_t limit);

// Ends `request` with `status` and `body`, which the response owns.
void FinishBytesSchemeRequest(WebKitURISchemeRequest* request, BytesStatus status, std::vector<uint8_t> body);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBKIT_BYTES_SCHEME_H_
