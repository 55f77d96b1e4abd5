#ifndef QOR_ADAPTER_WEBVIEW2_BYTES_RESOURCE_WIN_H_
#define QOR_ADAPTER_WEBVIEW2_BYTES_RESOURCE_WIN_H_

// The byte channel's transport on WebView2: its custom scheme, registered
// with the environment (ICoreWebView2EnvironmentOptions4), whose requests
// the view raises as WebResourceRequested with their body, answered with a
// response the environment makes.
#include <windows.h>

#include <WebView2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adapter/byte_channel.h"
#include "adapter/webview2/com_object_win.h"

namespace Qor {
namespace Adapter {

// The scheme's registration: with a host ("qorbytes://call/..."), a secure
// context, requests from any origin (the ticket decides; file: pages send
// "null").
ComPtr<ICoreWebView2CustomSchemeRegistration> BytesSchemeRegistration();

// Raises WebResourceRequested for the channel's address, in iframes too
// where the runtime can (ICoreWebView2_22; the older filter "does not behave
// as expected for iframes"). Before the first navigation.
void FilterBytesRequests(ICoreWebView2* view);

// Whether `args` is a request to the channel's scheme.
bool IsBytesRequest(ICoreWebView2WebResourceRequestedEventArgs* args);

// What a request to the scheme carries; a body past `limit` is read up to
// one step beyond it, which the life-cycle refuses.
struct BytesResourceRequest {
  std::string url;
  std::string method;
  std::string origin;  // its Origin header; "" without one
  std::vector<uint8_t> body;
};
BytesResourceRequest ReadBytesResourceRequest(ICoreWebView2WebResourceRequestedEventArgs* args, size_t limit);

// The response for `status` and `body`, made by `environment`; null when it
// could not be made.
ComPtr<ICoreWebView2WebResourceResponse> BytesResponse(ICoreWebView2Environment* environment, BytesStatus status,
                                                      const std::vector<uint8_t>& body);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_BYTES_RESOURCE_WIN_H_
