#ifndef QOR_ADAPTER_WEBVIEW2_BYTES_RESOURCE_WIN_H_
#define QOR_ADAPTER_WEBVIEW2_BYTES_RESOURCE_WIN_H_

// The byte channel's transport on WebView2: its custom scheme, registered
// with the environment (ICoreWebView2EnvironmentOptions4), whose requests
// the view raises as WebResourceRequested with their body, answered with a
// response the environment makes.
#include <windows.h>

#include <WebView2.h>

#include <cstdint>
#include <functional>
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

// What a request to the scheme carries. A body past PLN_MAX_BYTES_REQUEST
// is read up to a step beyond it, which the life-cycle refuses.
struct BytesResourceRequest {
  std::string url;
  std::string method;
  std::string origin;  // its Origin header; "" without one
  std::vector<uint8_t> body;
};

// When `args` is a request to the channel's scheme: takes the runtime's
// deferral and hands the request to `handler`; the response `reply` is
// given, now or later, is made by `environment` and ends the request.
void ServeBytesRequest(ICoreWebView2WebResourceRequestedEventArgs* args, ICoreWebView2Environment* environment,
                       const std::function<void(BytesResourceRequest, ByteChannel::Reply)>& handler);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_BYTES_RESOURCE_WIN_H_
