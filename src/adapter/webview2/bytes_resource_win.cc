#include "adapter/webview2/bytes_resource_win.h"

#include <shlwapi.h>

#include "adapter/webview2/engine_parts_win.h"
#include "common/pln_interface.h"
#include "platform/wide_text_win.h"

namespace Qor {
namespace Adapter {
namespace {

HRESULT CopyOut(const wchar_t* text, LPWSTR* value) {
  if (!value) return E_POINTER;
  size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*value) return E_OUTOFMEMORY;
  memcpy(*value, text, bytes);
  return S_OK;
}

class BytesScheme final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return CopyOut(L"qorbytes", name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) override { return Give(secure); }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return S_OK; }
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
  bool Answers(REFIID iid) const override { return IsEqualIID(iid, IID_ICoreWebView2CustomSchemeRegistration); }
};

}  // namespace

ComPtr<ICoreWebView2CustomSchemeRegistration> BytesSchemeRegistration() {
  ComPtr<ICoreWebView2CustomSchemeRegistration> made;
  made.Attach(new BytesScheme);
  return made;
}

void FilterBytesRequests(ICoreWebView2* view) {
  const std::wstring filter = platform::Utf8ToWide(std::string(kBytesAddress) + "*");
  ComPtr<ICoreWebView2_22> view22;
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
  if (FAILED(request->get_Content(content.GetAddressOf())) || !content) return read;
  // Into room for the stream's size and a byte more (no copy as it
  // grows), then in large steps, up to one past the limit.
  constexpr ULONG kStep = 1u << 20;
  STATSTG stat{};
  ULONG first = SUCCEEDED(content->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart <= limit
                    ? static_cast<ULONG>(stat.cbSize.QuadPart) + 1
                    : kStep;
  for (ULONG step = first;; step = kStep) {
    size_t at = read.body.size();
    if (at > limit) break;
    read.body.resize(at + step);
    ULONG got = 0;
    HRESULT result = content->Read(read.body.data() + at, step, &got);
    read.body.resize(at + got);
    if (FAILED(result) || got < step) break;
  }
  return read;
}

ComPtr<ICoreWebView2WebResourceResponse> Response(ICoreWebView2Environment* environment, BytesStatus status,
                                                 const std::vector<uint8_t>& body) {
  ComPtr<ICoreWebView2WebResourceResponse> response;
  ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(body.data(), static_cast<UINT>(body.size())));
  if (!environment || !stream) return response;
  bool answered = status == BytesStatus::kAnswered;
  // The ticket decided who may have the answer: the fetching page reads it
  // whatever its origin ("null" for file: pages).
  std::wstring headers = std::wstring(L"Content-Type: ") +
                         (answered ? L"application/octet-stream" : L"text/plain; charset=utf-8") +
                         L"\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-store";
  environment->CreateWebResourceResponse(stream.Get(), static_cast<int>(status), answered ? L"OK" : L"Refused",
                                         headers.c_str(), response.GetAddressOf());
  return response;
}

}  // namespace

void ServeBytesRequest(ICoreWebView2WebResourceRequestedEventArgs* args, ICoreWebView2Environment* environment,
                       const std::function<void(BytesResourceRequest, ByteChannel::Reply)>& handler) {
  BytesResourceRequest read = ReadRequest(args, PLN_MAX_BYTES_REQUEST);
  if (read.url.compare(0, sizeof(kBytesAddress) - 1, kBytesAddress) != 0) return;  // another filter's
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> kept(args);
  ComPtr<ICoreWebView2Environment> maker(environment);
  ComPtr<ICoreWebView2Deferral> deferral;
  args->GetDeferral(deferral.GetAddressOf());
  handler(std::move(read), [kept, maker, deferral](BytesStatus status, std::vector<uint8_t> body) {
    if (auto response = Response(maker.Get(), status, body)) kept->put_Response(response.Get());
    if (deferral) deferral->Complete();
  });
}

}  // namespace Adapter
}  // namespace Qor
