// The browser's life-cycle, with an engine that only records the primitives
// it is asked for: no window, no page, on both platforms.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <thread>

#include "adapter/browser_engine.h"
#include "adapter/client_handler.h"
#include "common/pln_interface.h"
#include "base2/file_path.h"
#include "support/log_capture.h"

namespace Qor {
namespace Adapter {
namespace {

class FakeEngine : public BrowserEngine {
 public:
  explicit FakeEngine(ClientHandler& handler) : BrowserEngine(handler) {}

  void Start(const EngineSettings&, const std::string&) override {}
  void CreateMainBrowser(void*, const std::string&) override {}
  void RunMessageLoop() override {}
  void QuitMessageLoop() override { ++loop_ends; }
  std::chrono::steady_clock::time_point Now() const override { return now; }
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  void* HostWindow() override { return nullptr; }

  // The binding's events, as a test raises them.
  using BrowserEngine::AwaitQuickAnswer;
  using BrowserEngine::OnBridgeGreeted;
  using BrowserEngine::OnBrowserClosed;
  using BrowserEngine::IsPopup;
  using BrowserEngine::MainBrowser;
  using BrowserEngine::OnBrowserCreated;
  using BrowserEngine::OnCloseRequested;
  using BrowserEngine::OnDownloadEnded;
  using BrowserEngine::OnDownloadRequested;
  using BrowserEngine::OnMainFrameNavigation;
  using BrowserEngine::OnNavigationStarting;
  using BrowserEngine::OnPageCommitted;
  using BrowserEngine::kDownloadGrace;
  using BrowserEngine::OnFrameLoadFailed;
  using BrowserEngine::OnFrameProcessExited;
  using BrowserEngine::OnKey;
  using BrowserEngine::OnLoadFailed;
  using BrowserEngine::OnLoadFinished;
  using BrowserEngine::OnOpenFileRequest;
  using BrowserEngine::OnPageProcess;
  using BrowserEngine::OnPageRequest;
  using BrowserEngine::OnBytesTicketRequest;
  using BrowserEngine::OnBytesRequest;
  using BrowserEngine::OnPopupRequested;
  using BrowserEngine::OnToolsWindowCreated;
  using BrowserEngine::DownloadPath;
  using BrowserEngine::ErrorPageUrl;
  using BrowserEngine::kExitWindow;

  // Runs what was posted to the UI thread, as the loop would.
  void RunPosted() {
    while (!posted.empty()) {
      auto task = std::move(posted.front());
      posted.pop_front();
      task();
    }
  }

  std::deque<std::function<void()>> posted;
  std::deque<std::function<void()>> later;  // run by RunLater, as the time passes
  void RunLater() {
    while (!later.empty()) {
      auto task = std::move(later.front());
      later.pop_front();
      task();
    }
  }

  std::vector<std::string> calls;  // the primitives, in order
  std::vector<std::function<void(std::optional<std::string>)>> dialogs;
  int loop_ends = 0;

 protected:
  void PostToUiThread(std::function<void()> task) override { posted.push_back(std::move(task)); }
  void PostToUiThreadLater(std::chrono::milliseconds delay, std::function<void()> task) override {
    Record("later " + std::to_string(delay.count()) + "ms");
    later.push_back(std::move(task));
  }
  void DeliverToPage(int browser, uint64_t document, const std::string& uid, const std::string& text) override {
    Record("deliver " + std::to_string(browser) + "/" + std::to_string(document) + " " + uid + "=" + text);
  }
  void Navigate(int browser, const std::string& address) override {
    Record("navigate " + std::to_string(browser) + " " + address);
  }
  void ReloadAfterCrash(int browser) override { Record("reload " + std::to_string(browser)); }
  // As the engines do: the window goes, and with it the browser.
  void DestroyPopup(int browser) override {
    Record("destroy " + std::to_string(browser));
    OnBrowserClosed(browser);
  }
  void CloseMainView(int browser) override { Record("close " + std::to_string(browser)); }
  void OpenDevTools(int browser) override { Record("tools " + std::to_string(browser)); }
  void RunOpenDialog(int browser, std::function<void(std::optional<std::string>)> done) override {
    Record("dialog " + std::to_string(browser));
    dialogs.push_back(std::move(done));
  }
  void ShowNotice(int browser, Notice notice) override {
    Record("notice " + std::to_string(browser) + " " + std::to_string(static_cast<int>(notice)));
  }

 private:
  void Record(std::string call) { calls.push_back(std::move(call)); }
};

std::vector<std::string> g_core_uids;
void Forward(std::string uid, std::string, std::string, std::u16string) { g_core_uids.push_back(uid); }

struct ForwardedBytes {
  std::string name, plugin, action;
  std::vector<uint8_t> bytes;
};
std::vector<ForwardedBytes> g_core_bytes;
void ForwardBytes(std::string name, std::string plugin, std::string action, std::vector<uint8_t> bytes) {
  g_core_bytes.push_back({name, plugin, action, std::move(bytes)});
}

class BrowserLifecycleTest : public testing::Test {
 protected:
  BrowserLifecycleTest() : handler_("/app", "0", OriginPolicy("file https://app.example.com", "")), engine_(handler_) {
    handler_.SetRequestForwarder(&Forward);
    handler_.SetBytesForwarder(&ForwardBytes);
    g_core_uids.clear();
    g_core_bytes.clear();
  }
  // The calls made since the last look.
  std::vector<std::string> Calls() { return std::exchange(engine_.calls, {}); }

  ClientHandler handler_;
  FakeEngine engine_;
};

TEST_F(BrowserLifecycleTest, TheLoopEndsWithTheLastBrowserWhicheverClosesLast) {
  int main = engine_.OnBrowserCreated(false);
  int popup = engine_.OnBrowserCreated(true);
  int tools = engine_.OnToolsWindowCreated();
  EXPECT_EQ(engine_.MainBrowser(), main);
  EXPECT_TRUE(engine_.IsPopup(popup));
  EXPECT_FALSE(engine_.IsPopup(tools)) << "the developer tools are no page's window";
  engine_.OnBrowserClosed(main);
  engine_.OnBrowserClosed(main);  // reported twice: counted once
  engine_.OnBrowserClosed(tools);
  EXPECT_EQ(engine_.loop_ends, 0);
  engine_.OnBrowserClosed(popup);
  EXPECT_EQ(engine_.loop_ends, 1);

  // Closing at the end: pop-ups go, the main browser is asked.
  FakeEngine second(handler_);
  int next_main = second.OnBrowserCreated(false);
  int next_popup = second.OnBrowserCreated(true);
  second.CloseBrowsers();
  EXPECT_EQ(second.calls,
            (std::vector<std::string>{"destroy " + std::to_string(next_popup), "close " + std::to_string(next_main)}));
  EXPECT_EQ(second.loop_ends, 0);
  second.OnBrowserClosed(next_main);
  EXPECT_EQ(second.loop_ends, 1);
}

TEST_F(BrowserLifecycleTest, APageGetsABoundedNumberOfWindows) {
  engine_.OnBrowserCreated(false);
  testsupport::LogCapture log;
  std::vector<int> popups;
  for (int n = 0; n < 100 && engine_.OnPopupRequested(); ++n) popups.push_back(engine_.OnBrowserCreated(true));
  EXPECT_EQ(popups.size(), static_cast<size_t>(BrowserEngine::kMaxPopups));
  EXPECT_TRUE(log.Contains("asked for more than 32 windows at once; refused")) << log.Contents();
  engine_.OnBrowserClosed(popups.back());
  EXPECT_TRUE(engine_.OnPopupRequested()) << "a closed one makes room";
}

TEST_F(BrowserLifecycleTest, AnswersGoToTheAskingDocumentAndPushesToTheMainPage) {
  int main = engine_.OnBrowserCreated(false);
  int popup = engine_.OnBrowserCreated(true);
  // One uid asked from two documents of two browsers.
  ASSERT_TRUE(engine_.OnPageRequest(main, 11, "file", "uid", "echo", "a", "{}"));
  ASSERT_TRUE(engine_.OnPageRequest(popup, 22, "https://app.example.com", "uid", "echo", "a", "{}"));
  EXPECT_FALSE(engine_.OnPageRequest(popup, 23, "https://app.example.com.evil.net", "uid", "echo", "a", "{}"));
  ASSERT_EQ(g_core_uids.size(), 2u);
  engine_.SendResponse(g_core_uids[1], u"second");
  engine_.SendResponse(g_core_uids[0], u"first");
  engine_.SendResponse("watch", u"pushed");  // a module's own message
  EXPECT_TRUE(Calls().empty()) << "answers are delivered on the UI thread";
  engine_.RunPosted();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"deliver 2/22 uid=second", "deliver 1/11 uid=first",
                                               "deliver 1/0 watch=pushed"}));
  // Without a main browser a push has nowhere to go.
  engine_.OnBrowserClosed(main);
  engine_.SendResponse("watch", u"late");
  engine_.RunPosted();
  EXPECT_TRUE(Calls().empty());
}

// A module whose answer is back before the UI thread starts to wait. The
// core answers on a pool thread; answering on this one keeps the test free
// of timing (the Wine engine test has answers come from the pool during the
// wait).
FakeEngine* g_answering_engine = nullptr;
void AnswerAtOnce(std::string uid, std::string, std::string, std::u16string args) {
  g_answering_engine->SendResponse(uid, args);
}

TEST_F(BrowserLifecycleTest, AQuickAnswerIsDeliveredWhileTheUiThreadWaitsOnceAndInOrder) {
  int main = engine_.OnBrowserCreated(false);
  ASSERT_TRUE(engine_.OnPageRequest(main, 11, "file", "slow", "echo", "a", "{}"));
  engine_.AwaitQuickAnswer();  // found nothing
  g_answering_engine = &engine_;
  handler_.SetRequestForwarder(&AnswerAtOnce);
  engine_.SendResponse(g_core_uids[0], u"earlier");  // came back meanwhile
  std::this_thread::sleep_for(BrowserEngine::kQuickAnswerPause);  // the vain wait's pause is over
  ASSERT_TRUE(engine_.OnPageRequest(main, 11, "file", "quick", "echo", "a", "now"));
  EXPECT_TRUE(Calls().empty()) << "the binding notes the request first";
  engine_.AwaitQuickAnswer();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"deliver 1/11 slow=earlier", "deliver 1/11 quick=now"}));
  engine_.RunPosted();
  EXPECT_TRUE(Calls().empty()) << "each answer is delivered once";
}

TEST_F(BrowserLifecycleTest, FailedLoadsShowTheErrorPageLaterAndOnlyWhenNothingCame) {
  int main = engine_.OnBrowserCreated(false);
  testsupport::LogCapture log;
  using Kind = LoadFailure::Kind;
  engine_.OnLoadFailed(main, {Kind::kAborted, -3, "aborted", "http://a/download"});
  engine_.OnLoadFailed(main, {Kind::kServerPage, 404, "not found", "http://a/missing"});
  engine_.OnLoadFailed(main, {Kind::kFailed, -6, "refused", engine_.ErrorPageUrl()});
  engine_.RunPosted();
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(log.Contains("] failedUrl:http://a/missing\n")) << log.Contents();

  engine_.OnLoadFailed(main, {Kind::kFailed, -2, "unreachable", "http://127.0.0.1:9/"});
  EXPECT_TRUE(Calls().empty()) << "not from inside the engine's event";
  engine_.RunPosted();
  std::string expected_page = FileUrlOf(ErrorPagePath("/app"));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"navigate 1 " + expected_page}));
  // The browser closed before the navigation came round: nothing.
  engine_.OnLoadFailed(main, {Kind::kFailed, -2, "unreachable", "http://127.0.0.1:9/"});
  engine_.OnBrowserClosed(main);
  engine_.RunPosted();
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(engine_.OnFrameLoadFailed({Kind::kFailed, -2, "unreachable", "http://127.0.0.1:9/frame"}));
  EXPECT_FALSE(engine_.OnFrameLoadFailed({Kind::kFailed, -2, "unreachable", expected_page}));
}

// A load that ended the way one that became a download ends: the error page
// only if no download of its address starts, before or within the grace
// (the runtime may report the failed load first); in a frame as in the
// window. A download of another address excuses nothing.
TEST_F(BrowserLifecycleTest, ALoadThatMayHaveBecomeADownloadWaitsForIt) {
  using Kind = LoadFailure::Kind;
  int main = engine_.OnBrowserCreated(false);
  engine_.OnPageCommitted(main, "file:///app/index.html");
  const std::string error_page = FileUrlOf(ErrorPagePath("/app"));
  const std::string grace = "later " + std::to_string(FakeEngine::kDownloadGrace.count()) + "ms";

  engine_.OnNavigationStarting(main, "file:///app/report.pdf", true);
  engine_.OnDownloadRequested(main, "file:///app/report.pdf");  // reported first
  engine_.OnLoadFailed(main, {Kind::kMaybeDownload, 9, "aborted", "file:///app/report.pdf"});
  engine_.RunPosted();
  EXPECT_TRUE(Calls().empty());

  engine_.OnLoadFailed(main, {Kind::kMaybeDownload, 9, "aborted", "file:///app/later.pdf"});
  EXPECT_EQ(Calls(), std::vector<std::string>{grace});
  engine_.OnDownloadRequested(main, "file:///app/later.pdf");  // reported after the failure
  engine_.RunLater();
  EXPECT_TRUE(Calls().empty());

  engine_.OnDownloadRequested(main, "file:///app/other.pdf");
  engine_.OnLoadFailed(main, {Kind::kMaybeDownload, 9, "aborted", "http://127.0.0.1:9/"});
  engine_.RunLater();
  EXPECT_EQ(Calls(), (std::vector<std::string>{grace, "navigate 1 " + error_page}));

  bool frame_error_page = false;
  engine_.OnFrameLoadFailed(main, {Kind::kMaybeDownload, 9, "aborted", "file:///app/frame.zip"},
                            [&] { frame_error_page = true; });
  engine_.OnDownloadRequested(main, "file:///app/frame.zip");
  engine_.RunLater();
  EXPECT_FALSE(frame_error_page);
  engine_.OnFrameLoadFailed(main, {Kind::kMaybeDownload, 9, "aborted", "http://127.0.0.1:9/frame"},
                            [&] { frame_error_page = true; });
  engine_.RunLater();
  EXPECT_TRUE(frame_error_page);
}

TEST_F(BrowserLifecycleTest, ABusyPageIsLeftAloneAndAnEndedOneReloadedWithTheCrashMessage) {
  int main = engine_.OnBrowserCreated(false);
  testsupport::LogCapture log;
  for (int report = 0; report < 3; ++report) engine_.OnPageProcess(main, PageProcessEvent::kUnresponsive, "file:///p");
  EXPECT_TRUE(Calls().empty());
  std::string text = log.Contents();
  size_t first = text.find("stopped answering");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("stopped answering", first + 1), std::string::npos) << "one line per stall: " << text;
  engine_.OnPageProcess(main, PageProcessEvent::kResponsive, "file:///p");
  engine_.OnPageProcess(main, PageProcessEvent::kUnresponsive, "file:///p");
  EXPECT_NE(log.Contents().find("stopped answering", first + 1), std::string::npos) << "a new stall, a new line";

  engine_.OnPageProcess(main, PageProcessEvent::kExited, "file:///p", "crashed");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"notice 1 0", "reload 1"}));
  EXPECT_TRUE(log.Contains("the page's process crashed; reloading file:///p")) << log.Contents();
  EXPECT_FALSE(engine_.failed());
  engine_.OnPageProcess(main, PageProcessEvent::kBrowserProcessExited, "file:///p");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"notice 1 0"}));
  engine_.RunPosted();
  EXPECT_EQ(engine_.loop_ends, 1);
  EXPECT_TRUE(engine_.failed()) << "the program must end with a failing code";
}

// A page whose process ends at every start (WebView2 raises the exit again
// after each reload: code-integrity blocks, exit code 0xC0000428): a few
// reloads with one notice, then the error page once, then nothing; a
// crash a while later is a new series.
TEST_F(BrowserLifecycleTest, APageThatCrashesAtEveryStartGetsTheErrorPageAfterAFewReloads) {
  int main = engine_.OnBrowserCreated(false);
  testsupport::LogCapture log;
  for (int exit = 0; exit < 6; ++exit) {
    engine_.OnPageProcess(main, PageProcessEvent::kExited, "file:///p", "ended (crashed, exit code 0xC0000428)");
    engine_.now += std::chrono::seconds(2);
  }
  std::vector<std::string> calls = Calls();
  EXPECT_EQ(calls, (std::vector<std::string>{"notice 1 0", "reload 1", "reload 1", "reload 1",
                                             "navigate 1 " + engine_.ErrorPageUrl()}));
  EXPECT_TRUE(log.Contains("the page's process ended (crashed, exit code 0xC0000428), 4 times within a minute; "
                           "not reloaded again, the error page instead"))
      << log.Contents();
  engine_.now += FakeEngine::kExitWindow + std::chrono::seconds(1);
  engine_.OnPageProcess(main, PageProcessEvent::kExited, "file:///p", "crashed");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"notice 1 0", "reload 1"}));
}

TEST_F(BrowserLifecycleTest, OneOpenDialogPerBrowserItsFileToTheAskingDocument) {
  int main = engine_.OnBrowserCreated(false);
  int popup = engine_.OnBrowserCreated(true);
  testsupport::LogCapture log;
  engine_.OnOpenFileRequest(main, 5, "https://evil.example.com", "refused");
  engine_.OnOpenFileRequest(main, 5, "file", "first");
  engine_.OnOpenFileRequest(main, 6, "file", "while showing");
  engine_.OnOpenFileRequest(popup, 7, "file", "popup");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dialog 1", "dialog 2"}));
  EXPECT_TRUE(log.Contains("refused OpenFile from a page of \"https://evil.example.com\"")) << log.Contents();
  engine_.dialogs[0]("/home/u/a.zip");
  engine_.dialogs[1](std::nullopt);  // cancelled: no answer
  EXPECT_EQ(Calls(), (std::vector<std::string>{"deliver 1/5 first=/home/u/a.zip"}));

  // A name that is not UTF-8 cannot reach the page; a closed browser gets nothing.
  engine_.OnOpenFileRequest(main, 5, "file", "latin1");
  engine_.OnOpenFileRequest(popup, 7, "file", "gone");
  engine_.dialogs[2]("/home/u/caf\xe9.zip");
  engine_.OnBrowserClosed(popup);
  engine_.dialogs[3]("/home/u/b.zip");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dialog 1", "dialog 2"}));
  EXPECT_TRUE(log.Contains("not UTF-8, so the page cannot be given it: /home/u/caf")) << log.Contents();
  engine_.OnOpenFileRequest(main, 5, "file", "again");  // the dialog is free again
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dialog 1"}));
}

TEST_F(BrowserLifecycleTest, KeysNoticesAndTheMissingBridge) {
  int main = engine_.OnBrowserCreated(false);
  int popup = engine_.OnBrowserCreated(true);
  EXPECT_TRUE(engine_.OnKey(kKeyF12));  // ShowDevTools "0": the main browser's tools
  EXPECT_TRUE(engine_.OnKey(kKeyF5));
  EXPECT_FALSE(engine_.OnKey('A'));
  engine_.OnPageCommitted(popup, "file:///app/popup.html");
  engine_.OnDownloadEnded(popup, true);
  engine_.OnDownloadEnded(99, false);  // its browser is gone: over the main one
  EXPECT_EQ(Calls(), (std::vector<std::string>{"tools 1", "notice 2 1", "notice 1 2"}));
  engine_.OnBrowserClosed(main);
  EXPECT_TRUE(engine_.OnKey(kKeyF12));
  EXPECT_TRUE(Calls().empty()) << "no main browser, no tools";

  testsupport::LogCapture log;
  engine_.OnBridgeGreeted(popup);
  engine_.OnLoadFinished(popup, "file:///greeted");
  int quiet = engine_.OnBrowserCreated(true);
  engine_.OnLoadFinished(quiet, "file:///silent");
  engine_.OnLoadFinished(quiet, "file:///silent");
  std::string text = log.Contents();
  EXPECT_EQ(text.find("greeted"), std::string::npos) << text;
  size_t line = text.find("the page bridge did not start in the page's process: file:///silent");
  EXPECT_NE(line, std::string::npos) << text;
  EXPECT_EQ(text.find("the page bridge", line + 1), std::string::npos) << "once per browser: " << text;
}

TEST_F(BrowserLifecycleTest, DownloadsNeverOverwriteAFile) {
  std::set<std::string> existing = {base2::JoinPath("docs", "a.txt"), base2::JoinPath("docs", "a (1).txt"),
                                    base2::JoinPath("docs", "README"), base2::JoinPath("docs", ".profile")};
  auto exists = [&](const std::string& path) { return existing.count(path) > 0; };
  const std::pair<const char*, std::string> kCases[] = {
      {"a.txt", base2::JoinPath("docs", "a (2).txt")},
      {"b.tar.gz", base2::JoinPath("docs", "b.tar.gz")},
      {"README", base2::JoinPath("docs", "README (1)")},
      {".profile", base2::JoinPath("docs", ".profile (1)")},
      // The server names the file, never its folder.
      {"../../etc/a.txt", base2::JoinPath("docs", "a (2).txt")},
      {"..", base2::JoinPath("docs", "download")},
  };
  for (const auto& [suggested, path] : kCases) EXPECT_EQ(FakeEngine::DownloadPath("docs", suggested, exists), path);
  EXPECT_EQ(FakeEngine::DownloadPath("", "a.txt", exists), "");
}

// The download gate learns where a download came from by the navigations
// the binding reports: the app's top document sending its window to a file
// passes; a frame's navigation, one never reported, and a pop-up's empty
// first document do not, without a gesture.
TEST_F(BrowserLifecycleTest, ADownloadIsJudgedByTheNavigationThatLedToIt) {
  int main = engine_.OnBrowserCreated(false);
  engine_.OnPageCommitted(main, "https://app.example.com/index.html");
  const std::string file = "https://cdn.example.net/setup.zip";
  engine_.OnNavigationStarting(main, file, false);
  EXPECT_FALSE(engine_.OnDownloadRequested(main, file)) << "a frame's navigation, as far as anyone knows";
  engine_.OnMainFrameNavigation(main, file);
  EXPECT_TRUE(engine_.OnDownloadRequested(main, file)) << "the app's top document navigated to it";
  EXPECT_FALSE(engine_.OnDownloadRequested(main, "https://cdn.example.net/other.zip")) << "never reported";
  engine_.OnNavigationStarting(main, "https://cdn.example.net/clicked.zip", true);
  EXPECT_TRUE(engine_.OnDownloadRequested(main, "https://cdn.example.net/clicked.zip"));
  // The gate remembers only the latest navigations.
  for (int n = 0; n < 20; ++n) engine_.OnNavigationStarting(main, "https://cdn.example.net/" + std::to_string(n), false);
  EXPECT_FALSE(engine_.OnDownloadRequested(main, "https://cdn.example.net/clicked.zip"));

  int popup = engine_.OnBrowserCreated(true);
  engine_.OnPageCommitted(popup, "about:blank");
  engine_.OnNavigationStarting(popup, file, false);
  engine_.OnMainFrameNavigation(popup, file);
  EXPECT_FALSE(engine_.OnDownloadRequested(popup, file));
}

// Frames with long addresses that fail in a loop: the three lines each
// stay within the budget.
TEST_F(BrowserLifecycleTest, FailedLoadsInALoopFillNoDisk) {
  testsupport::LogCapture log;
  const std::string address = "http://127.0.0.1:9/" + std::string(15000, 'x');
  for (int n = 0; n < 1000; ++n) engine_.OnFrameLoadFailed({LoadFailure::Kind::kFailed, -2, "connection refused", address});
  EXPECT_LT(log.Contents().size(), 4 * LineBudget::kBytesPerSecond) << "bytes logged for 1000 failed loads";
  EXPECT_TRUE(log.Contains("failedUrl:" + address));
}

// window.close(): a pop-up's window goes, the main browser is asked to
// close, both later than the engine's event; the developer tools are
// neither.
TEST_F(BrowserLifecycleTest, APageClosingItsWindowClosesItsOwnBrowserOnly) {
  int main = engine_.OnBrowserCreated(false);
  int popup = engine_.OnBrowserCreated(true);
  int tools = engine_.OnToolsWindowCreated();
  engine_.OnCloseRequested(popup);
  engine_.OnCloseRequested(tools);
  EXPECT_TRUE(Calls().empty()) << "not from inside the event";
  engine_.RunPosted();
  EXPECT_EQ(Calls(), std::vector<std::string>{"destroy " + std::to_string(popup)});
  engine_.OnCloseRequested(main);
  engine_.RunPosted();
  EXPECT_EQ(Calls(), std::vector<std::string>{"close " + std::to_string(main)});
}

// A pop-up opened only for a download (its navigation turned into one)
// shows no page: it closes when the download ends, or when the download is
// refused, and the notice shows over the main window. A pop-up with a page
// of its own stays.
TEST_F(BrowserLifecycleTest, APopupThatHeldOnlyADownloadCloses) {
  int main = engine_.OnBrowserCreated(false);
  engine_.OnPageCommitted(main, "https://app.example.com/");
  int empty = engine_.OnBrowserCreated(true);
  engine_.OnNavigationStarting(empty, "https://app.example.com/setup.zip", true);
  ASSERT_TRUE(engine_.OnDownloadRequested(empty, "https://app.example.com/setup.zip"));
  engine_.OnDownloadEnded(empty, true);
  engine_.RunPosted();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"notice " + std::to_string(main) + " 1",
                                               "destroy " + std::to_string(empty)}));

  int foreign = engine_.OnBrowserCreated(true);
  EXPECT_FALSE(engine_.OnDownloadRequested(foreign, "https://evil.example/a.zip"));
  engine_.RunPosted();
  EXPECT_EQ(Calls(), std::vector<std::string>{"destroy " + std::to_string(foreign)});

  int page = engine_.OnBrowserCreated(true);
  engine_.OnPageCommitted(page, "https://app.example.com/report.html");
  engine_.OnDownloadEnded(page, false);
  engine_.RunPosted();
  EXPECT_EQ(Calls(), std::vector<std::string>{"notice " + std::to_string(page) + " 2"});
}

// A frame whose own process ended: the app's frame is loaded again, once a
// minute; another origin's keeps the engine's error page. A line each.
TEST_F(BrowserLifecycleTest, AnAppFrameWhoseProcessEndedIsReloadedOnce) {
  int main = engine_.OnBrowserCreated(false);
  testsupport::LogCapture log;
  const std::string app = "https://app.example.com/panel.html";
  EXPECT_TRUE(engine_.OnFrameProcessExited(main, app));
  EXPECT_FALSE(engine_.OnFrameProcessExited(main, app)) << "again within the minute";
  EXPECT_FALSE(engine_.OnFrameProcessExited(main, "https://ads.example.net/"));
  engine_.now += FakeEngine::kExitWindow + std::chrono::seconds(1);
  EXPECT_TRUE(engine_.OnFrameProcessExited(main, app));
  EXPECT_TRUE(log.Contains("a frame's page process ended: https://app.example.com/panel.html; reloaded")) << log.Contents();
  EXPECT_TRUE(log.Contains("ended again within a minute: left with the error page")) << log.Contents();
  EXPECT_TRUE(log.Contains("https://ads.example.net/; not the app's frame")) << log.Contents();
}

}  // namespace
}  // namespace Adapter
}  // namespace Qor

namespace Qor {
namespace Adapter {
namespace {

// The ticket a document was given for a byte call, from what was delivered.
std::string TicketIn(const std::vector<std::string>& calls) {
  for (const std::string& call : calls) {
    size_t at = call.find("qor-bytes=");
    if (at != std::string::npos) return call.substr(at + 10);
  }
  return "";
}

TEST_F(BrowserLifecycleTest, ABytesCallIsJudgedAsARequestAndItsTicketServesOneFetchOfItsOrigin) {
  int main = engine_.OnBrowserCreated(false);
  struct Response {
    BytesStatus status;
    std::string body;
  };
  std::vector<Response> responses;
  auto fetch = [&](const std::string& ticket, const std::string& method, const std::string& origin,
                   std::vector<uint8_t> body) {
    engine_.OnBytesRequest(kBytesAddress + ticket, method, origin, std::move(body),
                           [&](BytesStatus status, std::vector<uint8_t> answer) {
                             responses.push_back({status, std::string(answer.begin(), answer.end())});
                           });
  };

  // The app's page: a ticket, then its bytes go to the core and the answer comes back.
  engine_.OnBytesTicketRequest(main, 7, "https://app.example.com", "qor-bytes", "echo", "echo");
  std::string ticket = TicketIn(Calls());
  ASSERT_EQ(ticket.size(), 72u);
  fetch(ticket, "POST", "https://app.example.com", {1, 2, 3});
  ASSERT_EQ(g_core_bytes.size(), 1u);
  EXPECT_EQ(g_core_bytes[0].plugin, "echo");
  EXPECT_EQ(g_core_bytes[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
  engine_.SendBytesAnswer(g_core_bytes[0].name, true, {3, 2, 1});
  EXPECT_TRUE(responses.empty()) << "answers reach the page on the UI thread";
  engine_.RunPosted();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].status, BytesStatus::kAnswered);
  EXPECT_EQ(responses[0].body, "\x03\x02\x01");
  // A module's failure is the response's text.
  engine_.SendBytesAnswer(g_core_bytes[0].name, false, {'n', 'o'});  // answered already: dropped
  engine_.RunPosted();
  EXPECT_EQ(responses.size(), 1u);

  // Each ticket once, of its origin, by POST, within its life.
  fetch(ticket, "POST", "https://app.example.com", {});
  const struct {
    const char* what;
    const char* origin;  // of the document that asked
    const char* method;
    const char* header;  // the fetch's Origin
    std::chrono::seconds after;
    BytesStatus status;
  } kCases[] = {
      {"a file: page's fetch says \"null\"", "file", "POST", "null", {}, BytesStatus::kAnswered},
      {"another origin's fetch", "https://app.example.com", "POST", "https://evil.example", {}, BytesStatus::kRefused},
      {"an opaque document given the ticket", "https://app.example.com", "POST", "null", {}, BytesStatus::kRefused},
      {"a link or an image", "https://app.example.com", "GET", "https://app.example.com", {}, BytesStatus::kRefused},
      {"after its life", "https://app.example.com", "POST", "https://app.example.com",
       ByteChannel::kTicketLife + std::chrono::seconds(1), BytesStatus::kRefused},
  };
  for (const auto& c : kCases) {
    engine_.OnBytesTicketRequest(main, 7, c.origin, "qor-bytes", "echo", "echo");
    std::string issued = TicketIn(Calls());
    ASSERT_FALSE(issued.empty()) << c.what;
    engine_.now += c.after;
    size_t before = responses.size(), forwarded = g_core_bytes.size();
    fetch(issued, c.method, c.header, {9});
    if (g_core_bytes.size() > forwarded) engine_.SendBytesAnswer(g_core_bytes.back().name, true, {});
    engine_.RunPosted();
    ASSERT_EQ(responses.size(), before + 1) << c.what;
    EXPECT_EQ(responses.back().status, c.status) << c.what;
    if (c.status == BytesStatus::kAnswered) {
      fetch(issued, c.method, c.header, {9});
      ASSERT_EQ(responses.size(), before + 2) << c.what << ": a ticket serves one fetch";
      EXPECT_EQ(responses.back().status, BytesStatus::kRefused) << c.what << ": a ticket serves one fetch";
    }
  }
  EXPECT_EQ(responses[1].status, BytesStatus::kRefused) << "a ticket serves one fetch";

  // No ticket for what a request would not get: a foreign page, a module
  // its origin is not given, a browser that is gone.
  OriginPolicy limited("https://app.example.com https://cdn.example.com=vistel", "");
  ClientHandler handler("/app", "0", limited);
  handler.SetBytesForwarder(&ForwardBytes);
  FakeEngine engine(handler);
  int browser = engine.OnBrowserCreated(false);
  engine.OnBytesTicketRequest(browser, 1, "https://evil.example", "qor-bytes", "echo", "echo");
  engine.OnBytesTicketRequest(browser, 1, "https://cdn.example.com", "qor-bytes", "caddo", "read");
  engine.OnBytesTicketRequest(browser + 1, 1, "https://app.example.com", "qor-bytes", "echo", "echo");
  EXPECT_TRUE(engine.calls.empty());
  engine.OnBytesTicketRequest(browser, 1, "https://cdn.example.com", "qor-bytes", "vistel", "getwh");
  EXPECT_EQ(engine.calls.size(), 1u);

  // More than a call may carry is refused before the core sees it.
  engine_.OnBytesTicketRequest(main, 7, "https://app.example.com", "qor-bytes", "echo", "echo");
  size_t forwarded = g_core_bytes.size();
  fetch(TicketIn(Calls()), "POST", "https://app.example.com", std::vector<uint8_t>(PLN_MAX_BYTES_REQUEST + 1));
  EXPECT_EQ(responses.back().status, BytesStatus::kTooLarge);
  EXPECT_EQ(g_core_bytes.size(), forwarded);
}

// The engines' request bodies: read whole, in one go when the engine tells
// the size, and never more than a step past the limit from a stream that
// does not end.
TEST(ByteBodyTest, ReadWholeOnceWhenSizedAndBoundedWhenNot) {
  std::vector<uint8_t> source(3u << 20 | 5);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 31);
  for (std::optional<uint64_t> declared : {std::optional<uint64_t>(source.size()), std::optional<uint64_t>()}) {
    size_t at = 0, reads = 0;
    std::vector<uint8_t> body = ReadBytesBody(declared, 8u << 20, [&](uint8_t* into, size_t room) {
      ++reads;
      size_t got = std::min(room, source.size() - at);
      std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at), got, into);
      at += got;
      return got;
    });
    EXPECT_TRUE(body == source) << body.size();
    EXPECT_EQ(reads, declared ? 1u : 4u);
  }
  size_t offered = 0;
  std::vector<uint8_t> endless = ReadBytesBody(std::nullopt, 2u << 20, [&](uint8_t*, size_t room) {
    offered += room;
    return room;
  });
  EXPECT_GT(endless.size(), 2u << 20);
  EXPECT_LE(offered, 3u << 20) << "a step past the limit at most";
}

}  // namespace
}  // namespace Adapter
}  // namespace Qor
