#ifndef QOR_ADAPTER_WEBVIEW2_ENGINE_PARTS_WIN_H_
#define QOR_ADAPTER_WEBVIEW2_ENGINE_PARTS_WIN_H_

// The WebView2 engine's small parts: the SDK's strings, the environment's
// options, the browser's arguments, and names for the runtime's numbers.
#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "adapter/engine_settings.h"
#include "adapter/load_failure.h"
#include "adapter/webview2/com_object_win.h"

namespace Qor {
namespace Adapter {

std::string Utf8(const wchar_t* text);
// `text` into `*value`, allocated with CoTaskMemAlloc, as the SDK's getters give strings.
HRESULT CopyOut(const std::wstring& text, LPWSTR* value);
// "0x8007000E": an HRESULT as the runtime's documents write it.
std::string HresultText(HRESULT result);

// A new view's settings: web messages on, no context menu, no host
// objects, status bar, built-in error page, zoom or browser keys;
// developer tools as `dev_tools` says.
void ApplyViewSettings(ICoreWebView2* view, bool dev_tools);

// A string the SDK allocated, freed with CoTaskMemFree.
class SdkString {
 public:
  SdkString() = default;
  SdkString(const SdkString&) = delete;
  SdkString& operator=(const SdkString&) = delete;
  ~SdkString() { CoTaskMemFree(text_); }
  LPWSTR* out() { return &text_; }
  std::string utf8() const { return Utf8(text_); }
  const wchar_t* get() const { return text_ ? text_ : L""; }

 private:
  LPWSTR text_ = nullptr;
};

// The environment's options: the browser's arguments and language, and
// the custom schemes (ICoreWebView2EnvironmentOptions4, not on the first
// interface's chain: one object answers both).
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions, public ICoreWebView2EnvironmentOptions4 {
 public:
  EnvironmentOptions(std::wstring arguments, std::wstring language,
                     std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes)
      : arguments_(std::move(arguments)), language_(std::move(language)), schemes_(std::move(schemes)) {}

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override;
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return S_OK;
  }

 private:
  ~EnvironmentOptions() = default;
  std::atomic<ULONG> references_{1};
  std::wstring arguments_;
  std::wstring language_;
  std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

// The engine settings that Chromium takes as command-line switches; the
// others have no WebView2 equivalent (docs/dev/departures.md).
std::wstring BrowserArguments(const EngineSettings& settings);

// The system's "Open" dialog for one existing .zip file, modal over
// `owner`: the chosen path (UTF-8), or nothing on cancel.
std::optional<std::string> ChooseZipFile(HWND owner);

// The user's documents folder (UTF-8); "" when unknown.
std::string DocumentsFolder();

// What the user is told when the runtime could not start, by its code: the
// cause and, where it is the cause, the data folder `data_folder`. Empty for
// E_ABORT (the window closed while it started: nobody to tell).
std::string StartFailureText(HRESULT result, const std::string& data_folder);

// What a completed navigation was, when it was not a success. A download
// ends the navigation that started it as CONNECTION_ABORTED with no HTTP
// status (WebView2Feedback #2163, #5172), before or after DownloadStarting
// (#4417): a possible download, which the life-cycle waits for; with a
// status of 200 the page had come (window.stop()). A server's error status
// (4xx, 5xx, the sign-in prompts) brings a page of the server's own.
std::optional<LoadFailure> NavigationFailure(ICoreWebView2NavigationCompletedEventArgs* args, const std::string& uri);

// How a page's process ended, for the log: "ended (crashed, exit code
// 0xC0000428, module C:\...\x.dll)", with what the runtime tells of it.
std::string ProcessExitText(ICoreWebView2ProcessFailedEventArgs* args);

// The addresses of the frames a failed frame process held
// (ProcessFailedEventArgs2); none from an older runtime.
std::vector<std::string> FailedFrameSources(ICoreWebView2ProcessFailedEventArgs* args);

// The name WebView2 gives an error, for the log's "errorText" line.
std::string WebErrorText(COREWEBVIEW2_WEB_ERROR_STATUS status);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_ENGINE_PARTS_WIN_H_
