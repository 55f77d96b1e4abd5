/*
 * Engine-neutral core of the browser side. BrowserEngine keeps one state record per browser in
 * browsers_, assigns the main, pop-up and tools roles, and turns engine events (creation, closing,
 * load failures, page-process exits, navigations, downloads) into actions through handler_ and
 * UI-thread tasks. Page requests go to handler_. Their answers may be queued from other threads
 * under answers_mutex_ and are run on the UI thread, either by a posted task or by
 * AwaitQuickAnswer. A byte call needs a ticket issued to the page and then redeemed by a POST; its
 * reply waits in bytes_ under a name until the answer arrives.
 */
#include "adapter/browser_engine.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "adapter/client_handler.h"
#include "adapter/debug_switches.h"
#include "adapter/messages.h"
#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "common/pln_interface.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {

// Queues the delivery under answers_mutex_ and also posts a task. The text is converted to UTF-8
// now, but the route is looked up only when the answer runs. An answer without a source goes to
// the main browser's document 0, and it is dropped when no main browser exists.
void BrowserEngine::SendResponse(const std::string& uid, std::u16string_view text) {
  {
    std::lock_guard<std::mutex> lock(answers_mutex_);
    answers_.push_back([this, uid, text = base2::Utf16ToUtf8(text)] {
      RequestRouter::Route route = handler_.RouteAnswer(uid);
      if (route.source) {
        DeliverToPage(route.source->browser, route.source->document, route.uid, text);
      } else if (HasBrowser(MainBrowser())) {
        DeliverToPage(MainBrowser(), 0, route.uid, text);
      }
    });
    // The release store pairs with the acquire load in AwaitQuickAnswer, so a thread that sees the
    // flag also sees the queued answer.
    has_answers_.store(true, std::memory_order_release);
  }
  // Whichever comes first delivers it: this task, or a UI thread that is
  // still waiting for a quick answer.
  PostToUiThread([this] { DeliverAnswers(); });
}

void BrowserEngine::DeliverAnswers() {
  // One at a time: should one fail, the others stay for the next task.
  for (;;) {
    std::function<void()> answer;
    {
      std::lock_guard<std::mutex> lock(answers_mutex_);
      if (answers_.empty()) return;
      answer = std::move(answers_.front());
      answers_.pop_front();
      // The flag stays set while entries remain.
      has_answers_.store(!answers_.empty(), std::memory_order_relaxed);
    }
    // Runs outside the lock: an answer that queues another one would otherwise wait on the same
    // mutex forever.
    answer();
  }
}

namespace {

std::chrono::microseconds QuickAnswerWait() {
  // A debug switch may replace the default wait.
  return DebugSwitches::Get().quick_answer_wait.value_or(BrowserEngine::kQuickAnswerWait);
}

}  // namespace

void BrowserEngine::AwaitQuickAnswer() {
  auto now = std::chrono::steady_clock::now();
  // After a wait has run out, waiting is skipped until the pause ends. Example: a wait started at
  // t with length W times out at t+W, and no call waits again before t+W+kQuickAnswerPause.
  if (now < no_wait_until_) return;
  const auto until = now + QuickAnswerWait();
  // Spins with yield instead of blocking, until an answer is queued or the wait runs out.
  while (!has_answers_.load(std::memory_order_acquire)) {
    std::this_thread::yield();
    if (std::chrono::steady_clock::now() >= until) {
      no_wait_until_ = until + kQuickAnswerPause;
      return;
    }
  }
  DeliverAnswers();
}

void BrowserEngine::CloseBrowsers() {
  // Destroying a pop-up takes it out of the books: collect first.
  std::vector<int> popups;
  for (const auto& [id, state] : browsers_) {
    if (state.kind == BrowserKind::kPopup) popups.push_back(id);
  }
  for (int id : popups) DestroyPopup(id);
  int main = MainBrowser();
  if (HasBrowser(main)) CloseMainView(main);
}

std::string BrowserEngine::AddressOf(const std::string& url) {
  // Local file paths become file URLs; anything else is kept as given.
  return base2::IsLocalFilePath(url) ? FileUrlOf(url) : url;
}

int BrowserEngine::Add(BrowserKind kind) {
  int id = next_id_++;
  browsers_[id].kind = kind;
  // 0 in main_browser_ stands for no main browser.
  if (kind == BrowserKind::kMain) main_browser_ = id;
  return id;
}

int BrowserEngine::OnBrowserCreated(bool popup) {
  // Only a non-pop-up created while no main browser exists becomes the main one; every other
  // browser becomes a pop-up.
  return Add(!popup && main_browser_ == 0 ? BrowserKind::kMain : BrowserKind::kPopup);
}

int BrowserEngine::OnToolsWindowCreated() { return Add(BrowserKind::kTools); }

bool BrowserEngine::IsPopup(int browser) const {
  auto found = browsers_.find(browser);
  return found != browsers_.end() && found->second.kind == BrowserKind::kPopup;
}

void BrowserEngine::OnCloseRequested(int browser) {
  // The kind is checked again when the task runs; a tools window, or a browser that is already
  // gone, is ignored.
  PostToUiThread([this, browser] {
    if (IsPopup(browser)) {
      DestroyPopup(browser);
    } else if (browser == MainBrowser()) {
      CloseMainView(browser);
    }
  });
}

bool BrowserEngine::OnPopupRequested() {
  int popups = 0;
  for (const auto& [id, state] : browsers_) popups += state.kind == BrowserKind::kPopup ? 1 : 0;
  // Refused once kMaxPopups pop-ups exist. The log line is written only when refused_popups_
  // allows it, so a page that keeps asking does not flood the log.
  if (popups < kMaxPopups) return true;
  if (refused_popups_.Allow()) {
    LOG(ERROR) << "【BrowserEngine::OnPopupRequested】a page asked for more than " << kMaxPopups
               << " windows at once; refused";
  }
  return false;
}

void BrowserEngine::OnBrowserClosed(int browser) {
  // An unknown or already closed browser changes nothing. The loop ends when the last browser of
  // any kind is gone, tools windows included.
  if (!browsers_.erase(browser)) return;
  if (browser == main_browser_) main_browser_ = 0;
  if (browsers_.empty()) QuitMessageLoop();
}

bool BrowserEngine::OnPageRequest(int browser, uint64_t document, const std::string& origin, const std::string& uid,
                                  const std::string& plugin_key, const std::string& action_key, std::string_view args) {
  if (!HasBrowser(browser)) return false;
  // False for an unknown browser; otherwise the handler's result is returned.
  std::u16string units = base2::Utf16Buffers::Take();  // the core gives it back after the call
  base2::Utf8ToUtf16Into(args, units);
  return handler_.OnRequest(uid, plugin_key, action_key, std::move(units), origin, {browser, document});
}

void BrowserEngine::OnBytesTicketRequest(int browser, uint64_t document, const std::string& origin,
                                         const std::string& uid, const std::string& plugin_key,
                                         const std::string& action_key) {
  if (!HasBrowser(browser) || !handler_.Admits(uid, plugin_key, origin, kBytesTicketMessage)) return;
  std::string ticket = bytes_.Issue({origin, plugin_key, action_key}, Now());
  // The ticket is bound to the origin, the plugin and the action; an empty one means none was
  // issued, and then nothing reaches the page.
  if (!ticket.empty()) DeliverToPage(browser, document, uid, ticket);
}

void BrowserEngine::OnBytesRequest(const std::string& url, const std::string& method,
                                   const std::string& origin_header, std::vector<uint8_t> body,
                                   ByteChannel::Reply reply) {
  auto refuse = [&](BytesStatus status, const std::string& why) {
    // A refusal is logged only when refused_bytes_ allows the message's size, and its reason goes
    // back as the reply's body.
    if (refused_bytes_.Allow(why.size() + 64)) LOG(ERROR) << "【BrowserEngine::OnBytesRequest】" << why;
    reply(status, std::vector<uint8_t>(why.begin(), why.end()));
  };
  // A link or an image could name the address too: only a fetch brings bytes.
  std::optional<ByteChannel::Grant> grant;
  // Redeem is given the address, the page's Origin header and the current time; any other method
  // leaves the grant empty.
  if (method == "POST") grant = bytes_.Redeem(url, origin_header, Now());
  if (!grant) {
    return refuse(BytesStatus::kRefused, "refused a byte request from a page of \"" + origin_header +
                                             "\" without a ticket of its own (unknown, used, expired or another "
                                             "origin's)");
  }
  // The limit counts the body bytes of one call.
  if (body.size() > PLN_MAX_BYTES_REQUEST) {
    return refuse(BytesStatus::kTooLarge, "refused " + std::to_string(body.size()) + " bytes for " + grant->plugin +
                                              "." + grant->action + " (at most " +
                                              std::to_string(PLN_MAX_BYTES_REQUEST) + " a call)");
  }
  // The reply is stored under a name before forwarding, so an answer that comes back at once finds
  // it. When no core takes the call, the reply is taken back and failed immediately.
  std::string name = bytes_.Await(std::move(reply));
  if (!handler_.ForwardBytes(name, grant->plugin, grant->action, std::move(body))) {
    ByteChannel::Reply waiting = bytes_.Take(name);
    const std::string why = "no core takes byte calls";
    waiting(BytesStatus::kFailed, std::vector<uint8_t>(why.begin(), why.end()));
  }
}

void BrowserEngine::SendBytesAnswer(const std::string& name, bool ok, std::vector<uint8_t> answer) {
  PostToUiThread([this, name, ok, answer = std::move(answer)]() mutable {
    // Take gives an empty reply for a name that is unknown or already answered, and then nothing
    // is sent.
    if (ByteChannel::Reply reply = bytes_.Take(name))
      reply(ok ? BytesStatus::kAnswered : BytesStatus::kFailed, std::move(answer));
  });
}

void BrowserEngine::OnOpenFileRequest(int browser, uint64_t document, const std::string& origin,
                                      const std::string& uid) {
  auto found = browsers_.find(browser);
  if (found == browsers_.end() || !handler_.AllowsPage(origin, kOpenFileMessage)) return;
  // A further call while the dialog shows is answered as a cancelled one is: not at all.
  if (found->second.open_dialog) return;
  // The flag is cleared in the callback once the dialog ends, whichever way it ends.
  found->second.open_dialog = true;
  RunOpenDialog(browser, [this, browser, document, uid](std::optional<std::string> path) {
    auto still = browsers_.find(browser);  // the browser may have gone while the dialog ran
    if (still == browsers_.end()) return;
    still->second.open_dialog = false;
    // A cancelled dialog sends nothing, so the page's request stays unanswered.
    if (!path) return;
    if (!base2::IsValidUtf8(*path)) {
      // Pages and modules name files in UTF-8: any other name would reach
      // the page mangled and lead nowhere when given back.
      LOG(ERROR) << "【BrowserEngine::OnOpenFileRequest】the chosen file's name is not UTF-8, so the page cannot be "
                    "given it: "
                 << base2::Utf16ToUtf8(base2::Utf8ToUtf16(*path));
      return;
    }
    // The path goes to the asking document under the request's uid.
    DeliverToPage(browser, document, uid, *path);
  });
}

void BrowserEngine::OnLoadFailed(int browser, const LoadFailure& failure) {
  // A failed top-level load leads the same browser to the error page, when the handler wants one
  // shown.
  std::string error_page = ErrorPageUrl();
  OnAnyLoadFailed(browser, failure, [this, browser, error_page] { Navigate(browser, error_page); });
}

bool BrowserEngine::OnFrameLoadFailed(const LoadFailure& failure) {
  // Only the handler's decision is returned; the caller shows the error page itself.
  return handler_.OnLoadError(failure, ErrorPageUrl());
}

// The engine's own way of showing the error page is used in place of a navigation.
void BrowserEngine::OnFrameLoadFailed(int browser, const LoadFailure& failure, std::function<void()> show_error_page) {
  OnAnyLoadFailed(browser, failure, std::move(show_error_page));
}

void BrowserEngine::OnAnyLoadFailed(int browser, const LoadFailure& failure, std::function<void()> show_error_page) {
  // The handler decides whether an error page is shown at all.
  if (!handler_.OnLoadError(failure, ErrorPageUrl())) return;
  if (failure.kind != LoadFailure::Kind::kMaybeDownload) {
    // Not from inside the failing load's own event: engines ignore or refuse that.
    PostToUiThread([this, browser, show = std::move(show_error_page)] {
      if (HasBrowser(browser)) show();
    });
    return;
  }
  // A failure that may be a download waits kDownloadGrace first. A download reported meanwhile for
  // the same address, or the browser closing, cancels the error page.
  auto shown_unless_downloaded = [this, browser, url = failure.url, show = std::move(show_error_page)] {
    if (!HasBrowser(browser) || DownloadStartedFor(browser, url)) return;
    show();
  };
  // Example: when the engine reports the download before the failure, it is seen here and no task
  // is posted; when it reports it after, the delayed check catches it.
  if (DownloadStartedFor(browser, failure.url)) return;
  PostToUiThreadLater(kDownloadGrace, std::move(shown_unless_downloaded));
}

bool BrowserEngine::DownloadStartedFor(int browser, const std::string& address) const {
  auto found = browsers_.find(browser);
  if (found == browsers_.end()) return false;
  const auto& downloads = found->second.downloads;
  // Only each browser's 16 latest downloads are kept, so older ones are not found.
  return std::find(downloads.begin(), downloads.end(), address) != downloads.end();
}

void BrowserEngine::OnLoadFinished(int browser, const std::string& url) {
  auto found = browsers_.find(browser);
  if (found == browsers_.end()) return;
  BrowserState& state = found->second;
  // Logs at most once per browser: the logged flag is never cleared, even though a process exit
  // clears bridge_greeted.
  if (state.bridge_greeted || state.bridge_missing_logged) return;
  state.bridge_missing_logged = true;
  LOG(ERROR) << "【BrowserEngine::OnLoadFinished】the page bridge did not start in the page's process: " << url;
}

void BrowserEngine::OnBridgeGreeted(int browser) {
  auto found = browsers_.find(browser);
  if (found != browsers_.end()) found->second.bridge_greeted = true;
}

bool BrowserEngine::OnKey(int key_code) {
  switch (handler_.OnKey(key_code)) {
    case KeyAction::kOpenDevTools:
      // The main browser's tools, whichever window has the key; none after it closed.
      if (HasBrowser(MainBrowser())) OpenDevTools(MainBrowser());
      return true;
    case KeyAction::kSwallow:
      return true;
    case KeyAction::kPass:
      return false;
  }
  // Reached only for a value outside the enum.
  return false;
}

void BrowserEngine::OnPageProcess(int browser, PageProcessEvent event, const std::string& url, const std::string& how) {
  auto found = browsers_.find(browser);
  if (found == browsers_.end()) return;
  BrowserState& state = found->second;
  switch (event) {
    case PageProcessEvent::kUnresponsive:
      // A long script or a slow synchronous request: the page may still
      // finish its work, so it is left alone (engines report this again and
      // again while the stall lasts).
      if (!state.unresponsive_logged) {
        LOG(WARNING) << "【BrowserEngine::OnPageProcess】the page's process stopped answering; waiting: " << url;
      }
      state.unresponsive_logged = true;
      return;
    case PageProcessEvent::kResponsive:
      if (state.unresponsive_logged) LOG(INFO) << "【BrowserEngine::OnPageProcess】the page answers again: " << url;
      state.unresponsive_logged = false;
      return;
    case PageProcessEvent::kExited: {
      // A new process must greet the bridge again.
      state.bridge_greeted = false;
      state.unresponsive_logged = false;
      // Exits older than kExitWindow are dropped before this one is added, so the count covers
      // only the window.
      auto now = Now();
      while (!state.exits.empty() && now - state.exits.front() > kExitWindow) state.exits.pop_front();
      state.exits.push_back(now);
      // Example, were kMaxReloadsAfterExit 3: exits 1 to 3 reload (only the first shows the
      // notice), the fourth loads the error page, and later ones are only logged.
      size_t exits = state.exits.size();
      if (exits <= kMaxReloadsAfterExit) {
        LOG(ERROR) << "【BrowserEngine::OnPageProcess】the page's process " << how << "; reloading " << url;
        if (exits == 1) ShowNotice(browser, Notice::kPageCrashed);  // one notice for a series
        ReloadAfterCrash(browser);
      } else if (exits == kMaxReloadsAfterExit + 1) {
        LOG(ERROR) << "【BrowserEngine::OnPageProcess】the page's process " << how << ", " << exits
                   << " times within a minute; not reloaded again, the error page instead: " << url;
        Navigate(browser, ErrorPageUrl());
      } else {
        // Even the error page's process ends: nothing more to try.
        LOG(ERROR) << "【BrowserEngine::OnPageProcess】the page's process " << how << " again; left as it is";
      }
      return;
    }
    case PageProcessEvent::kBrowserProcessExited:
      LOG(ERROR) << "【BrowserEngine::OnPageProcess】the browser process ended; the program ends";
      // Without the browser process nothing can be reloaded. The program is told of the failure,
      // and a posted task ends its message loop.
      OnEngineFailed();
      ShowNotice(browser, Notice::kPageCrashed);
      PostToUiThread([this] { QuitMessageLoop(); });
      return;
  }
}

std::string BrowserEngine::DownloadPath(const std::string& folder, const std::string& suggested_name,
                                        const std::function<bool(const std::string&)>& exists) {
  // An empty folder gives an empty path.
  if (folder.empty()) return std::string();
  // A suggested name is the server's text: only its last part names the file.
  std::string name(base2::BaseName(suggested_name));
  // A name with nothing usable left becomes "download".
  if (name.empty() || name == "." || name == "..") name = "download";
  std::string path = base2::JoinPath(folder, name);
  size_t dot = name.rfind('.');
  // The number goes before the extension: "report.pdf" becomes "report (1).pdf", then "report
  // (2).pdf". A leading dot is no extension: ".bashrc" becomes ".bashrc (1)".
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  // At most 9999 numbered names are tried; after that the last one is returned as it is.
  for (int n = 1; exists(path) && n < 10000; ++n) {
    path = base2::JoinPath(folder, name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot));
  }
  return path;
}

void BrowserEngine::OnDownloadEnded(int browser, bool complete) {
  bool empty = IsEmptyPopup(browser);
  // The notice goes to the downloading browser, or to the main browser when that one is gone or is
  // an empty pop-up.
  ShowNotice(HasBrowser(browser) && !empty ? browser : MainBrowser(),
             complete ? Notice::kDownloadComplete : Notice::kDownloadFailed);
  if (empty) CloseEmptyPopup(browser);
}

bool BrowserEngine::IsEmptyPopup(int browser) const {
  auto found = browsers_.find(browser);
  // An empty pop-up is one that never committed a page, or shows only about:blank, and so held
  // nothing but a download.
  return found != browsers_.end() && found->second.kind == BrowserKind::kPopup &&
         (found->second.page.empty() || found->second.page == "about:blank");
}

void BrowserEngine::CloseEmptyPopup(int browser) {
  LOG(INFO) << "【BrowserEngine::OnDownloadEnded】a window that held only a download is closed";
  PostToUiThread([this, browser] {
    // Checked again when the task runs, since a page may have committed in the meantime.
    if (IsEmptyPopup(browser)) DestroyPopup(browser);
  });
}

bool BrowserEngine::OnFrameProcessExited(int browser, const std::string& address) {
  auto found = browsers_.find(browser);
  if (found == browsers_.end()) return false;
  auto& reloads = found->second.frame_reloads;
  auto now = Now();
  while (!reloads.empty() && now - reloads.front().second > kExitWindow) reloads.pop_front();
  // Only frames whose origin may use the bridge are reloaded: each address once per kExitWindow,
  // and fewer than kMaxPopups reloads per browser within that window. The result tells the caller
  // whether to reload.
  bool app_frame = handler_.MayUseBridge(OriginOf(address));
  bool again = std::any_of(reloads.begin(), reloads.end(), [&](const auto& reload) { return reload.first == address; });
  bool reload = app_frame && !again && reloads.size() < kMaxPopups;
  LOG(ERROR) << "【BrowserEngine::OnFrameProcessExited】a frame's page process ended: " << address.substr(0, 200)
             << (reload      ? "; reloaded"
                 : app_frame ? "; it ended again within a minute: left with the error page"
                             : "; not the app's frame: left with the error page");
  if (reload) reloads.emplace_back(address, now);
  return reload;
}

namespace {

// A page can start many navigations and downloads; the gate looks only at
// the latest.
template <typename Item>
void KeepLatest(std::deque<Item>& kept, Item item) {
  // Sixteen entries are kept; the oldest one is dropped when a seventeenth arrives.
  constexpr size_t kKept = 16;
  kept.push_back(std::move(item));
  if (kept.size() > kKept) kept.pop_front();
}

}  // namespace

void BrowserEngine::OnNavigationStarting(int browser, const std::string& address, bool user_gesture) {
  auto found = browsers_.find(browser);
  if (found == browsers_.end()) return;
  // The gesture flag is recorded here; main_frame is set later by OnMainFrameNavigation.
  KeepLatest(found->second.navigations, DownloadStart{address, user_gesture, false, {}});
}

void BrowserEngine::OnMainFrameNavigation(int browser, const std::string& address) {
  auto found = browsers_.find(browser);
  if (found == browsers_.end()) return;
  auto& navigations = found->second.navigations;
  // The latest entry with the same address is marked. An address not seen before is added as a
  // main-frame navigation without a gesture.
  for (auto at = navigations.rbegin(); at != navigations.rend(); ++at) {
    if (at->address == address) {
      at->main_frame = true;
      return;
    }
  }
  KeepLatest(navigations, DownloadStart{address, false, true, {}});
}

void BrowserEngine::OnPageCommitted(int browser, const std::string& address) {
  auto found = browsers_.find(browser);
  // The committed page is what IsEmptyPopup and OnDownloadRequested read.
  if (found != browsers_.end()) found->second.page = address;
}

bool BrowserEngine::OnDownloadRequested(int browser, const std::string& address) {
  DownloadStart start{address, false, false, {}};
  auto found = browsers_.find(browser);
  if (found != browsers_.end()) {
    BrowserState& state = found->second;
    // The load it took over is no failure (OnAnyLoadFailed), whichever of
    // the two the engine reports first.
    KeepLatest(state.downloads, address);
    // The latest navigation to the same address lends its gesture and frame flags; without one,
    // both stay false.
    for (auto at = state.navigations.rbegin(); at != state.navigations.rend(); ++at) {
      if (at->address == address) {
        start = *at;
        break;
      }
    }
    // For an unknown browser nothing is recorded and top_page stays empty.
    start.top_page = state.page;
  }
  if (handler_.OnDownloadRequest(start)) return true;
  // A refused download leaves an empty pop-up with nothing to show, so it is closed.
  if (IsEmptyPopup(browser)) CloseEmptyPopup(browser);
  return false;
}

// The error page's file lies under the handler's executable folder and is given as a file URL.
std::string BrowserEngine::ErrorPageUrl() const { return FileUrlOf(ErrorPagePath(handler_.exe_dir())); }

}  // namespace Adapter
}  // namespace Qor
