// The browser engine on Windows: WebView2 (the Chromium-based engine Windows
// 10 and 11 carry). The page side of the bridge is page_bridge.js through
// webview2_transport.js, added to every document before its own scripts;
// page messages are web messages, answers go to the frame that asked. WebView2Loader.dll is loaded from
// beside the program at run time, so that a missing loader or runtime is
// one message, not a start-up failure. Every event arrives on the UI thread
// (a COM apartment with a message pump).
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <WebView2.h>

#include <map>
#include <optional>
#include <string>

#include "adapter/browser_engine.h"
#include "adapter/client_handler.h"
#include "adapter/edge_guard.h"
#include "adapter/frame_documents.h"
#include "adapter/host_window_win.h"
#include "adapter/page_error_log.h"
#include "adapter/page_script_config.h"
#include "adapter/webview2/bytes_resource_win.h"
#include "adapter/webview2/com_object_win.h"
#include "adapter/webview2/engine_parts_win.h"
#include "adapter/webview2/page_messages.h"
#include "adapter/webview2/runtime_texts.h"
#include "adapter/webview2/ui_task_queue_win.h"
#include "adapter/webview2/view_events_win.h"
#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "platform/guid.h"
#include "platform/logging.h"
#include "platform/native_library.h"
#include "platform/program_texts.h"
#include "platform/system_error.h"
#include "platform/wide_text_win.h"

namespace Qor {
namespace Adapter {
namespace {

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);


class WebView2Engine : public BrowserEngine, private ViewEvents {
 public:
  explicit WebView2Engine(ClientHandler& handler) : BrowserEngine(handler) {}

  void Start(const EngineSettings& settings, const std::string& startup_options) override {
    UiThread::Record();
    com_ready_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    settings_ = settings;
    tasks_ = std::make_unique<UiTaskQueue>();
    std::string loader_path = base2::JoinPath(handler().exe_dir(), kLoaderFile);
    loader_ = platform::NativeLibrary::Load(platform::Utf8Path{loader_path}, &loader_failure_);
    if (loader_) {
      create_environment_ = reinterpret_cast<CreateEnvironmentFunction>(
          loader_->GetFunction("CreateCoreWebView2EnvironmentWithOptions", &loader_failure_));
    }
    script_ = platform::Utf8ToWide(PageBridgeScript(handler().policy(), handler().exe_dir(),
                                                    AppConfigAtStart(handler().exe_dir(), startup_options), key_,
                                                    settings.log_page_errors));
  }

  void CreateMainBrowser(void* parent_window, const std::string& url) override {
    main_window_ = static_cast<HWND>(parent_window);
    HostWindowEvents events;
    events.resized = [this](HWND host) { FitToHost(host); };
    events.focused = [this] { FocusMainPage(); };
    // The main window is going: its browser closes, and the loop ends with the last one.
    events.destroyed = [this] {
      host_ = nullptr;
      if (browsers_.count(MainBrowser())) {
        CloseMainView(MainBrowser());
      } else {
        QuitMessageLoop();
      }
    };
    host_ = CreateHostWindow(main_window_, std::move(events));
    // Drop-down lists and input-method windows are placed by the runtime:
    // it must hear when the main window moves.
    SetWindowSubclass(main_window_, &MainWindowSubclass, 1, reinterpret_cast<DWORD_PTR>(this));
    if (!create_environment_) {
      std::string why = (loader_ ? "the loader has no environment export: " : "the loader is missing or broken: ") +
                        loader_failure_.Describe();
      Fail(loader_ ? platform::Texts().loader_broken : platform::Texts().loader_missing, why.c_str());
      return;
    }
    home_url_ = url;
    HRESULT created = CreateEnvironment(
        QOR_WV2_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "OnEnvironmentCreated",
                        [this](HRESULT result, ICoreWebView2Environment* environment) {
                          return OnEnvironmentCreated(result, environment);
                        }));
    if (FAILED(created)) Fail(StartFailureText(created, settings_.cache_dir), "environment not created", created);
  }

  // An environment with the settings' browser arguments, language and data folder.
  HRESULT CreateEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    auto options = MakeOwned(new EnvironmentOptions(BrowserArguments(settings_), platform::Utf8ToWide(settings_.locale),
                                                    {BytesSchemeRegistration()}));
    std::wstring cache = platform::Utf8ToWide(settings_.cache_dir);
    return create_environment_(nullptr, cache.c_str(), options.Get(), done);
  }

  void RunMessageLoop() override {
    running_ = true;
    MSG message;
    while (running_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    running_ = false;
  }

  void QuitMessageLoop() override {
    running_ = false;
    if (tasks_) tasks_->Wake();  // the loop sees it
  }

  void Shutdown() override {
    for (auto& [id, browser] : browsers_) {
      if (browser.controller) browser.controller->Close();
    }
    browsers_.clear();
    environment_.Reset();
    if (IsWindow(host_)) DestroyWindow(host_);
    tasks_.reset();  // tasks still queued have no browser left to serve
    if (com_ready_) CoUninitialize();
    com_ready_ = false;
  }

  void* HostWindow() override { return host_; }

 private:
  // What the engine keeps of each browser. UI thread only.
  struct Browser {
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;
    HWND window = nullptr;  // a pop-up's own top-level window; null for the main browser
    // Iframes by our number (the main frame is 0 and is the view itself).
    std::map<int, ComPtr<ICoreWebView2Frame2>> frames;
    FrameDocuments documents;  // those that sent a message, by frame
    std::map<uint64_t, std::string> navigations;  // id -> address, while it runs
    std::map<int, std::string> frame_addresses;   // an iframe's latest navigation
    bool nested_frames_logged = false;            // the runtime cannot report them: said once
  };

  template <typename T>
  static ComPtr<T> MakeOwned(T* made) {
    ComPtr<T> owned;
    owned.Attach(made);
    return owned;
  }

  void PostToUiThread(std::function<void()> task) override {
    if (tasks_) tasks_->Post(std::move(task));
  }
  void PostToUiThreadLater(std::chrono::milliseconds delay, std::function<void()> task) override {
    if (tasks_) tasks_->PostLater(static_cast<unsigned>(delay.count()), std::move(task));
  }

  void DeliverToPage(int id, uint64_t document, const std::string& uid, const std::string& text) override {
    if (!UiThread::Check("DeliverToPage")) return;
    auto found = browsers_.find(id);
    if (found == browsers_.end()) return;
    Browser& browser = found->second;
    int frame = 0;
    if (document == 0) {
      // A module's own message goes to the top document only when that
      // page may use the bridge: a page of another origin could listen raw.
      SdkString source;
      browser.view->get_Source(source.out());
      if (!handler().MayUseBridge(OriginOf(source.utf8()))) return;
    } else {
      std::optional<int> known = browser.documents.FrameOf(document);
      if (!known) return;  // the document is gone
      frame = *known;
    }
    std::wstring json = platform::Utf8ToWide(ResponseMessage(document, uid, text));
    if (frame == 0) {
      browser.view->PostWebMessageAsJson(json.c_str());
    } else if (auto iframe = browser.frames.find(frame); iframe != browser.frames.end()) {
      iframe->second->PostWebMessageAsJson(json.c_str());
    }
  }

  // No engine: one log line, one message (posted: never a modal box inside
  // a runtime's completion), and the program ends. `message` empty: none.
  void Fail(std::string message, const char* what, HRESULT result = S_OK) {
    if (result != E_ABORT) OnEngineFailed();  // E_ABORT: the window closed while the runtime started
    std::string code = result == S_OK ? "" : " (" + HresultText(result) + ": " + platform::SystemErrorText(result) + ")";
    LOG(ERROR) << "【WebView2Engine::Fail】no browser engine: " << what << code << "; the runtime: " << kRuntimeDownloadUrl;
    PostToUiThread([this, message] {
      if (!message.empty()) {
        MessageBoxW(main_window_, platform::Utf8ToWide(message).c_str(),
                    platform::Utf8ToWide(platform::Texts().runtime_caption).c_str(), MB_ICONERROR);
      }
      QuitMessageLoop();
    });
  }

  HRESULT OnEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || !environment) {
      result = FAILED(result) ? result : E_FAIL;
      Fail(StartFailureText(result, settings_.cache_dir), "environment not created", result);
      return S_OK;
    }
    environment_ = environment;
    return environment_->CreateCoreWebView2Controller(
        host_, QOR_WV2_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "OnMainControllerCreated",
                               [this](HRESULT made, ICoreWebView2Controller* controller) {
                                 if (FAILED(made) || !controller) {
                                   made = FAILED(made) ? made : E_FAIL;
                                   Fail(StartFailureText(made, settings_.cache_dir), "browser not created", made);
                                   return S_OK;
                                 }
                                 SetUp(controller, nullptr, [this](int id) { Navigate(id, AddressOf(home_url_)); });
                                 FitToHost(host_);
                                 return S_OK;
                               }));
  }

  // Settings, the events and the page script of a new browser; its id.
  // `ready` runs once the page script is in place.
  int SetUp(ICoreWebView2Controller* controller, HWND popup_window, std::function<void(int)> ready) {
    int id = OnBrowserCreated(popup_window != nullptr);
    Browser& browser = browsers_[id];
    browser.controller = controller;
    browser.window = popup_window;
    controller->get_CoreWebView2(browser.view.GetAddressOf());
    ICoreWebView2* view = browser.view.Get();
    ApplyViewSettings(view, handler().OnKey(kKeyF12) == KeyAction::kOpenDevTools);
    FilterBytesRequests(view);
    if (!ConnectViewEvents(controller, view, id, popup_window, this)) {
      LOG(ERROR) << "【WebView2Engine::SetUp】the runtime is too old for iframes and downloads: " << kRuntimeDownloadUrl;
    }
    controller->put_IsVisible(TRUE);
    // The page script must be in place before the first document: the call
    // "has to be called and completed before setting NewWindow", and its
    // completion comes later. `ready` runs then, with the events above set.
    auto when_added = [this, id, ready](HRESULT result, LPCWSTR) {
      if (FAILED(result)) {
        LOG(ERROR) << "【WebView2Engine::SetUp】the page script was not added (" << HresultText(result)
                   << "); the pages of this window get no cef";
      }
      if (HasBrowser(id)) ready(id);
      return S_OK;
    };
    HRESULT added = view->AddScriptToExecuteOnDocumentCreated(
        script_.c_str(), QOR_WV2_HANDLER(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                         "OnPageScriptAdded", when_added));
    if (FAILED(added)) PostToUiThread([when_added, added] { when_added(added, nullptr); });
    return id;
  }

  // The primitives of the life-cycle.
  // The runtime refuses some addresses at once (one without a scheme, say):
  // that is a failed load like any other.
  void Navigate(int id, const std::string& address) override {
    auto found = browsers_.find(id);
    if (found == browsers_.end()) return;
    HRESULT navigated = found->second.view->Navigate(platform::Utf8ToWide(address).c_str());
    if (SUCCEEDED(navigated)) return;
    OnLoadFailed(id, {LoadFailure::Kind::kFailed, static_cast<int>(navigated),
                      "the address was refused (" + HresultText(navigated) + ")", address});
  }

  void ReloadAfterCrash(int id) override {
    auto found = browsers_.find(id);
    if (found == browsers_.end()) return;
    found->second.documents.Forget(0);
    found->second.view->Reload();
  }

  void DestroyPopup(int id) override {
    auto found = browsers_.find(id);
    if (found != browsers_.end() && found->second.window) DestroyWindow(found->second.window);  // OnPopupGone follows
  }

  void CloseMainView(int id) override {
    auto found = browsers_.find(id);
    if (found != browsers_.end()) Release(found);
  }

  void OpenDevTools(int id) override {
    auto found = browsers_.find(id);
    if (found != browsers_.end()) found->second.view->OpenDevToolsWindow();
  }

  // Posted to the window: no modal loop runs inside an engine event.
  void ShowNotice(int id, Notice notice) override {
    auto found = browsers_.find(id);
    HWND window = found != browsers_.end() && found->second.window ? found->second.window : host_;
    int command = notice == Notice::kPageCrashed         ? kPageCrashedCommand
                  : notice == Notice::kDownloadComplete ? kDownloadCompleteCommand
                                                        : kDownloadFailedCommand;
    PostMessageW(window, WM_COMMAND, command, 0);
  }

  // "Open", one existing .zip file, modal over the browser's window.
  void RunOpenDialog(int id, std::function<void(std::optional<std::string>)> done) override {
    auto found = browsers_.find(id);
    done(ChooseZipFile(found != browsers_.end() && found->second.window ? found->second.window : main_window_));
  }


  void FitToHost(HWND host) {
    auto found = browsers_.find(MainBrowser());
    if (found == browsers_.end() || found->second.window) return;
    RECT bounds;
    GetClientRect(host, &bounds);
    found->second.controller->put_Bounds(bounds);
  }

  // The view does not take the focus back by itself when the window is activated.
  void FocusMainPage() {
    auto found = browsers_.find(MainBrowser());
    if (found != browsers_.end()) found->second.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  void OnPopupGone(HWND window) {
    auto found = BrowserOfWindow(window);
    if (found != browsers_.end()) Release(found);
  }

  // The browser's controller closes and the books hear of it; the loop ends with the last browser.
  void Release(std::map<int, Browser>::iterator found) {
    int id = found->first;
    found->second.controller->Close();
    browsers_.erase(found);
    OnBrowserClosed(id);
  }

  // The pop-up browser in `window`, or browsers_.end().
  std::map<int, Browser>::iterator BrowserOfWindow(HWND window) {
    for (auto it = browsers_.begin(); it != browsers_.end(); ++it) {
      if (it->second.window == window) return it;
    }
    return browsers_.end();
  }

  void OnPageMessage(int id, int frame, ICoreWebView2WebMessageReceivedEventArgs* args) override {
    auto found = browsers_.find(id);
    if (found == browsers_.end()) return;
    SdkString source, json;
    args->get_Source(source.out());
    if (FAILED(args->get_WebMessageAsJson(json.out()))) return;
    std::string origin = OriginOf(source.utf8());
    // A raw chrome.webview message, or one from a document the page side
    // refused (a sandboxed frame whose address is allowed), lacks the key.
    auto refuse_unkeyed = [&] {
      if (!refused_keys_.Allow()) return;
      LOG(ERROR) << "【WebView2Engine::OnPageMessage】refused a message from a document at "
                 << (origin.empty() ? "an address without an origin" : "\"" + origin + "\"")
                 << " that was not given the bridge (a sandboxed frame, or chrome.webview.postMessage called directly)";
    };
    std::u16string_view text(reinterpret_cast<const char16_t*>(json.get()), wcslen(json.get()));
    switch (ScreenPageMessage(text, key_)) {
      case PageMessageScreen::kTooLarge:
        if (refused_keys_.Allow())
          LOG(ERROR) << "【WebView2Engine::OnPageMessage】refused a page message of " << text.size()
                     << " characters (at most " << kMaxPageMessageUnits << ")";
        return;
      case PageMessageScreen::kWithoutKey:
        return refuse_unkeyed();
      case PageMessageScreen::kParse:
        break;
    }
    std::optional<PageMessage> message = ParsePageMessage(json.utf8());
    if (!message) return;  // not ours: a page may post anything
    if (message->kind == PageMessage::Kind::kPageError) {
      page_errors_.Write(message->text, message->source, message->line);
      return;
    }
    // Something came from the page's process: it answers.
    OnPageProcess(id, PageProcessEvent::kResponsive, source.utf8());
    if (message->kind == PageMessage::Kind::kReady) {
      if (frame == 0) OnBridgeGreeted(id);
      return;
    }
    if (key_.empty() || message->key != key_) return refuse_unkeyed();
    Browser& browser = found->second;
    if (message->kind == PageMessage::Kind::kBytesTicket) {
      browser.documents.Remember(message->document, frame);  // the ticket goes to it now
      OnBytesTicketRequest(id, message->document, origin, message->uid, message->plugin, message->action);
      return;
    }
    if (message->kind == PageMessage::Kind::kOpenFile) {
      browser.documents.Remember(message->document, frame);
      // The dialog is modal: not from inside the engine's event.
      PostToUiThread([this, id, origin, uid = message->uid, document = message->document] {
        OnOpenFileRequest(id, document, origin, uid);
      });
      return;
    }
    // The origin policy refuses (and logs) before anything is kept; the
    // answer needs the document's frame, noted before it can come.
    if (OnPageRequest(id, message->document, origin, message->uid, message->plugin, message->action,
                      message->args)) {
      browser.documents.Remember(message->document, frame);
      AwaitQuickAnswer();
    }
  }

  // The documents of `frame` (0: the top one) are gone: their answers are
  // dropped rather than read by whatever document the frame holds now.
  void ForgetDocuments(int id, int frame) {
    auto found = browsers_.find(id);
    if (found != browsers_.end()) found->second.documents.Forget(frame);
  }

  void OnFrameCreated(int id, ICoreWebView2FrameCreatedEventArgs* args) override {
    auto found = browsers_.find(id);
    ComPtr<ICoreWebView2Frame> frame;
    ComPtr<ICoreWebView2Frame2> frame2;
    if (found == browsers_.end() || FAILED(args->get_Frame(frame.GetAddressOf())) ||
        FAILED(QOR_WV2_QUERY(ICoreWebView2Frame2, frame, frame2))) {
      return;
    }
    int number = next_frame_++;
    found->second.frames[number] = frame2;
    if (!ConnectFrameEvents(frame.Get(), frame2.Get(), id, number, this) &&
        !std::exchange(found->second.nested_frames_logged, true)) {
      LOG(ERROR) << "【WebView2Engine::OnFrameCreated】the runtime is too old to report frames inside frames: "
                    "their pages' calls get no answers; the runtime: "
                 << kRuntimeDownloadUrl;
    }
  }

  void OnFrameNavigationStarting(int id, int frame, const std::string& uri, bool user_initiated) override {
    auto browser = browsers_.find(id);
    if (browser == browsers_.end()) return;
    browser->second.frame_addresses[frame] = uri;
    BrowserEngine::OnNavigationStarting(id, uri, user_initiated);
  }

  void OnFrameContentLoading(int id, int frame) override { ForgetDocuments(id, frame); }

  void OnFrameDestroyed(int id, int frame) override {
    auto browser = browsers_.find(id);
    if (browser == browsers_.end()) return;
    browser->second.documents.Forget(frame);
    browser->second.frames.erase(frame);
    browser->second.frame_addresses.erase(frame);
  }

  // A new document in the top frame: answers for the one before it are not
  // for this one.
  void OnContentLoading(int id, const std::string& source) override {
    ForgetDocuments(id, 0);
    OnPageCommitted(id, source);
  }

  // A full-screen element fills the view only: its window fills the
  // screen, as WebKitGTK does by itself.
  void OnFullScreenChanged(int id, bool full_screen) override {
    auto found = browsers_.find(id);
    if (found != browsers_.end()) SetFullScreen(found->second.window ? found->second.window : main_window_, full_screen);
  }

  void OnWindowCloseRequested(int id) override { OnCloseRequested(id); }

  void OnNavigationStarting(int id, ICoreWebView2NavigationStartingEventArgs* args) override {
    auto found = browsers_.find(id);
    if (found == browsers_.end()) return;
    SdkString uri;
    UINT64 navigation = 0;
    args->get_Uri(uri.out());
    args->get_NavigationId(&navigation);
    Browser& browser = found->second;
    if (browser.navigations.size() > 64) browser.navigations.clear();  // ones that never completed
    // The main frame's documents are not forgotten here: a navigation may
    // turn into a download and leave the page, whose answers must still come.
    // The script drops an answer for a document that is gone.
    browser.navigations[navigation] = uri.utf8();
    BOOL gesture = FALSE;
    args->get_IsUserInitiated(&gesture);
    BrowserEngine::OnNavigationStarting(id, uri.utf8(), gesture != FALSE);
    OnMainFrameNavigation(id, uri.utf8());
  }

  void OnNavigationCompleted(int id, ICoreWebView2NavigationCompletedEventArgs* args) override {
    auto found = browsers_.find(id);
    if (found == browsers_.end()) return;
    Browser& browser = found->second;
    UINT64 navigation = 0;
    args->get_NavigationId(&navigation);
    std::string uri = browser.navigations[navigation];
    browser.navigations.erase(navigation);
    OnPageProcess(id, PageProcessEvent::kResponsive, uri);
    if (std::optional<LoadFailure> failure = NavigationFailure(args, uri)) {
      OnLoadFailed(id, *failure);
    } else {
      OnLoadFinished(id, uri);
    }
  }

  // A frame's failed document: the three lines, and the error page in that frame.
  void OnFrameNavigationCompleted(int id, int frame, ICoreWebView2NavigationCompletedEventArgs* args) override {
    auto found = browsers_.find(id);
    if (found == browsers_.end()) return;
    auto iframe = found->second.frames.find(frame);
    if (iframe == found->second.frames.end()) return;
    std::optional<LoadFailure> failure = NavigationFailure(args, found->second.frame_addresses[frame]);
    if (!failure) return;
    OnFrameLoadFailed(id, *failure, [this, id, frame, url = failure->url] {
      auto browser = browsers_.find(id);
      if (browser == browsers_.end()) return;
      auto iframe = browser->second.frames.find(frame);
      if (iframe == browser->second.frames.end()) return;
      std::string script = FrameErrorPageScript(url, ErrorPageUrl(), ErrorPageHtml(handler().exe_dir()));
      iframe->second->ExecuteScript(platform::Utf8ToWide(script).c_str(), nullptr);
    });
  }

  // A page opens a window: a top-level window of our own with a browser
  // that gets the page script and the events, as the main one does.
  void OnNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) override {
    if (!environment_) return;
    if (!OnPopupRequested()) {
      args->put_Handled(TRUE);  // and no window: the runtime opens none either
      return;
    }
    ComPtr<ICoreWebView2Deferral> deferral;
    args->GetDeferral(deferral.GetAddressOf());
    PopupWindowEvents events;
    events.resized = [this](HWND window) { FitPopup(window); };
    events.moved_or_activated = [this](HWND window, bool activated) { OnWindowMovedOrActivated(window, activated); };
    events.destroyed = [this](HWND window) { OnPopupGone(window); };
    HWND window = CreatePopupWindow(std::move(events));
    MakePopup(window, args, deferral.Get(), true);
  }

  // The pop-up's browser in `window`. When the environment in use cannot
  // make one any more (the runtime was updated while the program ran), a
  // new environment can: one is made, once, and later pop-ups use it.
  void MakePopup(HWND window, ICoreWebView2NewWindowRequestedEventArgs* args, ICoreWebView2Deferral* deferral,
                 bool may_renew) {
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> kept(args);
    ComPtr<ICoreWebView2Deferral> kept_deferral(deferral);
    HRESULT started = environment_->CreateCoreWebView2Controller(
        window, QOR_WV2_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "OnPopupControllerCreated",
                                [this, window, kept, kept_deferral, may_renew](HRESULT made,
                                                                               ICoreWebView2Controller* controller) {
                                  if (FAILED(made) || !controller || !IsWindow(window)) {
                                    if (may_renew && IsWindow(window) && RenewEnvironment(window, kept, kept_deferral, made))
                                      return S_OK;
                                    RefusePopup(window, kept.Get(), kept_deferral.Get(), made);
                                    return S_OK;
                                  }
                                  SetUp(controller, window, [this, window, kept, kept_deferral](int id) {
                                    FitPopup(window);
                                    kept->put_NewWindow(browsers_[id].view.Get());
                                    kept->put_Handled(TRUE);
                                    ShowWindow(window, SW_SHOW);
                                    if (kept_deferral) kept_deferral->Complete();
                                  });
                                  return S_OK;
                                }));
    if (FAILED(started)) RefusePopup(window, kept.Get(), kept_deferral.Get(), started);
  }

  // A new environment with the first one's settings, then the pop-up on it;
  // false when none could be started.
  bool RenewEnvironment(HWND window, ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args,
                        ComPtr<ICoreWebView2Deferral> deferral, HRESULT why) {
    LOG(WARNING) << "【WebView2Engine::OnNewWindowRequested】the runtime in use made no window (" << HresultText(why)
                 << "): a new environment is made (the runtime may have been updated)";
    HRESULT created = CreateEnvironment(
        QOR_WV2_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "OnEnvironmentRenewed",
                        [this, window, args, deferral](HRESULT result, ICoreWebView2Environment* environment) {
                          if (FAILED(result) || !environment || !IsWindow(window)) {
                            RefusePopup(window, args.Get(), deferral.Get(), FAILED(result) ? result : E_FAIL);
                            return S_OK;
                          }
                          environment_ = environment;
                          MakePopup(window, args.Get(), deferral.Get(), false);
                          return S_OK;
                        }));
    return SUCCEEDED(created);
  }

  // A pop-up that cannot be made: Handled with no new window, so that the
  // runtime does not open a window of its own, without the bridge.
  static void RefusePopup(HWND window, ICoreWebView2NewWindowRequestedEventArgs* args, ICoreWebView2Deferral* deferral,
                          HRESULT why) {
    LOG(ERROR) << "【WebView2Engine::OnNewWindowRequested】the window could not be made (" << HresultText(why) << ")";
    if (IsWindow(window)) DestroyWindow(window);
    args->put_Handled(TRUE);
    if (deferral) deferral->Complete();
  }

  static LRESULT CALLBACK MainWindowSubclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                             DWORD_PTR data) {
    if (message == WM_MOVE) {
      Guarded("MainWindowSubclass", [&] { reinterpret_cast<WebView2Engine*>(data)->OnWindowMovedOrActivated(nullptr, false); });
    } else if (message == WM_NCDESTROY) {
      RemoveWindowSubclass(window, &MainWindowSubclass, 1);
    }
    return DefSubclassProc(window, message, wparam, lparam);
  }

  // `popup` null: the main window. A pop-up that is activated gives its page the keys.
  void OnWindowMovedOrActivated(HWND popup, bool activated) {
    auto found = popup ? BrowserOfWindow(popup) : browsers_.find(MainBrowser());
    if (found == browsers_.end()) return;
    found->second.controller->NotifyParentWindowPositionChanged();
    if (activated) found->second.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  void FitPopup(HWND window) {
    auto found = BrowserOfWindow(window);
    if (found == browsers_.end()) return;
    RECT bounds;
    GetClientRect(window, &bounds);
    found->second.controller->put_Bounds(bounds);
  }

  void OnAcceleratorKey(ICoreWebView2AcceleratorKeyPressedEventArgs* args) override {
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    UINT key = 0;
    args->get_KeyEventKind(&kind);
    args->get_VirtualKey(&key);
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return;
    // Windows' virtual-key codes are the decisions' own.
    if (OnKey(static_cast<int>(key))) args->put_Handled(TRUE);
  }

  // Unhandled, the runtime would ask the user and keep the answer in the
  // profile; the life-cycle's rule decides instead, and nothing is kept.
  void OnPermissionRequested(ICoreWebView2PermissionRequestedEventArgs* args) override {
    SdkString uri;
    args->get_Uri(uri.out());
    COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
    args->get_PermissionKind(&kind);
    PermissionKind asked = kind == COREWEBVIEW2_PERMISSION_KIND_MICROPHONE ? PermissionKind::kMicrophone
                           : kind == COREWEBVIEW2_PERMISSION_KIND_CAMERA   ? PermissionKind::kCamera
                                                                           : PermissionKind::kOther;
    bool allowed = handler().OnPermissionRequest(asked, OriginOf(uri.utf8()));
    ComPtr<ICoreWebView2PermissionRequestedEventArgs3> unsaved;
    if (SUCCEEDED(QOR_WV2_QUERY(ICoreWebView2PermissionRequestedEventArgs3, args, unsaved))) {
      unsaved->put_SavesInProfile(FALSE);
    }
    args->put_State(allowed ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
  }

  void OnProcessFailed(int id, ICoreWebView2ProcessFailedEventArgs* args) override {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    args->get_ProcessFailedKind(&kind);
    auto found = browsers_.find(id);
    if (found == browsers_.end()) return;
    SdkString uri;
    found->second.view->get_Source(uri.out());
    switch (kind) {
      case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        OnPageProcess(id, PageProcessEvent::kBrowserProcessExited, uri.utf8());
        return;
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        // Raised again after each reload when the process ends at every
        // start (code-integrity blocks, exit code 0xC0000428): the
        // life-cycle stops reloading after a few.
        OnPageProcess(id, PageProcessEvent::kExited, uri.utf8(), ProcessExitText(args));
        return;
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        // Raised again every few seconds while the page stays busy (the
        // reference of ProcessFailed): the page is left to finish.
        OnPageProcess(id, PageProcessEvent::kUnresponsive, uri.utf8());
        return;
      case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
        // The runtime puts an error page in the frames of that process
        // (ProcessFailedEventArgs2 names them).
        ReloadFramesOf(id, args);
        return;
      default:
        // A helper process (GPU, utility): the runtime recovers.
        LOG(ERROR) << "【WebView2Engine::OnProcessFailed】a browser helper process ended (kind " << kind << ") on "
                   << uri.utf8();
        return;
    }
  }

  void ReloadFramesOf(int id, ICoreWebView2ProcessFailedEventArgs* args) {
    for (const std::string& address : FailedFrameSources(args)) {
      if (!OnFrameProcessExited(id, address)) continue;
      auto browser = browsers_.find(id);
      if (browser == browsers_.end()) return;
      for (const auto& [number, frame_address] : browser->second.frame_addresses) {
        auto frame = browser->second.frames.find(number);
        if (frame_address != address || frame == browser->second.frames.end()) continue;
        frame->second->ExecuteScript(platform::Utf8ToWide("location.replace(" + ScriptString(address) + ");").c_str(),
                                     nullptr);
      }
    }
  }

  // A request to the byte channel's scheme, from any document: judged by its ticket.
  void OnWebResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) override {
    ServeBytesRequest(args, environment_.Get(), [this](BytesResourceRequest read, ByteChannel::Reply reply) {
      OnBytesRequest(read.url, read.method, read.origin, std::move(read.body), std::move(reply));
    });
  }

  // Downloads go to the documents folder under a free name (the runtime
  // would overwrite a file of the suggested one); "下载完成！" or "下载失败！"
  // when they end.
  void OnDownloadStarting(int id, ICoreWebView2DownloadStartingEventArgs* args) override {
    ComPtr<ICoreWebView2DownloadOperation> download;
    SdkString address;
    if (FAILED(args->get_DownloadOperation(download.GetAddressOf())) || !download ||
        FAILED(download->get_Uri(address.out())) || !OnDownloadRequested(id, address.utf8())) {
      args->put_Cancel(TRUE);
      return;
    }
    SdkString suggested;
    args->get_ResultFilePath(suggested.out());
    std::string proposed = DownloadPath(DocumentsFolder(), suggested.utf8(), [](const std::string& path) {
      return GetFileAttributesW(platform::Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    });
    if (!proposed.empty()) args->put_ResultFilePath(platform::Utf8ToWide(proposed).c_str());
    args->put_Handled(TRUE);  // no download bubble
    EventRegistrationToken token;
    download->add_StateChanged(QOR_WV2_HANDLER(ICoreWebView2StateChangedEventHandler, "OnDownloadStateChanged",
                                               [this, id](ICoreWebView2DownloadOperation* sender, IUnknown*) {
                                                 COREWEBVIEW2_DOWNLOAD_STATE state;
                                                 sender->get_State(&state);
                                                 if (state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) {
                                                   OnDownloadEnded(id, state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
                                                 }
                                                 return S_OK;
                                               }),
                               &token);
  }

  EngineSettings settings_;
  std::wstring script_;
  // Requests carry it: only the page script of a document given the bridge knows it.
  const std::string key_ = platform::NewGuidText();
  LineBudget refused_keys_{"refused messages without the key"};
  std::string home_url_;
  std::unique_ptr<platform::NativeLibrary> loader_;
  platform::NativeLibrary::Failure loader_failure_;  // why it or its export is missing
  CreateEnvironmentFunction create_environment_ = nullptr;
  ComPtr<ICoreWebView2Environment> environment_;
  HWND main_window_ = nullptr;
  HWND host_ = nullptr;
  std::unique_ptr<UiTaskQueue> tasks_;
  bool com_ready_ = false;
  bool running_ = false;
  std::map<int, Browser> browsers_;
  PageErrorLog page_errors_;
  int next_frame_ = 1;
};

}  // namespace

std::unique_ptr<BrowserEngine> CreateBrowserEngine(ClientHandler& handler) {
  return std::make_unique<WebView2Engine>(handler);
}

}  // namespace Adapter
}  // namespace Qor
