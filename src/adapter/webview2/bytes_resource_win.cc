/*
 * Implements the WebView2 side of the byte channel: a COM registration object for the qorbytes
 * scheme, a request filter on the view, and the WebResourceRequested handling. FilterBytesRequests
 * is called on a view first. After that, ServeBytesRequest reads each raised request into a
 * BytesResourceRequest, checks its URL prefix, takes a deferral and passes the request to a
 * handler. The reply closure handed to the handler holds references to the event args, the
 * environment and the deferral, so the response can be built and the deferral completed after the
 * event returns.
 */
#include "adapter/webview2/bytes_resource_win.h"

#include <shlwapi.h>

#include <optional>

#include "adapter/webview2/engine_parts_win.h"
#include "common/pln_interface.h"
#include "platform/wide_text_win.h"

namespace Qor {
namespace Adapter {
namespace {

// Fixed answers for the registration: the secure and authority getters report TRUE, every setter
// ignores its value and returns S_OK, and the allowed origins are a single "*".
class BytesScheme final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return CopyOut(L"qorbytes", name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) override { return Give(secure); }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return S_OK; }
  // Allocates a one-slot array with CoTaskMemAlloc, so the caller frees both the array and the
  // string copied into it.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (!count || !origins) return E_POINTER;
    *origins = static_cast<LPWSTR*>(CoTaskMemAlloc(sizeof(LPWSTR)));
    if (!*origins) return E_OUTOFMEMORY;
    *count = 1;
    return CopyOut(L"*", &(*origins)[0]);
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* has) override { return Give(has); }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return S_OK; }

 private:
  static HRESULT Give(BOOL* value) {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  // IUnknown is answered by ComObject itself; this adds only the registration interface.
  bool Answers(REFIID iid) const override { return IsEqualIID(iid, IID_ICoreWebView2CustomSchemeRegistration); }
};

}  // namespace

ComPtr<ICoreWebView2CustomSchemeRegistration> BytesSchemeRegistration() {
  ComPtr<ICoreWebView2CustomSchemeRegistration> made;
  // The object starts with a reference count of one, so Attach takes ownership without an extra
  // AddRef.
  made.Attach(new BytesScheme);
  return made;
}

void FilterBytesRequests(ICoreWebView2* view) {
  // The channel's address followed by a wildcard, so every URL under that address matches.
  const std::wstring filter = platform::Utf8ToWide(std::string(kBytesAddress) + "*");
  ComPtr<ICoreWebView2_22> view22;
  // Uses the request-source-kinds overload when the view has ICoreWebView2_22; if the query or
  // that call fails, the older filter is added instead.
  if (SUCCEEDED(QOR_WV2_QUERY(ICoreWebView2_22, view, view22)) &&
      SUCCEEDED(view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
          filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
          COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT))) {
    return;
  }
  view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
}

namespace {

BytesResourceRequest ReadRequest(ICoreWebView2WebResourceRequestedEventArgs* args, size_t limit) {
  BytesResourceRequest read;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  // With no request object, the request is returned with every field empty.
  if (FAILED(args->get_Request(request.GetAddressOf())) || !request) return read;
  SdkString uri, method, origin;
  request->get_Uri(uri.out());
  request->get_Method(method.out());
  read.url = uri.utf8();
  read.method = method.utf8();
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (SUCCEEDED(request->get_Headers(headers.GetAddressOf())) && headers &&
      SUCCEEDED(headers->GetHeader(L"Origin", origin.out()))) {
    read.origin = origin.utf8();
  }
  ComPtr<IStream> content;
  // A request without a content stream is returned with an empty body.
  if (FAILED(request->get_Content(content.GetAddressOf())) || !content) return read;
  STATSTG stat{};
  std::optional<uint64_t> size;
  // The stream's size, when Stat gives one, is passed to ReadBytesBody with the limit; otherwise
  // size stays empty.
  if (SUCCEEDED(content->Stat(&stat, STATFLAG_NONAME))) size = stat.cbSize.QuadPart;
  read.body = ReadBytesBody(size, limit, [&](uint8_t* into, size_t room) {
    ULONG got = 0;
    // A failed Read counts as zero bytes read.
    return SUCCEEDED(content->Read(into, static_cast<ULONG>(room), &got)) ? size_t{got} : size_t{0};
  });
  return read;
}

ComPtr<ICoreWebView2WebResourceResponse> Response(ICoreWebView2Environment* environment, BytesStatus status,
                                                 const std::vector<uint8_t>& body) {
  ComPtr<ICoreWebView2WebResourceResponse> response;
  ComPtr<IStream> stream;
  // A null environment or a failed memory stream returns a null response, so the caller sets none.
  stream.Attach(SHCreateMemStream(body.data(), static_cast<UINT>(body.size())));
  if (!environment || !stream) return response;
  std::string headers;
  for (const auto& [name, value] : BytesResponseHeaders(status)) {
    // Headers are joined with CRLF between them and none after the last; for example, two headers
    // give "A: 1\r\nB: 2".
    headers += (headers.empty() ? "" : "\r\n") + std::string(name) + ": " + value;
  }
  // The status enum's value is used as the HTTP status code; the reason phrase is OK only for
  // kAnswered.
  environment->CreateWebResourceResponse(stream.Get(), static_cast<int>(status),
                                         status == BytesStatus::kAnswered ? L"OK" : L"Refused",
                                         platform::Utf8ToWide(headers).c_str(), response.GetAddressOf());
  return response;
}

}  // namespace

void ServeBytesRequest(ICoreWebView2WebResourceRequestedEventArgs* args, ICoreWebView2Environment* environment,
                       const std::function<void(BytesResourceRequest, ByteChannel::Reply)>& handler) {
  BytesResourceRequest read = ReadRequest(args, PLN_MAX_BYTES_REQUEST);
  // The compare covers kBytesAddress without its terminating NUL; a request to another address
  // gets no deferral and is left to other handlers.
  if (read.url.compare(0, sizeof(kBytesAddress) - 1, kBytesAddress) != 0) return;  // another filter's
  // kept, maker and deferral hold references, so the reply can run after this event has returned.
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> kept(args);
  ComPtr<ICoreWebView2Environment> maker(environment);
  ComPtr<ICoreWebView2Deferral> deferral;
  args->GetDeferral(deferral.GetAddressOf());
  handler(std::move(read), [kept, maker, deferral](BytesStatus status, std::vector<uint8_t> body) {
    if (auto response = Response(maker.Get(), status, body)) kept->put_Response(response.Get());
    // The deferral completes whether or not a response was set, which ends the request once reply
    // runs.
    if (deferral) deferral->Complete();
  });
}

}  // namespace Adapter
}  // namespace Qor
