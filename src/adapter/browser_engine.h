#ifndef QOR_ADAPTER_BROWSER_ENGINE_H_
#define QOR_ADAPTER_BROWSER_ENGINE_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/byte_channel.h"
#include "adapter/client_handler.h"
#include "adapter/engine_settings.h"
#include "adapter/load_failure.h"
#include "adapter/line_budget.h"

namespace Qor {
namespace Adapter {

class ClientHandler;

// What a browser's page process did.
enum class PageProcessEvent {
  kExited,                // crashed, killed, out of memory: a new process with the page
  kUnresponsive,          // busy; engines report it again and again until it answers
  kResponsive,            // answering again (or something came from it)
  kBrowserProcessExited,  // nothing can come back: the program ends
};

// What a browser is, fixed when it is made: the main one (the first), a
// page's pop-up window, or the developer tools in a window of their own.
enum class BrowserKind { kMain, kPopup, kTools };

// The messages a browser shows the user.
enum class Notice { kPageCrashed, kDownloadComplete, kDownloadFailed };

// The browser's life-cycle, once for every engine (the shape of
// webview/webview's engine_base): which browsers exist and which is the
// main one, closing and the end of the loop, failed loads, keys, crashed
// and busy pages, downloads' names, one Open dialog per browser, and where
// an answer goes. A binding reports its engine's events through the
// protected On* members and supplies the primitives below.
// UI thread, except SendResponse and PostToUiThread.
class BrowserEngine {
 public:
  explicit BrowserEngine(ClientHandler& handler) : handler_(handler) {}
  virtual ~BrowserEngine() = default;

  // Starts the engine in the browser process.
  virtual void Start(const EngineSettings& settings, const std::string& startup_options) = 0;
  // Creates the host area in `parent_window` (the main window) and the main
  // browser in it, loading `url` (UTF-8: an address or a file path).
  virtual void CreateMainBrowser(void* parent_window, const std::string& url) = 0;
  // Runs until QuitMessageLoop (the last browser has closed).
  virtual void RunMessageLoop() = 0;
  virtual void QuitMessageLoop() = 0;
  // Any thread. The answer is handed to the UI thread and goes to the
  // document that asked; a module's own message (a uid no request of ours
  // carries) to the main browser's page. Dropped when they are gone.
  void SendResponse(const std::string& uid, std::u16string_view text);
  // Any thread. The core's answer to the byte request named `name`: bytes,
  // or (not `ok`) the failure's reason; handed to the UI thread, where the
  // request that waits for it gets it as its response.
  void SendBytesAnswer(const std::string& name, bool ok, std::vector<uint8_t> answer);
  // Pop-ups are destroyed, the main browser asked to close.
  void CloseBrowsers();
  // After CloseBrowsers, before the adapter goes; nothing by default.
  virtual void Shutdown() {}
  // The host area inside the main window (HostWindow), or null.
  virtual void* HostWindow() = 0;

  // The engine could not run, or its browser process ended: the program
  // ends with a failing exit code.
  bool failed() const { return failed_; }

  // Pop-up windows open at once, at most.
  static constexpr int kMaxPopups = 32;

  // After passing a request on, the UI thread looks this long for its
  // answer before going back to its loop: a quick module answers within
  // tens of microseconds, and an answer taken here costs no wake-up of the
  // loop, which on a small machine is a third of a round trip. A wait that
  // found nothing turns waiting off for kQuickAnswerPause, so slow modules
  // cost the UI thread at most a tenth of its time. QOR_DEBUG=
  // quick-answer-wait-us=<n> in the environment sets another wait, so that
  // a test sees every answer take this way.
  static constexpr std::chrono::microseconds kQuickAnswerWait{100};
  static constexpr std::chrono::microseconds kQuickAnswerPause{1000};

  // A home page or a loaded address as the engines navigate to it: a local
  // file path ("/..." or "C:\...") becomes a file: URL, anything else stays.
  static std::string AddressOf(const std::string& url);

 protected:
  // ---- Events the binding reports (UI thread).

  // A browser was made (the first is the main one; `popup`: a page's window,
  // with a top-level window of its own). Its id.
  int OnBrowserCreated(bool popup);
  // Developer tools in a window of their own count as a browser (they keep
  // the loop alive) but get no page events. Their id.
  int OnToolsWindowCreated();
  // A page asks for a window: false past kMaxPopups open at once (a page,
  // or a foreign frame in it, can ask in a loop), with a log line.
  bool OnPopupRequested();
  // A browser (or tools window) is gone; after the last one the loop ends.
  void OnBrowserClosed(int browser);
  bool HasBrowser(int browser) const { return browsers_.count(browser) > 0; }
  // The main browser's id; 0 when it is gone.
  int MainBrowser() const { return main_browser_; }
  bool IsPopup(int browser) const;
  // A page asked to close its window (window.close()): a pop-up's window
  // goes, the main browser is asked to close; later, not from inside the
  // engine's event.
  void OnCloseRequested(int browser);

  // A page's "Request"; true when it was passed on (see ClientHandler::OnRequest).
  // `args` is the page's UTF-8 text, converted here into reused memory.
  bool OnPageRequest(int browser, uint64_t document, const std::string& origin, const std::string& uid,
                     const std::string& plugin_key, const std::string& action_key, std::string_view args);
  // After a request was passed on and the binding has noted what its answer
  // needs (WebView2: the document's frame): delivers a quick module's answer
  // before returning (see kQuickAnswerWait).
  void AwaitQuickAnswer();
  // A page's "BytesTicket": judged as a request for that module is, and
  // answered with a ticket for one byte request (see ByteChannel).
  void OnBytesTicketRequest(int browser, uint64_t document, const std::string& origin, const std::string& uid,
                            const std::string& plugin_key, const std::string& action_key);
  // The engine's request to the byte channel's `url` (a POST) with the
  // engine's Origin header and its body: `reply` gets the response, at once for a
  // refusal, else once the module answered.
  void OnBytesRequest(const std::string& url, const std::string& method, const std::string& origin_header,
                      std::vector<uint8_t> body, ByteChannel::Reply reply);
  // A page's "OpenFile": the Open dialog, one per browser at a time; the
  // chosen file goes to the asking document, nothing on cancel.
  void OnOpenFileRequest(int browser, uint64_t document, const std::string& origin, const std::string& uid);

  // The main frame's load failed: the three lines, and the error page when
  // the failure calls for it (navigated to later, never from inside the event).
  void OnLoadFailed(int browser, const LoadFailure& failure);
  // A frame's load failed: the three lines; true when the binding should
  // show the error page in that frame (WebKit, where the page side has
  // shown it already).
  bool OnFrameLoadFailed(const LoadFailure& failure);
  // The same, the error page shown through `show_error_page`, later, when
  // the failure calls for it.
  void OnFrameLoadFailed(int browser, const LoadFailure& failure, std::function<void()> show_error_page);
  // How long a load that may have become a download (kMaybeDownload) waits
  // for the download's start before it gets the error page: the runtime may
  // report the failed load first (WebView2Feedback #4417).
  static constexpr std::chrono::milliseconds kDownloadGrace{1500};
  // The main frame finished loading: an error line when the page side never
  // greeted from it (no bridge in that process).
  void OnLoadFinished(int browser, const std::string& url);
  void OnBridgeGreeted(int browser);

  // A key reached the browser after the page (Windows key codes): true
  // when it is consumed.
  bool OnKey(int key_code);

  // `how` says how an exited process ended ("crashed", "was ended"), for the log.
  // A page whose process ends at every start (a module of the system that
  // blocks it, say) is reloaded kMaxReloadsAfterExit times within
  // kExitWindow, with one crash notice; then it gets the error page, once.
  // No browser can run (the runtime is missing or broken): the loop ends and
  // the program fails.
  void OnEngineFailed() { failed_ = true; }

  static constexpr size_t kMaxReloadsAfterExit = 3;
  static constexpr std::chrono::seconds kExitWindow{60};
  void OnPageProcess(int browser, PageProcessEvent event, const std::string& url, const std::string& how = "ended");
  // A frame's own page process ended (the engine shows its error page in
  // the frame): true when the binding should load `address` in it again,
  // which an app frame (its origin gets the bridge) gets once within
  // kExitWindow. One line either way.
  bool OnFrameProcessExited(int browser, const std::string& address);

  // Where a download is saved: `suggested_name` (its last part only) in
  // `folder`, never over an existing file ("name (1).ext" and so on). Empty
  // when the folder is unknown.
  static std::string DownloadPath(const std::string& folder, const std::string& suggested_name,
                                  const std::function<bool(const std::string&)>& exists);
  // The notice over the browser's window. A pop-up whose only navigation
  // turned into the download (it shows no page) is closed, and the notice
  // shows over the main window instead.
  void OnDownloadEnded(int browser, bool complete);
  // What a download's gate needs to know of where it came from: each
  // navigation as it starts (any frame's, a redirect's too), the main
  // frame's as it gets its response, and the document it shows.
  void OnNavigationStarting(int browser, const std::string& address, bool user_gesture);
  void OnMainFrameNavigation(int browser, const std::string& address);
  void OnPageCommitted(int browser, const std::string& address);
  // A download of `address` starts in `browser`: whether it may go on
  // (ClientHandler::OnDownloadRequest). One whose navigation was never
  // seen (a foreign frame's script) counts as having no gesture.
  bool OnDownloadRequested(int browser, const std::string& address);

  // packages/defaultpage/loaderror.html, as a file: URL.
  std::string ErrorPageUrl() const;
  ClientHandler& handler() { return handler_; }

  // ---- Primitives each binding supplies.

  // Runs `task` on the UI thread, soon and in the order posted. Any thread.
  virtual void PostToUiThread(std::function<void()> task) = 0;
  // Runs `task` on the UI thread after `delay`. UI thread.
  virtual void PostToUiThreadLater(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // "Response" with `text` for `uid` to `document` of `browser` (document 0:
  // a module's own message, for whichever document registered the uid);
  // nothing when the browser or the document is gone.
  virtual void DeliverToPage(int browser, uint64_t document, const std::string& uid, const std::string& text) = 0;
  // Loads `address` (a URL) into the browser's main frame.
  virtual void Navigate(int browser, const std::string& address) = 0;
  // Loads the page again in a new page process; its documents are gone.
  virtual void ReloadAfterCrash(int browser) = 0;
  // Destroys a pop-up's window; OnBrowserClosed follows.
  virtual void DestroyPopup(int browser) = 0;
  // Asks the main browser to close; OnBrowserClosed follows.
  virtual void CloseMainView(int browser) = 0;
  virtual void OpenDevTools(int browser) = 0;
  // The system's "Open" dialog for one existing .zip file, owned by the
  // browser's window; `done` gets the chosen path (bytes as the system
  // names it), or nothing on cancel.
  virtual void RunOpenDialog(int browser, std::function<void(std::optional<std::string>)> done) = 0;
  // Shows `notice` over the browser's window, not from inside an engine event.
  virtual void ShowNotice(int browser, Notice notice) = 0;

 private:
  // What the life-cycle keeps of each browser.
  struct BrowserState {
    BrowserKind kind = BrowserKind::kMain;
    bool open_dialog = false;            // an Open dialog is showing
    bool bridge_greeted = false;         // the page side greeted from its current process
    bool bridge_missing_logged = false;  // its absence is logged once
    bool unresponsive_logged = false;    // one line per stall
    std::deque<std::chrono::steady_clock::time_point> exits;  // of its page's process, within kExitWindow
    std::deque<DownloadStart> navigations;  // the latest few, for the download gate
    std::deque<std::string> downloads;      // the latest few downloads' addresses
    std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> frame_reloads;  // within kExitWindow
    std::string page;                       // the committed top document
  };
  int Add(BrowserKind kind);
  bool failed_ = false;
  // The clock of the crash-loop rule (a test's own in tests).
  virtual std::chrono::steady_clock::time_point Now() const { return std::chrono::steady_clock::now(); }
  void OnAnyLoadFailed(int browser, const LoadFailure& failure, std::function<void()> show_error_page);
  bool DownloadStartedFor(int browser, const std::string& address) const;
  bool IsEmptyPopup(int browser) const;
  void CloseEmptyPopup(int browser);
  // Runs the answers that came back so far, in the order they came.
  void DeliverAnswers();

  ClientHandler& handler_;
  std::mutex answers_mutex_;
  std::deque<std::function<void()>> answers_;
  std::atomic<bool> has_answers_{false};
  std::chrono::steady_clock::time_point no_wait_until_{};
  std::map<int, BrowserState> browsers_;
  ByteChannel bytes_;
  LineBudget refused_bytes_{"refused byte requests"};
  LineBudget refused_popups_{"refused pop-ups"};
  int next_id_ = 1;
  int main_browser_ = 0;
};

// This platform's engine, reporting browsers and page messages to `handler`.
std::unique_ptr<BrowserEngine> CreateBrowserEngine(ClientHandler& handler);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_BROWSER_ENGINE_H_
