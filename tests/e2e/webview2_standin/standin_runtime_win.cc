// A stand-in for the WebView2 runtime, built as a test-only
// WebView2Loader.dll against the SDK's header: it implements the loader's
// environment export and the objects the shell uses, writes what the shell
// does to the file QOR_STANDIN_RECORD names (one line each), and raises the
// runtime's events when a test sends it commands.
//
// Commands are UTF-8 lines sent with WM_COPYDATA to the message-only window
// of class "QorWebView2StandIn"; <view> counts browsers in creation order
// (0 is the main one), <frame> its iframes (0 is the top document):
//   message <view> <frame> <source> <json>   a web message from that document
//   frame <view> <name>                      an iframe is created
//   navfail <view> <status> <uri> [<http>]   a navigation fails (with the server's HTTP status)
//   newwindow <view> <uri>                   the page opens a window
//   framefail <view> <frame> <status> <uri>  an iframe's navigation fails
//   navigate <view> <uri>                    the page goes to another document
//   framenav <view> <frame> <uri>            an iframe goes to another document
//   failnext <view>                          the next controller cannot be made
//   update <view>                            the runtime is updated: environments made so far make no controller
//   key <view> <virtual key>                 a key goes down
//   download <view> <file name> [<gesture> [first]]  a link's response is a download
//   framedownload <view> <frame> <file name> [<gesture> [first]]  an iframe's is
//                                            ("first": its navigation fails before DownloadStarting)
//   crash <view> <kind>                      a process fails
//   close <view>                             the page asks to close its window
//   title <view> <text>                      the document's title changes
//   fullscreen <view> <0|1>                  an element enters or leaves full screen
//   fetch <view> <url> <method> <origin|-> <body file> <answer file>
//                                            the top document fetches <url> with that body
//                                            ("-": no Origin header); the answer's body goes to the file
// QOR_STANDIN_ENVIRONMENT_RESULT (hexadecimal) makes the environment's
// creation complete with that error instead.
//
// What it plays as the runtime's reference (learn.microsoft.com,
// microsoft-edge/webview2/reference/win32) and its tracker document it:
// - completion handlers come later, from the message loop, never inside the
//   call that started the work (AddScriptToExecuteOnDocumentCreated,
//   CreateCoreWebView2Controller, the environment);
// - Navigate refuses an address without a scheme with E_INVALIDARG ("the
//   URI ... must be absolute"), and no navigation event follows;
// - a link whose response is a download raises DownloadStarting and ends
//   its navigation with IsSuccess FALSE, CONNECTION_ABORTED and HTTP status
//   0 (WebView2Feedback #2163, #5172), the failure sometimes first (#4417),
//   in the top document and in an iframe alike; the result path is overwritten
//   if a file is there ("the file will be overwritten");
// - a server's 4xx/5xx answer completes its navigation with IsSuccess FALSE
//   and HttpStatusCode set (ICoreWebView2NavigationCompletedEventArgs2);
// - RENDER_PROCESS_UNRESPONSIVE is raised again every few seconds while the
//   page stays busy: a test sends it as often as it likes;
// - the environment's creation completes with the failure it met
//   (E_ACCESSDENIED, ERROR_DISK_FULL, ERROR_INVALID_STATE, E_ABORT, ...);
// - a fetch of a custom scheme reaches the host only when the environment
//   was created with its registration (ICoreWebView2EnvironmentOptions4:
//   "the registrations are valid and immutable" from then on) and a filter
//   matches ("at least one filter must be added for the event to be
//   raised"); the runtime holds the request until a taken deferral is
//   completed ("the web resource requested is blocked until the deferral is
//   completed"), else takes the response when the handler returns; this
//   stand-in is a runtime without ICoreWebView2_22, whose older filter sees
//   the top document's requests;
// - a navigation that makes a new document raises NavigationStarting,
//   ContentLoading ("before any content is loaded, including scripts added
//   with AddScriptToExecuteOnDocumentCreated") and NavigationCompleted, in
//   that order (the navigation events' overview), in the top document and
//   in an iframe (ICoreWebView2Frame2) alike.
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/webview2/com_object_win.h"
#include "platform/wide_text_win.h"
#include "webview2_stubs.h"

namespace {

using Qor::Adapter::ComObject;
using Qor::Adapter::ComPtr;

void Record(const std::string& line) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("QOR_STANDIN_RECORD", path, MAX_PATH)) return;
  if (FILE* file = std::fopen(path, "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::string Utf8(const wchar_t* text) { return text ? platform::WideToUtf8(text) : std::string(); }
std::wstring Wide(const std::string& text) { return platform::Utf8ToWide(text); }

LPWSTR Allocated(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  wcscpy(copy, text.c_str());
  return copy;
}

// Runs `task` from the message loop, as the runtime's callbacks come.
constexpr UINT kLaterMessage = WM_APP + 7;
HWND g_control = nullptr;
void Later(std::function<void()> task) {
  PostMessageW(g_control, kLaterMessage, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
}

template <typename Base, const IID*... kIids>
class Object : public ComObject<Base> {
  bool Answers(REFIID iid) const override { return ((IsEqualIID(iid, *kIids)) || ...); }
};

class Deferral final : public Object<StubICoreWebView2Deferral, &IID_ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::function<void()> done) : done_(std::move(done)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (done_) done_();
    done_ = nullptr;
    return S_OK;
  }

 private:
  std::function<void()> done_;
};

class Settings final : public Object<StubICoreWebView2Settings3, &IID_ICoreWebView2Settings,
                                     &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3> {
 public:
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return Put("IsWebMessageEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
    return Put("AreDefaultContextMenusEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return Put("AreDevToolsEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { return Put("AreHostObjectsAllowed", v); }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return Put("IsStatusBarEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return Put("IsZoomControlEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL v) override {
    return Put("IsBuiltInErrorPageEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
    return Put("AreBrowserAcceleratorKeysEnabled", v);
  }

 private:
  static HRESULT Put(const char* name, BOOL value) {
    Record(std::string("setting ") + name + " " + (value ? "1" : "0"));
    return S_OK;
  }
};

class WebMessageArgs final
    : public Object<StubICoreWebView2WebMessageReceivedEventArgs, &IID_ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageArgs(std::string source, std::string json) : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return *source = Allocated(Wide(source_)), S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    return *json = Allocated(Wide(json_)), S_OK;
  }

 private:
  std::string source_, json_;
};

class NavigationStartingArgs final
    : public Object<StubICoreWebView2NavigationStartingEventArgs, &IID_ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::string uri, UINT64 id, bool user_initiated = false)
      : uri_(std::move(uri)), id_(id), user_initiated_(user_initiated) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return *uri = Allocated(Wide(uri_)), S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return *id = id_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) override {
    return *user_initiated = user_initiated_, S_OK;
  }

 private:
  std::string uri_;
  UINT64 id_;
  BOOL user_initiated_;
};

class NavigationCompletedArgs final
    : public Object<StubICoreWebView2NavigationCompletedEventArgs2, &IID_ICoreWebView2NavigationCompletedEventArgs,
                    &IID_ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  NavigationCompletedArgs(bool success, int status, UINT64 id, int http = 0)
      : success_(success), status_(status), id_(id), http_(http) {}
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override { return *status = http_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override { return *success = success_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    return *status = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_), S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return *id = id_, S_OK; }

 private:
  bool success_;
  int status_;
  UINT64 id_;
  int http_;
};

class ContentLoadingArgs final
    : public Object<StubICoreWebView2ContentLoadingEventArgs, &IID_ICoreWebView2ContentLoadingEventArgs> {
 public:
  explicit ContentLoadingArgs(UINT64 id) : id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) override { return *error_page = FALSE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return *id = id_, S_OK; }

 private:
  UINT64 id_;
};

class KeyArgs final
    : public Object<StubICoreWebView2AcceleratorKeyPressedEventArgs, &IID_ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  explicit KeyArgs(UINT key) : key_(key) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    return *kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override { return *key = key_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override { return handled_ = handled, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return *handled = handled_, S_OK; }

 private:
  UINT key_;
  BOOL handled_ = FALSE;
};

// The runtime tells why a process ended, its exit code and, where a module
// of the system refused it, that module (ICoreWebView2ProcessFailedEventArgs2
// and 3; a code-integrity block ends the page's process with 0xC0000428 at
// every start).
// The frames of a failed frame process (ProcessFailedEventArgs2), as a
// collection of one frame's name and source.
class FrameInfo final : public Object<StubICoreWebView2FrameInfo, &IID_ICoreWebView2FrameInfo> {
 public:
  explicit FrameInfo(std::string source) : source_(std::move(source)) {}
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override { return *name = Allocated(L""), S_OK; }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return *source = Allocated(Wide(source_)), S_OK; }

 private:
  std::string source_;
};

class FrameInfoIterator final
    : public Object<StubICoreWebView2FrameInfoCollectionIterator, &IID_ICoreWebView2FrameInfoCollectionIterator> {
 public:
  explicit FrameInfoIterator(std::string source) : source_(std::move(source)) {}
  HRESULT STDMETHODCALLTYPE get_HasCurrent(BOOL* has) override { return *has = !done_, S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurrent(ICoreWebView2FrameInfo** info) override {
    if (done_) return E_FAIL;
    *info = new FrameInfo(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override { return done_ = true, *has = FALSE, S_OK; }

 private:
  std::string source_;
  bool done_ = false;
};

class FrameInfos final
    : public Object<StubICoreWebView2FrameInfoCollection, &IID_ICoreWebView2FrameInfoCollection> {
 public:
  explicit FrameInfos(std::string source) : source_(std::move(source)) {}
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2FrameInfoCollectionIterator** iterator) override {
    *iterator = new FrameInfoIterator(source_);
    return S_OK;
  }

 private:
  std::string source_;
};

class ProcessFailedArgs final
    : public Object<StubICoreWebView2ProcessFailedEventArgs3, &IID_ICoreWebView2ProcessFailedEventArgs,
                    &IID_ICoreWebView2ProcessFailedEventArgs2, &IID_ICoreWebView2ProcessFailedEventArgs3> {
 public:
  ProcessFailedArgs(int kind, int reason, int exit_code, std::string module)
      : kind_(kind), reason_(reason), exit_code_(exit_code), module_(std::move(module)) {}
  // A frame's process: the frame it held, by its source.
  HRESULT STDMETHODCALLTYPE get_FrameInfosForFailedProcess(ICoreWebView2FrameInfoCollection** infos) override {
    *infos = new FrameInfos(module_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    return *kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind_), S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    return *reason = static_cast<COREWEBVIEW2_PROCESS_FAILED_REASON>(reason_), S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* code) override { return *code = exit_code_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_FailureSourceModulePath(LPWSTR* path) override {
    return *path = Allocated(Wide(module_)), S_OK;
  }

 private:
  int kind_, reason_, exit_code_;
  std::string module_;
};

// A page asks for a permission (PermissionRequestedEventArgs3): unhandled,
// the runtime would ask the user and keep the answer in the profile.
class PermissionArgs final
    : public Object<StubICoreWebView2PermissionRequestedEventArgs3, &IID_ICoreWebView2PermissionRequestedEventArgs,
                    &IID_ICoreWebView2PermissionRequestedEventArgs2, &IID_ICoreWebView2PermissionRequestedEventArgs3> {
 public:
  PermissionArgs(int kind, std::string uri) : kind_(kind), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return *uri = Allocated(Wide(uri_)), S_OK; }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override {
    return *kind = static_cast<COREWEBVIEW2_PERMISSION_KIND>(kind_), S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) override { return *state = state_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override { return state_ = state, S_OK; }
  HRESULT STDMETHODCALLTYPE get_SavesInProfile(BOOL* saves) override { return *saves = saves_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL saves) override { return saves_ = saves, S_OK; }

 private:
  int kind_;
  std::string uri_;
  COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  BOOL saves_ = TRUE;  // the runtime's default
};

class Download final : public Object<StubICoreWebView2DownloadOperation, &IID_ICoreWebView2DownloadOperation> {
 public:
  explicit Download(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return *uri = Allocated(Wide(uri_)), S_OK; }
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                             EventRegistrationToken* token) override {
    state_changed_ = handler;
    token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) override {
    return *state = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, S_OK;
  }
  void Complete() {
    if (state_changed_) state_changed_->Invoke(this, nullptr);
  }

 private:
  std::string uri_;
  ComPtr<ICoreWebView2StateChangedEventHandler> state_changed_;
};

class DownloadArgs final
    : public Object<StubICoreWebView2DownloadStartingEventArgs, &IID_ICoreWebView2DownloadStartingEventArgs> {
 public:
  DownloadArgs(std::string path, Download* download) : path_(std::move(path)), download_(download) {}
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override { return *path = Allocated(Wide(path_)), S_OK; }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override {
    path_ = Utf8(path);
    Record("download-path " + path_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    Record(std::string("download-handled ") + (handled ? "1" : "0"));
    return S_OK;
  }
  // "The download is cancelled": it neither saves nor changes state.
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled_ = cancel;
    if (cancel) Record("download-cancel " + path_);
    return S_OK;
  }
  bool cancelled() const { return cancelled_; }
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** download) override {
    download_->AddRef();
    return *download = download_.Get(), S_OK;
  }

 private:
  std::string path_;
  ComPtr<Download> download_;
  bool cancelled_ = false;
};

class Frame final : public Object<StubICoreWebView2Frame7, &IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2,
                                  &IID_ICoreWebView2Frame3, &IID_ICoreWebView2Frame4, &IID_ICoreWebView2Frame5,
                                  &IID_ICoreWebView2Frame6, &IID_ICoreWebView2Frame7> {
 public:
  // `nested`: the runtime reports this frame's own children (ICoreWebView2Frame7).
  Frame(int view, int number, std::string name, bool nested = true)
      : view_(view), number_(number), name_(std::move(name)), nested_(nested) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!nested_ && IsEqualIID(iid, IID_ICoreWebView2Frame7)) return *out = nullptr, E_NOINTERFACE;
    return Object::QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameChildFrameCreatedEventHandler* handler,
                                             EventRegistrationToken* token) override {
    child_created_ = handler;
    return token->value = 4, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override { return *name = Allocated(Wide(name_)), S_OK; }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    message_ = handler;
    return token->value = 1, S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2FrameNavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    starting_ = handler;
    return token->value = 5, S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2FrameNavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override {
    completed_ = handler;
    return token->value = 2, S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2FrameContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override {
    content_loading_ = handler;
    return token->value = 6, S_OK;
  }
  // The frame goes to `uri`: a new document.
  void Go(const std::string& uri) {
    ComPtr<NavigationStartingArgs> started;
    started.Attach(new NavigationStartingArgs(uri, ++navigation_));
    if (starting_) starting_->Invoke(this, started.Get());
    ComPtr<ContentLoadingArgs> loading;
    loading.Attach(new ContentLoadingArgs(navigation_));
    if (content_loading_) content_loading_->Invoke(this, loading.Get());
    ComPtr<NavigationCompletedArgs> completed;
    completed.Attach(new NavigationCompletedArgs(true, 0, navigation_));
    if (completed_) completed_->Invoke(this, completed.Get());
  }
  // The frame goes to `uri`, a file: its navigation starts, the view's
  // `download` event says so, and the navigation ends aborted.
  void Download(const std::string& uri, bool user_initiated, const std::function<void()>& download) {
    ComPtr<NavigationStartingArgs> started;
    started.Attach(new NavigationStartingArgs(uri, ++navigation_, user_initiated));
    if (starting_) starting_->Invoke(this, started.Get());
    download();
    ComPtr<NavigationCompletedArgs> completed;
    completed.Attach(new NavigationCompletedArgs(false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, navigation_));
    if (completed_) completed_->Invoke(this, completed.Get());
  }
  // The frame's navigation to `uri` starts and fails with `status`.
  void Fail(int status, const std::string& uri) {
    ComPtr<NavigationStartingArgs> started;
    started.Attach(new NavigationStartingArgs(uri, ++navigation_));
    if (starting_) starting_->Invoke(this, started.Get());
    ComPtr<NavigationCompletedArgs> completed;
    completed.Attach(new NavigationCompletedArgs(false, status, navigation_));
    if (completed_) completed_->Invoke(this, completed.Get());
  }
  HRESULT STDMETHODCALLTYPE add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* handler,
                                          EventRegistrationToken* token) override {
    destroyed_ = handler;
    return token->value = 3, S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    Record("post " + std::to_string(view_) + " " + std::to_string(number_) + " " + Utf8(json));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler*) override {
    Record("frame-script " + std::to_string(view_) + " " + std::to_string(number_) + " " + Utf8(script));
    return S_OK;
  }

  // A frame inside this one: told to whoever listens for this frame's children.
  void AddChild(class FrameCreatedArgs* args);

  void Message(const std::string& source, const std::string& json) {
    if (!message_) return;
    auto args = ComPtr<WebMessageArgs>();
    args.Attach(new WebMessageArgs(source, json));
    message_->Invoke(this, args.Get());
  }

 private:
  int view_, number_;
  std::string name_;
  ComPtr<ICoreWebView2FrameWebMessageReceivedEventHandler> message_;
  ComPtr<ICoreWebView2FrameNavigationCompletedEventHandler> completed_;
  ComPtr<ICoreWebView2FrameDestroyedEventHandler> destroyed_;
  ComPtr<ICoreWebView2FrameChildFrameCreatedEventHandler> child_created_;
  ComPtr<ICoreWebView2FrameNavigationStartingEventHandler> starting_;
  ComPtr<ICoreWebView2FrameContentLoadingEventHandler> content_loading_;
  UINT64 navigation_ = 1000;
  bool nested_;
};

class FrameCreatedArgs final
    : public Object<StubICoreWebView2FrameCreatedEventArgs, &IID_ICoreWebView2FrameCreatedEventArgs> {
 public:
  explicit FrameCreatedArgs(Frame* frame) : frame_(frame) {}
  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override {
    frame_->AddRef();
    return *frame = frame_.Get(), S_OK;
  }

 private:
  ComPtr<Frame> frame_;
};

void Frame::AddChild(FrameCreatedArgs* args) {
  if (child_created_) child_created_->Invoke(this, args);
}

// The custom schemes the environment was created with.
std::vector<std::string> g_schemes;

class Headers final : public Object<StubICoreWebView2HttpRequestHeaders, &IID_ICoreWebView2HttpRequestHeaders> {
 public:
  explicit Headers(std::string origin) : origin_(std::move(origin)) {}
  // The reference does not say what GetHeader gives for a header the
  // request lacks: this one fails the call, and the engine reads a failure
  // or an empty value alike as none.
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    if (_wcsicmp(name, L"Origin") != 0 || origin_.empty()) return E_INVALIDARG;
    return *value = Allocated(Wide(origin_)), S_OK;
  }

 private:
  std::string origin_;
};

class ResourceRequest final
    : public Object<StubICoreWebView2WebResourceRequest, &IID_ICoreWebView2WebResourceRequest> {
 public:
  ResourceRequest(std::string url, std::string method, std::string origin, const std::string& body)
      : url_(std::move(url)), method_(std::move(method)), origin_(std::move(origin)) {
    content_.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return *uri = Allocated(Wide(url_)), S_OK; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return *method = Allocated(Wide(method_)), S_OK; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    if (content_) content_->AddRef();
    return *content = content_.Get(), S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    return *headers = new Headers(origin_), S_OK;
  }

 private:
  std::string url_, method_, origin_;
  ComPtr<IStream> content_;
};

class ResourceResponse final
    : public Object<StubICoreWebView2WebResourceResponse, &IID_ICoreWebView2WebResourceResponse> {
 public:
  ResourceResponse(IStream* content, int status, std::string headers)
      : content_(content), status_(status), headers_(std::move(headers)) {}
  ComPtr<IStream> content_;
  int status_;
  std::string headers_;
};

class ResourceRequestedArgs final
    : public Object<StubICoreWebView2WebResourceRequestedEventArgs, &IID_ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceRequestedArgs(ResourceRequest* request, std::function<void()> answered)
      : request_(request), answered_(std::move(answered)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    request_->AddRef();
    return *request = request_.Get(), S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = static_cast<ResourceResponse*>(response);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    deferred_ = true;
    ComPtr<ResourceRequestedArgs> self(this);
    return *deferral = new Deferral([self] { self->answered_(); }), S_OK;
  }
  bool deferred_ = false;
  ComPtr<ResourceResponse> response_;

 private:
  ComPtr<ResourceRequest> request_;
  std::function<void()> answered_;
};

class WebView;
std::vector<ComPtr<WebView>> g_views;
bool g_fail_next_controller = false;
// Environments made so far, and how many of them a runtime update left
// behind: those make no controller any more; a new one does
// (CreateCoreWebView2Controller's remarks; the failure's code is not
// documented, the stand-in answers E_FAIL).
int g_environments = 0;
int g_outdated_environments = 0;

class NewWindowArgs final
    : public Object<StubICoreWebView2NewWindowRequestedEventArgs, &IID_ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override {
    Record(std::string("new-window-set ") + (view ? "1" : "0"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    Record(std::string("new-window-handled ") + (handled ? "1" : "0"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    *deferral = new Deferral([] { Record("new-window-deferral-complete"); });
    return S_OK;
  }
};

// One browser: the controller and its view in one object, so each knows the other.
class WebView final : public Object<StubICoreWebView2_4, &IID_ICoreWebView2, &IID_ICoreWebView2_2,
                                    &IID_ICoreWebView2_3, &IID_ICoreWebView2_4> {
 public:
  explicit WebView(int number) : number_(number) {}
  int number() const { return number_; }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    return *settings = new Settings, S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    // The host's values follow the script's last ")(": the origins, the folder, the configuration.
    std::string text = Utf8(script);
    size_t config = text.rfind(")({");
    Record("script " + std::to_string(number_) + " " + (config == std::string::npos ? "?" : text.substr(config + 2)));
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> kept(handler);
    Later([kept, number = number_] {
      Record("script-added " + std::to_string(number));
      if (kept) kept->Invoke(S_OK, L"script-1");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    std::string address = Utf8(uri);
    size_t colon = address.find(':');
    if (colon == std::string::npos || colon < 2) {  // "www.example.com", "C:\\page.html"
      Record("navigate-refused " + std::to_string(number_) + " " + address);
      return E_INVALIDARG;
    }
    source_ = address;
    Record("navigate " + std::to_string(number_) + " " + source_);
    UINT64 id = ++navigation_;
    Later([self = ComPtr<WebView>(this), id] { self->RaiseNewDocument(id); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return *uri = Allocated(Wide(source_)), S_OK; }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* full_screen) override {
    return *full_screen = full_screen_, S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override { return Record("reload " + std::to_string(number_)), S_OK; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return Record("devtools " + std::to_string(number_)), S_OK; }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override { return *title = Allocated(Wide(title_)), S_OK; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    Record("post " + std::to_string(number_) + " 0 " + Utf8(json));
    return S_OK;
  }

#define QOR_STANDIN_EVENT(Event, Handler, field)                                                            \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) override {          \
    field = handler;                                                                                         \
    token->value = 1;                                                                                        \
    return S_OK;                                                                                             \
  }                                                                                                          \
  HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken) override { return field = nullptr, S_OK; }
  QOR_STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, message_)
  QOR_STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, starting_)
  QOR_STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, completed_)
  QOR_STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_)
  QOR_STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler, close_)
  QOR_STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, failed_)
  QOR_STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler, title_changed_)
  QOR_STANDIN_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler, frame_created_)
  QOR_STANDIN_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, download_)
  QOR_STANDIN_EVENT(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                    full_screen_changed_)
  QOR_STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, content_loading_)
  QOR_STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, permission_)
  QOR_STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resource_requested_)
#undef QOR_STANDIN_EVENT

  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    filters_.push_back(Utf8(uri));
    return Record("filter " + std::to_string(number_) + " " + filters_.back()), S_OK;
  }

  // A fetch by the top document, as the runtime serves it.
  void Fetch(const std::string& url, const std::string& method, const std::string& origin, const std::string& body,
             const std::string& answer_file) {
    std::string scheme = url.substr(0, url.find(':'));
    bool registered = false, filtered = false;
    for (const std::string& known : g_schemes) registered = registered || known == scheme;
    for (const std::string& filter : filters_) {
      filtered = filtered || (filter.back() == '*' && url.compare(0, filter.size() - 1, filter, 0, filter.size() - 1) == 0);
    }
    std::string name = "fetch-failed " + std::to_string(number_);
    if (!registered) return Record(name + " unknown scheme " + scheme);
    if (!filtered || !resource_requested_) return Record(name + " no handler");
    ComPtr<ResourceRequest> request;
    request.Attach(new ResourceRequest(url, method, origin, body));
    auto args = std::make_shared<ComPtr<ResourceRequestedArgs>>();
    auto answered = [args, answer_file, number = number_] {
      ResourceResponse* response = (*args)->response_.Get();
      if (!response) return Record("fetch-failed " + std::to_string(number) + " no response");
      std::string bytes;
      char chunk[65536];
      ULONG got = 0;
      if (response->content_) {
        response->content_->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
        while (SUCCEEDED(response->content_->Read(chunk, sizeof(chunk), &got)) && got > 0) bytes.append(chunk, got);
      }
      if (FILE* file = std::fopen(answer_file.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
      }
      std::string headers = response->headers_;
      for (char& c : headers) c = (c == '\r' || c == '\n') ? '|' : c;
      Record("fetch-done " + std::to_string(number) + " " + std::to_string(response->status_) + " " +
             std::to_string(bytes.size()) + " " + headers);
    };
    args->Attach(new ResourceRequestedArgs(request.Get(), answered));
    resource_requested_->Invoke(this, args->Get());
    if (!(*args)->deferred_) answered();
  }

  void RaiseStarting(UINT64 id, bool user_initiated = false) {
    if (!starting_) return;
    ComPtr<NavigationStartingArgs> args;
    args.Attach(new NavigationStartingArgs(source_, id, user_initiated));
    starting_->Invoke(this, args.Get());
  }
  void RaiseNewDocument(UINT64 id) {
    RaiseStarting(id);
    if (content_loading_) {
      ComPtr<ContentLoadingArgs> args;
      args.Attach(new ContentLoadingArgs(id));
      content_loading_->Invoke(this, args.Get());
    }
    RaiseCompleted(true, 0, id);
  }
  void RaiseCompleted(bool success, int status, UINT64 id, int http = 0) {
    if (!completed_) return;
    ComPtr<NavigationCompletedArgs> args;
    args.Attach(new NavigationCompletedArgs(success, status, id, http));
    completed_->Invoke(this, args.Get());
  }

  // Raises what `command` names (the words after the view number).
  void Command(const std::string& verb, std::istringstream& words) {
    std::string rest;
    if (verb == "fetch") {
      std::string url, method, origin, body_file, answer_file;
      words >> url >> method >> origin >> body_file >> answer_file;
      std::string body;
      if (FILE* file = std::fopen(body_file.c_str(), "rb")) {
        char chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) body.append(chunk, got);
        std::fclose(file);
      }
      return Fetch(url, method, origin == "-" ? "" : origin, body, answer_file);
    }
    if (verb == "message") {
      int frame;
      std::string source;
      words >> frame >> source;
      std::getline(words >> std::ws, rest);
      if (frame != 0) {
        if (frame <= static_cast<int>(frames_.size())) frames_[frame - 1]->Message(source, rest);
        return;
      }
      ComPtr<WebMessageArgs> args;
      args.Attach(new WebMessageArgs(source, rest));
      if (message_) message_->Invoke(this, args.Get());
    } else if (verb == "frame" || verb == "oldframe") {
      // "frame <view> <name> [<parent frame>]": a parent frame's child is
      // reported by that frame only; "oldframe": by a runtime without
      // ICoreWebView2Frame7, which cannot report children at all.
      int parent = 0;
      words >> rest >> parent;
      ComPtr<Frame> frame;
      frame.Attach(new Frame(number_, static_cast<int>(frames_.size()) + 1, rest, verb == "frame"));
      frames_.push_back(frame);
      ComPtr<FrameCreatedArgs> args;
      args.Attach(new FrameCreatedArgs(frame.Get()));
      if (parent == 0) {
        if (frame_created_) frame_created_->Invoke(this, args.Get());
      } else if (parent <= static_cast<int>(frames_.size())) {
        frames_[parent - 1]->AddChild(args.Get());
      }
    } else if (verb == "navfail") {
      int status, http = 0;
      words >> status >> source_ >> http;
      UINT64 id = ++navigation_;
      RaiseStarting(id);
      RaiseCompleted(false, status, id, http);
    } else if (verb == "newwindow") {
      ComPtr<NewWindowArgs> args;
      args.Attach(new NewWindowArgs);
      if (new_window_) new_window_->Invoke(this, args.Get());
    } else if (verb == "framefail") {
      int frame, status;
      words >> frame >> status >> rest;
      if (frame >= 1 && frame <= static_cast<int>(frames_.size())) frames_[frame - 1]->Fail(status, rest);
    } else if (verb == "navigate") {
      words >> source_;
      RaiseNewDocument(++navigation_);
    } else if (verb == "framenav") {
      int frame;
      words >> frame >> rest;
      if (frame >= 1 && frame <= static_cast<int>(frames_.size())) frames_[frame - 1]->Go(rest);
    } else if (verb == "failnext") {
      g_fail_next_controller = true;
    } else if (verb == "update") {
      g_outdated_environments = g_environments;
    } else if (verb == "key") {
      UINT key;
      words >> key;
      ComPtr<KeyArgs> args;
      args.Attach(new KeyArgs(key));
      if (key_) key_->Invoke(nullptr, args.Get());
      BOOL handled = FALSE;
      args->get_Handled(&handled);
      Record("key " + std::to_string(number_) + " " + std::to_string(key) + " handled=" + (handled ? "1" : "0"));
    } else if (verb == "download" || verb == "framedownload") {
      // "download <view> <file name> [<gesture>]": a link of the top
      // document; "framedownload <view> <frame> <file name> [<gesture>]":
      // an iframe's. The view raises DownloadStarting either way.
      // "... <gesture> first": the failed navigation comes before
      // DownloadStarting, as the runtime sometimes reports it (#4417).
      int frame = 0, gesture = 0;
      std::string order;
      if (verb == "framedownload") words >> frame;
      words >> rest >> gesture >> order;
      std::string uri = "http://127.0.0.1/files/" + rest;
      ComPtr<::Download> download;
      download.Attach(new ::Download(uri));
      ComPtr<DownloadArgs> args;
      args.Attach(new DownloadArgs("C:\\users\\Public\\Downloads\\" + rest, download.Get()));
      ComPtr<WebView> self(this);
      auto raise = [self, args] {
        if (self->download_) self->download_->Invoke(self.Get(), args.Get());
      };
      bool later = order == "first";
      auto starting = [raise, later] {
        if (!later) raise();
      };
      if (frame != 0) {
        if (frame <= static_cast<int>(frames_.size())) frames_[frame - 1]->Download(uri, gesture != 0, starting);
      } else {
        // The link's navigation starts, turns into the download and ends aborted.
        std::string page = source_;
        source_ = uri;
        UINT64 id = ++navigation_;
        RaiseStarting(id, gesture != 0);
        starting();
        RaiseCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, id, 0);
        source_ = page;
      }
      if (later) {
        Later([raise, args, download] {
          raise();
          if (!args->cancelled()) Later([download] { download->Complete(); });
        });
      } else if (!args->cancelled()) {
        Later([download] { download->Complete(); });
      }
    } else if (verb == "crash") {
      // "crash <kind> [<reason> <exit code> <module>]"; for a frame's
      // process (kind 3), the frame's source in place of the module.
      int kind, reason = 0;
      unsigned exit_code = 0;
      words >> kind >> reason >> std::hex >> exit_code >> std::dec >> rest;
      ComPtr<ProcessFailedArgs> args;
      args.Attach(new ProcessFailedArgs(kind, reason, static_cast<int>(exit_code), rest));
      if (failed_) failed_->Invoke(this, args.Get());
    } else if (verb == "permission") {
      // "permission <kind> <uri>": what the host decided, and whether kept.
      int kind;
      words >> kind >> rest;
      ComPtr<PermissionArgs> args;
      args.Attach(new PermissionArgs(kind, rest));
      if (permission_) permission_->Invoke(this, args.Get());
      COREWEBVIEW2_PERMISSION_STATE state;
      BOOL saves;
      args->get_State(&state);
      args->get_SavesInProfile(&saves);
      Record("permission " + std::to_string(kind) + " " + rest + " state=" + std::to_string(state) +
             " saves=" + (saves ? "1" : "0"));
    } else if (verb == "fullscreen") {
      // "fullscreen <view> <0|1>": an element enters or leaves full screen;
      // the runtime only resizes it to the view (ContainsFullScreenElement).
      words >> full_screen_;
      if (full_screen_changed_) full_screen_changed_->Invoke(this, nullptr);
    } else if (verb == "close") {
      if (close_) close_->Invoke(this, nullptr);
    } else if (verb == "title") {
      std::getline(words >> std::ws, title_);
      if (title_changed_) title_changed_->Invoke(this, nullptr);
    }
  }

  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> key_;

 private:
  int number_;
  std::string source_, title_;
  UINT64 navigation_ = 0;
  std::vector<ComPtr<Frame>> frames_;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> message_;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> starting_;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> completed_;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window_;
  ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> close_;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> failed_;
  ComPtr<ICoreWebView2DocumentTitleChangedEventHandler> title_changed_;
  ComPtr<ICoreWebView2FrameCreatedEventHandler> frame_created_;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> download_;
  ComPtr<ICoreWebView2ContentLoadingEventHandler> content_loading_;
  ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission_;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_;
  std::vector<std::string> filters_;
  ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> full_screen_changed_;
  BOOL full_screen_ = FALSE;
};

class Controller final : public Object<StubICoreWebView2Controller, &IID_ICoreWebView2Controller> {
 public:
  // The page's own window inside `parent`, as the runtime makes one: it
  // holds the keyboard focus while the page has the keys.
  Controller(WebView* view, HWND parent) : view_(view), parent_(parent) {
    page_window_ = CreateWindowExW(0, L"STATIC", L"QorStandInPage", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    view_->AddRef();
    return *view = view_.Get(), S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    Record("bounds " + std::to_string(view_->number()) + " " + std::to_string(bounds.right - bounds.left) + "x" +
           std::to_string(bounds.bottom - bounds.top));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    return Record("visible " + std::to_string(view_->number()) + " " + (visible ? "1" : "0")), S_OK;
  }
  // "Moves focus into WebView", at once (ICoreWebView2Controller::MoveFocus).
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    if (page_window_) SetFocus(page_window_);
    return Record("focus " + std::to_string(view_->number())), S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return Record("moved " + std::to_string(view_->number())), S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
    view_->key_ = handler;
    return token->value = 1, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override { return *parent = parent_, S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return Record("close " + std::to_string(view_->number())), S_OK; }

 private:
  ComPtr<WebView> view_;
  HWND parent_;
  HWND page_window_ = nullptr;
};

class Environment final : public Object<StubICoreWebView2Environment, &IID_ICoreWebView2Environment> {
 public:
  Environment() : number_(++g_environments) {}
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    return *response = new ResourceResponse(content, status, Utf8(headers)), S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> kept(handler);
    int number = number_;
    Later([parent, kept, number] {
      if (number <= g_outdated_environments) {
        Record("controller-failed outdated environment " + std::to_string(number));
        kept->Invoke(E_FAIL, nullptr);
        return;
      }
      if (std::exchange(g_fail_next_controller, false)) {
        Record("controller-failed");
        kept->Invoke(E_FAIL, nullptr);
        return;
      }
      ComPtr<WebView> view;
      view.Attach(new WebView(static_cast<int>(g_views.size())));
      g_views.push_back(view);
      char parent_class[64] = {};
      GetClassNameA(parent, parent_class, sizeof(parent_class));
      Record("controller " + std::to_string(view->number()) + " in " + parent_class);
      ComPtr<Controller> controller;
      controller.Attach(new Controller(view.Get(), parent));
      kept->Invoke(S_OK, controller.Get());
    });
    return S_OK;
  }

 private:
  int number_;
};

LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kLaterMessage) {
    auto* task = reinterpret_cast<std::function<void()>*>(lparam);
    (*task)();
    delete task;
    return 0;
  }
  if (message == WM_COPYDATA) {
    auto* data = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    std::istringstream words(std::string(static_cast<const char*>(data->lpData), data->cbData));
    std::string verb;
    size_t view = 0;
    words >> verb >> view;
    if (view >= g_views.size()) return 0;
    Record("command " + verb);
    g_views[view]->Command(verb, words);
    return 1;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

std::string OptionText(ICoreWebView2EnvironmentOptions* options, HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
  LPWSTR value = nullptr;
  if (!options || FAILED((options->*get)(&value))) return "?";
  std::string text = Utf8(value);
  CoTaskMemFree(value);
  return text;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = ControlProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"QorWebView2StandIn";
  RegisterClassExW(&window_class);
  if (!g_control) {
    g_control = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                window_class.hInstance, nullptr);
  }
  Record("environment data=" + Utf8(user_data_folder) + " language=" +
         OptionText(options, &ICoreWebView2EnvironmentOptions::get_Language) +
         " arguments=" + OptionText(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments));
  ComPtr<ICoreWebView2EnvironmentOptions4> schemes;
  if (options && SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4,
                                                   reinterpret_cast<void**>(schemes.GetAddressOf())))) {
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
    if (SUCCEEDED(schemes->GetCustomSchemeRegistrations(&count, &registrations))) {
      for (UINT32 i = 0; i < count; ++i) {
        LPWSTR name = nullptr;
        BOOL secure = FALSE, authority = FALSE;
        UINT32 origin_count = 0;
        LPWSTR* origins = nullptr;
        registrations[i]->get_SchemeName(&name);
        registrations[i]->get_TreatAsSecure(&secure);
        registrations[i]->get_HasAuthorityComponent(&authority);
        registrations[i]->GetAllowedOrigins(&origin_count, &origins);
        std::string allowed;
        for (UINT32 o = 0; o < origin_count; ++o) {
          allowed += (o ? "," : "") + Utf8(origins[o]);
          CoTaskMemFree(origins[o]);
        }
        CoTaskMemFree(origins);
        g_schemes.push_back(Utf8(name));
        Record("scheme " + Utf8(name) + " secure=" + std::to_string(secure) + " authority=" +
               std::to_string(authority) + " origins=" + allowed);
        CoTaskMemFree(name);
        registrations[i]->Release();
      }
      CoTaskMemFree(registrations);
    }
  }
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> kept(handler);
  char failure[32] = {};
  if (GetEnvironmentVariableA("QOR_STANDIN_ENVIRONMENT_RESULT", failure, sizeof(failure))) {
    HRESULT result = static_cast<HRESULT>(std::strtoul(failure, nullptr, 16));
    Later([kept, result] { kept->Invoke(result, nullptr); });
    return S_OK;
  }
  Later([kept] {
    ComPtr<Environment> environment;
    environment.Attach(new Environment);
    kept->Invoke(S_OK, environment.Get());
  });
  return S_OK;
}
