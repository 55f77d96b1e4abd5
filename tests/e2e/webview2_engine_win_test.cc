// The Windows program's browser engine under Wine. The WebView2 runtime does
// not run here: a stand-in WebView2Loader.dll of our own records what the
// program does with the runtime's objects and raises its events on command
// (webview2_standin/standin_runtime_win.cc). The real shell.exe, a real
// module and the real core answer; without any loader, or with the SDK's
// real loader and no runtime, the program says so and ends.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "adapter/engine_settings.h"
#include "adapter/webview2/page_messages.h"
#include "adapter/webview2/runtime_texts.h"
#include "base2/file_path.h"
#include "platform/program_texts.h"
#include "platform/wide_text_win.h"
#include "shell/main_window.h"
#include "support/desktop.h"
#include "support/program_process_win.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class WebView2EngineTest : public testing::Test {
 protected:
  // The program with `loader` (a path; empty: none) as its WebView2Loader.dll.
  void Install(const std::string& loader, const std::string& settings = "") {
    Copy(base2::JoinPath(QOR_PROGRAM_DIR, "shell.exe"), dir_.Child("shell.exe"));
    if (!loader.empty()) Copy(loader, dir_.Child("WebView2Loader.dll"));
    fs::create_directories(fs::u8path(dir_.Child("plugins")));
    fs::create_directories(fs::u8path(dir_.Child("logs")));
    for (const char* module : {"echo", "slow", "pusher"}) {
      Copy(base2::JoinPath(QOR_TEST_PLUGIN_DIR, std::string(module) + ".pln"),
           dir_.Child("plugins\\" + std::string(module) + ".pln"));
    }
    fs::create_directories(fs::u8path(dir_.Child("packages\\app")));
    fs::create_directories(fs::u8path(dir_.Child("packages\\defaultpage")));
    testsupport::WriteFile(dir_.Child("packages\\app\\index.html"), "<p>app</p>");
    testsupport::WriteFile(dir_.Child("packages\\defaultpage\\loaderror.html"), "<p>error</p>");
    testsupport::WriteFile(dir_.Child("packages\\app.json"), "{\"name\":\"demo\"}");
    testsupport::WriteFile(dir_.Child("shell.ini"), "[HomeUrl]\r\nURL=\\packages\\app\\index.html\r\n"
                                                    "[ShellConfig]\r\nWindowMaximize=0\r\nAppTitle=Engine\r\n" +
                                                        settings);
  }

  static void Copy(const std::string& from, const std::string& to) {
    fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing);
  }

  // `debug`: QOR_DEBUG for the program.
  void Start(const char* debug = "fatal-thread-checks", const std::string& arguments = "") {
    SetEnvironmentVariableW(L"QOR_STANDIN_RECORD", platform::Utf8ToWide(record_).c_str());
    SetEnvironmentVariableA("QOR_DEBUG", debug);
    ASSERT_TRUE(process_.Start(dir_.Child("shell.exe"), arguments));
  }

  // Waits until the record has a line starting with `prefix`; the line.
  std::string WaitRecord(const std::string& prefix, int timeout_ms = 20000) {
    return WaitLine(record_, prefix, timeout_ms);
  }

  std::string LogText() {
    std::string text;
    for (const auto& entry : fs::directory_iterator(fs::u8path(dir_.Child("logs")))) {
      text += testsupport::ReadFile(entry.path().u8string());
    }
    return text;
  }

  bool WaitLog(const std::string& text, int timeout_ms = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(fs::u8path(dir_.Child("logs"))) && LogText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static std::string WaitLine(const std::string& file, const std::string& prefix, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (bool first = true; first || std::chrono::steady_clock::now() < deadline; first = false) {
      std::string text = fs::exists(fs::u8path(file)) ? testsupport::ReadFile(file) : "";
      for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
        if (end == std::string::npos) break;
        at = end + 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }

  bool RecordHas(const std::string& prefix) { return !WaitLine(record_, prefix, 0).empty(); }

  // Where in the record the first line starting with `prefix` is; npos when none.
  size_t RecordPosition(const std::string& prefix) {
    std::string text = fs::exists(fs::u8path(record_)) ? testsupport::ReadFile(record_) : "";
    if (text.compare(0, prefix.size(), prefix) == 0) return 0;
    size_t at = text.find("\n" + prefix);
    return at == std::string::npos ? at : at + 1;
  }

  size_t LogCount(const std::string& text) {
    std::string log = LogText();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  std::string ErrorPageUrl() { return Qor::Adapter::FileUrlOf(dir_.Child("packages\\defaultpage\\loaderror.html")); }

  // Sends one command to the stand-in inside the program.
  void Command(const std::string& text) {
    HWND control = nullptr;
    for (int i = 0; i < 200 && !control; ++i) {
      control = FindWindowExW(HWND_MESSAGE, nullptr, L"QorWebView2StandIn", nullptr);
      if (!control) Sleep(50);
    }
    ASSERT_NE(control, nullptr);
    COPYDATASTRUCT data{0, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(control, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                                    &result));
    EXPECT_EQ(result, 1u) << text;
  }

  std::string PageUrl() { return Qor::Adapter::FileUrlOf(dir_.Child("packages\\app\\index.html")); }

  // A request as the page script sends it, with the run's key the shell
  // gave the script (`keyed` false: as a document refused the bridge would
  // post it raw).
  std::string Request(const std::string& doc, const std::string& uid, const std::string& plugin,
                      const std::string& args, bool keyed = true) {
    return "{\"qor\":\"request\"," + (keyed ? "\"key\":\"" + Key() + "\"," : std::string()) + "\"doc\":\"" + doc +
           "\",\"uid\":\"" + uid + "\",\"plugin\":\"" + plugin + "\",\"action\":\"echo\",\"args\":\"" + args + "\"}";
  }

  const std::string& Key() {
    if (key_.empty()) {
      std::string script = WaitRecord("script 0 ");
      size_t at = script.find("\"key\":\"");
      if (at != std::string::npos) key_ = script.substr(at + 7, script.find('"', at + 7) - at - 7);
    }
    EXPECT_EQ(key_.size(), 36u);
    return key_;
  }

  DWORD WaitExit(DWORD timeout_ms = 30000) { return process_.WaitExit(timeout_ms); }

  void TearDown() override {
    if (HasFailure()) {
      std::printf("-- the stand-in's record:\n%s-- the log:\n%s", fs::exists(fs::u8path(record_)) ? testsupport::ReadFile(record_).c_str() : "",
                  fs::exists(fs::u8path(dir_.Child("logs"))) ? LogText().c_str() : "");
    }
  }

  testsupport::TempDir dir_;
  std::string record_ = dir_.Child("standin.txt");
  std::string key_;
  testsupport::ProgramProcess process_;  // after dir_: ended before it goes
};

TEST_F(WebView2EngineTest, StartsTheRuntimeAsTheSettingsSayAndShowsTheHomePage) {
  Install(QOR_STANDIN_LOADER);
  Start();
  std::string environment = WaitRecord("environment ");
  EXPECT_NE(environment.find("data=" + dir_.Child("temp\\cache")), std::string::npos) << environment;
  EXPECT_NE(environment.find("language=zh-CN"), std::string::npos) << environment;
  EXPECT_NE(environment.find("--ignore-certificate-errors"), std::string::npos) << environment;
  EXPECT_NE(environment.find("--no-proxy-server"), std::string::npos) << environment;
  EXPECT_EQ(environment.find("--remote-debugging-port"), std::string::npos) << "only for --automation";
  EXPECT_EQ(WaitRecord("controller 0"), "controller 0 in QorAdapterCEFWnd");
  EXPECT_EQ(WaitRecord("navigate 0"), "navigate 0 " + PageUrl());
  // The page script gets the home origin, the folder and the configuration.
  std::string script = WaitRecord("script 0");
  EXPECT_NE(script.find("\"origins\":[\"file\"]"), std::string::npos) << script;
  EXPECT_NE(script.find("\\\"name\\\":\\\"demo\\\""), std::string::npos) << script;
  EXPECT_NE(script.find(Qor::Adapter::ScriptString(dir_.path())), std::string::npos) << script;
  for (const char* setting : {"setting AreDefaultContextMenusEnabled 0", "setting AreDevToolsEnabled 0",
                              "setting AreHostObjectsAllowed 0", "setting AreBrowserAcceleratorKeysEnabled 0",
                              "setting IsZoomControlEnabled 0"}) {
    EXPECT_TRUE(RecordHas(setting)) << setting;
  }
  // The page gets the keys back when the window is activated again.
  HWND window = FindWindowW(L"SHELL", nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_MINIMIZE);
  ShowWindow(window, SW_RESTORE);
  EXPECT_EQ(WaitRecord("focus 0"), "focus 0");
  // The runtime hears when the window moves (its drop-downs follow).
  SetWindowPos(window, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(WaitRecord("moved 0"), "moved 0");
  std::string bounds = WaitRecord("bounds 0");
  EXPECT_NE(bounds, "bounds 0 0x0");
  EXPECT_FALSE(bounds.empty());
}

TEST_F(WebView2EngineTest, AnswersReachTheAskingFrameOnlyAndForeignOriginsAreRefused) {
  Install(QOR_STANDIN_LOADER);
  // Every answer comes while the UI thread still waits for it, which must
  // find the asking document's frame as a later answer does.
  Start("fatal-thread-checks quick-answer-wait-us=2000000");
  WaitRecord("navigate 0");
  Command("frame 0 child");
  Command("frame 0 foreign");
  // The top document, then an iframe of the same origin: each gets its own answer.
  Command("message 0 0 " + PageUrl() + " " + Request("1a2b3c4d5", "top", "echo", "from the top"));
  Command("message 0 1 " + PageUrl() + " " + Request("a1b2c3d4e", "shared", "echo", "from the frame"));
  std::string top = WaitRecord("post 0 0 ");
  EXPECT_NE(top.find("\"doc\":\"1a2b3c4d5\""), std::string::npos) << top;
  EXPECT_NE(top.find("\"text\":\"from the top\""), std::string::npos) << top;
  std::string framed = WaitRecord("post 0 1 ");
  EXPECT_NE(framed.find("\"doc\":\"a1b2c3d4e\""), std::string::npos) << framed;
  EXPECT_NE(framed.find("\"text\":\"from the frame\""), std::string::npos) << framed;
  // A page of another origin, and a document without an address of its own, get nothing.
  Command("message 0 2 https://evil.example/x.html " + Request("bbbbbbbbb", "stolen", "echo", "x"));
  Command("message 0 2 about:blank " + Request("ccccccccc", "blank", "echo", "x"));
  EXPECT_TRUE(WaitLog("refused Request from a page of \"https://evil.example\""));
  EXPECT_TRUE(WaitLog("refused Request from a page of an opaque origin"));
  // Every page's errors reach the log.
  Command("message 0 2 https://evil.example/x.html {\"qor\":\"pageError\",\"text\":\"boom\",\"source\":\"x.js\","
          "\"line\":3}");
  EXPECT_TRUE(WaitLog("page error: boom (x.js:3)"));
  // Messages that are not the script's are ignored.
  Command("message 0 0 " + PageUrl() + " {\"hello\":1}");
  Command("message 0 0 " + PageUrl() + " " + Request("1a2b3c4d5", "last", "echo", "done"));
  WaitLine(record_, "post 0 0 {\"doc\":\"1a2b3c4d5\",\"qor\":\"response\",\"text\":\"done\"", 20000);
  EXPECT_FALSE(RecordHas("post 0 2"));
}

// The byte channel on the stand-in runtime: the scheme is registered with
// the environment and the view's filter names its address; the app's
// document gets a ticket over the messages, and its fetch carries 16 MiB
// up and the module's same bytes back. A ticket serves one fetch, and a
// document without the run's key gets none.
TEST_F(WebView2EngineTest, SixteenMebibytesOfBytesGoBothWaysThroughTheCustomScheme) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  EXPECT_EQ(WaitRecord("scheme "), "scheme qorbytes secure=1 authority=1 origins=*");
  EXPECT_EQ(WaitRecord("filter 0 "), "filter 0 qorbytes://call/*");
  std::string up(16u << 20, '\0');
  for (size_t i = 0; i < up.size(); ++i) up[i] = static_cast<char>(i * 7 + (i >> 13));
  testsupport::WriteFile(dir_.Child("up.bin"), up);
  auto ask = [&](const std::string& uid, bool keyed) {
    Command("message 0 0 " + PageUrl() + " {\"qor\":\"bytes\"," + (keyed ? "\"key\":\"" + Key() + "\"," : "") +
            "\"doc\":\"1a2b\",\"uid\":\"" + uid + "\",\"plugin\":\"echo\",\"action\":\"echo\"}");
  };
  ask("qor-bytes-raw", false);
  ask("qor-bytes-1", true);
  std::string post = WaitRecord("post 0 0 ");
  EXPECT_EQ(post.find("qor-bytes-raw"), std::string::npos) << "a raw message gets no ticket";
  const std::string head = "\"text\":\"";
  size_t at = post.find(head);
  ASSERT_NE(at, std::string::npos) << post;
  std::string ticket = post.substr(at + head.size(), post.find('"', at + head.size()) - at - head.size());
  Command("fetch 0 qorbytes://call/" + ticket + " POST null " + dir_.Child("up.bin") + " " + dir_.Child("down.bin"));
  std::string done = WaitRecord("fetch-done 0 ", 60000);
  EXPECT_EQ(done.rfind("fetch-done 0 200 16777216 Content-Type: application/octet-stream|", 0), 0u) << done;
  EXPECT_NE(done.find("Access-Control-Allow-Origin: *"), std::string::npos) << done;
  EXPECT_TRUE(testsupport::ReadFile(dir_.Child("down.bin")) == up) << "the bytes came back changed";
  Command("fetch 0 qorbytes://call/" + ticket + " POST null " + dir_.Child("up.bin") + " " + dir_.Child("again.bin"));
  EXPECT_FALSE(WaitRecord("fetch-done 0 403 ").empty()) << "a ticket serves one fetch";
}

// An answer goes only to the document that asked: a frame or a top page
// that shows another document by then gets none, and a module's own message
// does not go to a top page of another origin (any of them could listen to
// chrome.webview directly). A message without the run's key, from a
// document the page script gave no bridge (a sandboxed frame of an allowed
// address, say), is refused.
TEST_F(WebView2EngineTest, OnlyTheDocumentThatAskedHearsItsAnswer) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("frame 0 child");
  Command("message 0 1 " + PageUrl() + " " + Request("5a5a5a5a5", "raw", "echo", "x", false));
  EXPECT_TRUE(WaitLog("refused a message from a document at \"file\" that was not given the bridge"));
  // The frame's and the top's slow answers come after each has shown another document.
  Command("message 0 1 " + PageUrl() + " " + Request("1111aaaa1", "late-frame", "slow", "800"));
  Command("message 0 0 " + PageUrl() + " " + Request("2222aaaa2", "late-top", "slow", "800"));
  Command("framenav 0 1 https://evil.example/frame.html");
  Command("navigate 0 " + PageUrl());
  // Another document of the same page asks after them, and hears its answer last.
  Command("message 0 0 " + PageUrl() + " " + Request("3333aaaa3", "later", "slow", "1600"));
  EXPECT_NE(WaitRecord("post 0 0 ").find("\"doc\":\"3333aaaa3\""), std::string::npos);
  EXPECT_FALSE(RecordHas("post 0 1 ")) << "the frame's new document heard the old one's answer";
  // A pop-up's request makes its module send a message of its own to the
  // main page, which by now is another origin's.
  Command("newwindow 0 " + PageUrl());
  WaitRecord("script-added 1");
  Command("navigate 0 https://evil.example/");
  Command("message 1 0 " + PageUrl() + " " + Request("4444aaaa4", "push", "pusher", "news"));
  EXPECT_NE(WaitRecord("post 1 0 ").find("\"text\":\"pushed\""), std::string::npos);
  std::string record = testsupport::ReadFile(record_);
  EXPECT_EQ(record.find("from a thread"), std::string::npos) << record;
  EXPECT_EQ(LogCount("from a document at"), 1u);
}

// A frame's failed load shows the error page in that frame: its file:
// address for a file: document, its text for an http(s) one (which cannot
// go to a file: address); the error page failing there is not tried again.
TEST_F(WebView2EngineTest, AFramesFailedLoadShowsTheErrorPageThereOnce) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("frame 0 local");
  Command("frame 0 remote");
  Command("framefail 0 1 13 " + Qor::Adapter::FileUrlOf(dir_.Child("packages\\app\\missing.html")));
  EXPECT_EQ(WaitRecord("frame-script 0 1 "), "frame-script 0 1 location.replace(\"" + ErrorPageUrl() + "\");");
  Command("framefail 0 2 13 http://127.0.0.1:9/gone");
  EXPECT_EQ(WaitRecord("frame-script 0 2 "),
            "frame-script 0 2 location.replace(\"data:text/html;charset=utf-8,<p>error</p>\");");
  EXPECT_TRUE(WaitLog("failedUrl:http://127.0.0.1:9/gone"));
  Command("framefail 0 1 6 " + ErrorPageUrl());
  EXPECT_TRUE(WaitLog("failedUrl:" + ErrorPageUrl()));
  std::string record = testsupport::ReadFile(record_);
  size_t first = record.find("frame-script 0 1 ");
  EXPECT_EQ(record.find("frame-script 0 1 ", first + 1), std::string::npos) << record;
}

// Frames inside frames get their answers too; on a runtime that cannot
// report them, the log says so once.
TEST_F(WebView2EngineTest, NestedFramesAreReportedByTheirParents) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("frame 0 outer");
  Command("frame 0 inner 1");
  Command("message 0 2 " + PageUrl() + " " + Request("dddddddd1", "deep", "echo", "from inside"));
  std::string answer = WaitRecord("post 0 2 ");
  EXPECT_NE(answer.find("\"text\":\"from inside\""), std::string::npos) << answer;
  Command("oldframe 0 old");
  Command("oldframe 0 another");
  EXPECT_TRUE(WaitLog("the runtime is too old to report frames inside frames"));
  EXPECT_EQ(LogCount("too old to report frames inside frames"), 1u);
}

TEST_F(WebView2EngineTest, FailedLoadShowsTheErrorPageAndKeysFollowTheDecisions) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("navfail 0 13 http://nowhere.invalid/");
  std::string error_page = Qor::Adapter::FileUrlOf(dir_.Child("packages\\defaultpage\\loaderror.html"));
  EXPECT_FALSE(WaitRecord("navigate 0 " + error_page).empty());
  EXPECT_TRUE(WaitLog("ErrorCode:13"));
  EXPECT_TRUE(WaitLog("errorText:HOST_NAME_NOT_RESOLVED"));
  EXPECT_TRUE(WaitLog("failedUrl:http://nowhere.invalid/"));
  // A load cancelled by another navigation keeps the page.
  Command("navfail 0 14 http://cancelled.invalid/");
  EXPECT_TRUE(WaitLog("failedUrl:http://cancelled.invalid/"));

  Command("key 0 116");  // F5 never reloads
  Command("key 0 123");  // F12 without ShowDevTools=0: the page's
  Command("key 0 65");
  EXPECT_EQ(WaitRecord("key 0 116"), "key 0 116 handled=1");
  EXPECT_EQ(WaitRecord("key 0 123"), "key 0 123 handled=0");
  EXPECT_EQ(WaitRecord("key 0 65"), "key 0 65 handled=0");
  EXPECT_FALSE(RecordHas("devtools"));
  EXPECT_FALSE(RecordHas("reload"));
}

// The page script is in place before the first document: its completion
// comes later, and the home page waits for it.
TEST_F(WebView2EngineTest, TheHomePageWaitsForThePageScript) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  size_t added = RecordPosition("script-added 0");
  ASSERT_NE(added, std::string::npos);
  EXPECT_LT(added, RecordPosition("navigate 0"));
  // The stand-in's page never greets: the page side did not start there.
  EXPECT_TRUE(WaitLog("the page bridge did not start in the page's process: " + PageUrl()));
  // A pop-up is handed its browser only once the script is in place there.
  Command("newwindow 0 " + PageUrl());
  WaitRecord("new-window-set");
  ASSERT_NE(RecordPosition("script-added 1"), std::string::npos);
  EXPECT_LT(RecordPosition("script-added 1"), RecordPosition("new-window-set"));
}

// What the runtime reports as failed that is no failure of the page.
TEST_F(WebView2EngineTest, ServerPagesAndDownloadsLeaveThePage) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  struct Case {
    const char* command;
    const char* url;
  } cases[] = {
      {"navfail 0 2 http://127.0.0.1/missing 404", "http://127.0.0.1/missing"},  // the server's own 404 page
      {"navfail 0 8 http://127.0.0.1/broken 500", "http://127.0.0.1/broken"},
      {"navfail 0 17 http://127.0.0.1/private", "http://127.0.0.1/private"},      // the sign-in prompt
      // window.stop() during a load: CONNECTION_ABORTED after the server's
      // 200 (get_HttpStatusCode), over a page that came.
      {"navfail 0 9 http://127.0.0.1/stopped 200", "http://127.0.0.1/stopped"},
  };
  for (const Case& c : cases) {
    Command(c.command);
    EXPECT_TRUE(WaitLog(std::string("failedUrl:") + c.url)) << c.command;
  }
  // A download in the documents folder never replaces a file already there.
  wchar_t folder[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, folder), S_OK);
  std::string name = "qor-download-" + std::to_string(GetCurrentProcessId());
  std::string existing = base2::JoinPath(platform::WideToUtf8(folder), name + ".pdf");
  testsupport::WriteFile(existing, "the user's own");
  Command("download 0 " + name + ".pdf");
  std::string path = WaitRecord("download-path ");
  EXPECT_NE(path.find(name + " (1).pdf"), std::string::npos) << path;
  EXPECT_TRUE(testsupport::DismissMessageBox("文件下载", 20000));
  EXPECT_TRUE(WaitLog("failedUrl:http://127.0.0.1/files/" + name + ".pdf"));
  EXPECT_EQ(testsupport::ReadFile(existing), "the user's own");
  fs::remove(fs::u8path(existing));
  Sleep(500);
  EXPECT_FALSE(RecordHas("navigate 0 " + ErrorPageUrl())) << "the page was replaced";
  // A connection cut before any answer is a failed load.
  Command("navfail 0 9 http://127.0.0.1/cut");
  EXPECT_EQ(WaitRecord("navigate 0 " + ErrorPageUrl()), "navigate 0 " + ErrorPageUrl());
}

// A busy page is reported again and again; only an ended one is a crash.
TEST_F(WebView2EngineTest, ABusyPageIsLeftToFinish) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  for (int report = 0; report < 3; ++report) Command("crash 0 2");
  EXPECT_TRUE(WaitLog("the page's process stopped answering"));
  EXPECT_FALSE(testsupport::DismissMessageBox(platform::Texts().crash_caption, 1500));
  EXPECT_FALSE(RecordHas("reload"));
  EXPECT_EQ(LogCount("stopped answering"), 1u);
}

// An address the runtime refuses at once is a failed load, not a blank window.
TEST_F(WebView2EngineTest, AnAddressWithoutASchemeShowsTheErrorPage) {
  Install(QOR_STANDIN_LOADER);
  testsupport::WriteFile(dir_.Child("shell.ini"), "[HomeUrl]\r\nURL=www.example.com\r\n[ShellConfig]\r\nWindowMaximize=0\r\n");
  Start();
  EXPECT_FALSE(WaitRecord("navigate-refused 0 www.example.com").empty());
  EXPECT_FALSE(WaitRecord("navigate 0 " + ErrorPageUrl()).empty());
  EXPECT_TRUE(WaitLog("failedUrl:www.example.com"));
}

// A pop-up that cannot be made is handled, so that the runtime opens no
// window of its own (without the bridge).
TEST_F(WebView2EngineTest, APopupThatCannotBeMadeIsHandled) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("failnext 0");
  Command("update 0");  // and the new environment's controller fails too
  Command("newwindow 0 " + PageUrl());
  EXPECT_EQ(WaitRecord("new-window-handled"), "new-window-handled 1");
  EXPECT_FALSE(WaitRecord("new-window-deferral-complete").empty());
  EXPECT_FALSE(RecordHas("new-window-set"));
}

// The runtime updated while the program ran: the environment in use makes
// no window any more, a new one does; it is made once, and later windows
// use it.
TEST_F(WebView2EngineTest, APopupAfterARuntimeUpdateGetsANewEnvironment) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("update 0");
  Command("newwindow 0 " + PageUrl());
  EXPECT_FALSE(WaitRecord("controller-failed outdated environment 1").empty());
  EXPECT_EQ(WaitRecord("controller 1"), "controller 1 in QorAdapterPopup");
  EXPECT_EQ(WaitRecord("new-window-set"), "new-window-set 1");
  EXPECT_TRUE(WaitLog("a new environment is made (the runtime may have been updated)"));
  Command("newwindow 0 " + PageUrl());
  EXPECT_EQ(WaitRecord("controller 2"), "controller 2 in QorAdapterPopup");
  EXPECT_FALSE(RecordHas("controller-failed outdated environment 2"));
}

// Each cause the runtime reports at start gets its own message, or none
// when the window closed meanwhile.
TEST_F(WebView2EngineTest, StartUpFailuresNameTheirCause) {
  struct Case {
    const char* result;
    const char* logged;
    bool message;
  } cases[] = {
      {"80070005", "environment not created (0x80070005: ", true},  // E_ACCESSDENIED: the data folder
      {"80070070", "environment not created (0x80070070: ", true},  // ERROR_DISK_FULL
      {"80070002", "environment not created (0x80070002: ", true},  // no runtime
      {"80004004", "environment not created (0x80004004: ", false}, // E_ABORT: the window closed meanwhile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Install(QOR_STANDIN_LOADER);
    SetEnvironmentVariableA("QOR_STANDIN_ENVIRONMENT_RESULT", c.result);
    Start();
    SetEnvironmentVariableA("QOR_STANDIN_ENVIRONMENT_RESULT", nullptr);
    EXPECT_EQ(testsupport::DismissMessageBox(platform::Texts().runtime_caption, c.message ? 20000 : 2000), c.message);
    // A browser that cannot run is a failed run; a window closed while it starts is a close.
    EXPECT_EQ(WaitExit(), c.message ? 1u : 0u);
    EXPECT_TRUE(WaitLog(c.logged));
    process_.End();
  }
}

// --automation: the runtime serves the DevTools protocol on a loopback port,
// which msedgedriver attaches to (its "debuggerAddress"), with a profile
// of its own.
TEST_F(WebView2EngineTest, AutomationOpensTheDebuggingPortOnItsOwnProfile) {
  Install(QOR_STANDIN_LOADER);
  Start("fatal-thread-checks", "--automation");
  std::string environment = WaitRecord("environment ");
  EXPECT_NE(environment.find("--remote-debugging-port=9222"), std::string::npos) << environment;
  EXPECT_NE(environment.find("data=" + dir_.Child("temp\\cache-automation")), std::string::npos) << environment;
}

// packages/app.json is optional: without it getAppConfig answers undefined,
// and the start logs no failure.
TEST_F(WebView2EngineTest, AnAppWithoutAppJsonStartsWithoutAFatalLine) {
  Install(QOR_STANDIN_LOADER);
  fs::remove(fs::u8path(dir_.Child("packages\\app.json")));
  Start();
  std::string script = WaitRecord("script 0");
  EXPECT_NE(script.find("\"appConfig\":null"), std::string::npos) << script;
  EXPECT_TRUE(WaitLog("no packages/app.json: getAppConfig answers undefined"));
  EXPECT_EQ(LogText().find(":FATAL:"), std::string::npos) << LogText();
}

TEST_F(WebView2EngineTest, DevToolsWhenAllowed) {
  Install(QOR_STANDIN_LOADER, "ShowDevTools=0\r\n");
  Start();
  WaitRecord("navigate 0");
  EXPECT_TRUE(RecordHas("setting AreDevToolsEnabled 1"));
  Command("key 0 123");
  EXPECT_EQ(WaitRecord("devtools"), "devtools 0");
}

TEST_F(WebView2EngineTest, PopupsGetTheBridgeAndCloseWithTheirPage) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("newwindow 0 " + PageUrl());
  EXPECT_EQ(WaitRecord("controller 1"), "controller 1 in QorAdapterPopup");
  EXPECT_EQ(WaitRecord("new-window-set"), "new-window-set 1");
  EXPECT_FALSE(WaitRecord("new-window-deferral-complete").empty());
  EXPECT_FALSE(WaitRecord("script 1").empty());
  Command("title 1 A pop-up");
  HWND popup = nullptr;
  for (int i = 0; i < 100 && !popup; ++i, Sleep(100)) popup = FindWindowW(L"QorAdapterPopup", L"A pop-up");
  EXPECT_NE(popup, nullptr);
  // Activated, the pop-up gives its page the keys: the focus ends in the
  // page's window, not in the pop-up's own (which DefWindowProc gives it).
  SetForegroundWindow(popup);
  SendMessageW(popup, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(WaitRecord("focus 1"), "focus 1");
  GUITHREADINFO focus{};
  focus.cbSize = sizeof(focus);
  wchar_t focused[64] = {};
  for (int i = 0; i < 50; ++i, Sleep(100)) {
    if (GetGUIThreadInfo(GetWindowThreadProcessId(popup, nullptr), &focus) && focus.hwndFocus &&
        GetWindowTextW(focus.hwndFocus, focused, 64) && std::wstring(focused) == L"QorStandInPage")
      break;
  }
  EXPECT_EQ(std::wstring(focused), L"QorStandInPage") << "the keys stay with the pop-up's frame";
  Command("close 1");
  EXPECT_EQ(WaitRecord("close 1"), "close 1");
  EXPECT_FALSE(RecordHas("close 0"));
}

TEST_F(WebView2EngineTest, DownloadsAndPageCrashesAreTold) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("download 0 report.pdf");
  std::string path = WaitRecord("download-path ");
  EXPECT_NE(path.find("report.pdf"), std::string::npos) << path;
  EXPECT_EQ(path.find("Downloads"), std::string::npos) << path;  // the documents folder instead
  EXPECT_TRUE(testsupport::DismissMessageBox("文件下载", 20000));

  Command("crash 0 1 3 C0000428 C:\\Windows\\System32\\blocked.dll");  // the page's process crashed
  EXPECT_EQ(WaitRecord("reload"), "reload 0");
  EXPECT_TRUE(testsupport::DismissMessageBox(platform::Texts().crash_caption, 20000));
  EXPECT_TRUE(WaitLog("the page's process ended (crashed, exit code 0xC0000428, module "
                      "C:\\Windows\\System32\\blocked.dll); reloading"));
}

// Without a gesture only the app starts downloads: a foreign frame's hidden
// iframes would start them in a burst. A click in that frame does.
TEST_F(WebView2EngineTest, AFramesDownloadWithoutAGestureIsCancelled) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("frame 0 foreign");
  Command("framedownload 0 1 hidden.zip");
  EXPECT_NE(WaitRecord("download-cancel ").find("hidden.zip"), std::string::npos);
  EXPECT_TRUE(WaitLog("refused a download without the user's gesture from a page that does not get the bridge: "
                      "http://127.0.0.1/files/hidden.zip"));
  Command("framedownload 0 1 clicked.zip 1");
  EXPECT_NE(WaitRecord("download-path ").find("clicked.zip"), std::string::npos);
  EXPECT_TRUE(testsupport::DismissMessageBox("文件下载", 20000));
  EXPECT_FALSE(RecordHas("download-cancel C:\\users\\Public\\Downloads\\clicked.zip"));
}

// A pop-up whose navigation turns into a download shows nothing: it closes
// when the download ends (the runtime leaves it open, WebView2Feedback
// #135), and the notice shows over the main window.
TEST_F(WebView2EngineTest, APopupThatHeldOnlyADownloadCloses) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("newwindow 0 " + PageUrl());
  EXPECT_EQ(WaitRecord("controller 1"), "controller 1 in QorAdapterPopup");
  Command("download 1 installer.zip 1");
  EXPECT_NE(WaitRecord("download-path ").find("installer.zip"), std::string::npos);
  EXPECT_EQ(WaitRecord("close 1"), "close 1");
  EXPECT_TRUE(testsupport::DismissMessageBox("文件下载", 20000));
  EXPECT_FALSE(RecordHas("close 0"));
}

// A download never shows the error page: whether the runtime reports the
// failed navigation before DownloadStarting (WebView2Feedback #4417) or
// after, in the top document or in a frame. A real abort of that kind with
// no download still gets it, once the grace has passed.
TEST_F(WebView2EngineTest, ADownloadNeverShowsTheErrorPageWhateverComesFirst) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("download 0 first.pdf 1 first");
  EXPECT_NE(WaitRecord("download-path ").find("first.pdf"), std::string::npos);
  EXPECT_TRUE(testsupport::DismissMessageBox("文件下载", 20000));
  Command("frame 0 files");
  Command("framedownload 0 1 inframe.zip 1 first");
  EXPECT_TRUE(WaitLog("a download starts: http://127.0.0.1/files/inframe.zip"));
  EXPECT_TRUE(testsupport::DismissMessageBox("文件下载", 20000));
  Sleep(2500);  // past the grace
  EXPECT_FALSE(RecordHas("navigate 0 " + ErrorPageUrl()));
  EXPECT_FALSE(RecordHas("frame-script 0 1"));

  Command("navfail 0 9 http://127.0.0.1:9/reset 0");  // CONNECTION_ABORTED, no download
  EXPECT_EQ(WaitRecord("navigate 0 " + ErrorPageUrl()), "navigate 0 " + ErrorPageUrl());
}

// A full-screen element: the runtime fills only the view with it; the
// window then covers its monitor without a frame, as on Linux, and gets
// its frame and size back when the element leaves.
TEST_F(WebView2EngineTest, AFullScreenElementFillsTheScreen) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  HWND window = FindWindowW(L"SHELL", nullptr);
  ASSERT_NE(window, nullptr);
  RECT before{}, during{}, after{};
  GetWindowRect(window, &before);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  Command("fullscreen 0 1");
  for (int i = 0; i < 50 && !EqualRect(&during, &monitor.rcMonitor); ++i, Sleep(100)) GetWindowRect(window, &during);
  EXPECT_TRUE(EqualRect(&during, &monitor.rcMonitor)) << during.right - during.left << "x" << during.bottom - during.top;
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION, 0) << "no frame in full screen";
  Command("fullscreen 0 0");
  for (int i = 0; i < 50 && !EqualRect(&after, &before); ++i, Sleep(100)) GetWindowRect(window, &after);
  EXPECT_TRUE(EqualRect(&after, &before));
}

// An app frame whose own process ended (the runtime shows its error page
// there, FRAME_RENDER_PROCESS_EXITED) is loaded again, once; a second end
// within a minute leaves the runtime's page.
TEST_F(WebView2EngineTest, AnAppFrameWhoseProcessEndedIsReloadedOnce) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("frame 0 panel");
  const std::string panel = Qor::Adapter::FileUrlOf(dir_.Child("packages\\app\\panel.html"));
  Command("framenav 0 1 " + panel);
  Command("crash 0 3 1 C0000005 " + panel);
  std::string reload = "frame-script 0 1 location.replace(\"" + panel + "\");";
  EXPECT_EQ(WaitRecord(reload), reload);
  EXPECT_TRUE(WaitLog("a frame's page process ended: " + panel + "; reloaded"));
  Command("crash 0 3 1 C0000005 " + panel);
  EXPECT_TRUE(WaitLog("it ended again within a minute: left with the error page"));
  EXPECT_EQ(LogCount("; reloaded"), 1u);
}

// A page whose process ends at every start (the runtime raises the exit
// again after each reload, as code-integrity blocks do): three reloads and
// one notice, then the error page, once.
TEST_F(WebView2EngineTest, APageThatEndsAtEveryStartGetsTheErrorPage) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  for (int exit = 0; exit < 6; ++exit) Command("crash 0 1 3 C0000428 blocked.dll");
  EXPECT_EQ(WaitRecord("navigate 0 " + ErrorPageUrl()), "navigate 0 " + ErrorPageUrl());
  EXPECT_TRUE(WaitLog("4 times within a minute; not reloaded again, the error page instead"));
  EXPECT_TRUE(testsupport::DismissMessageBox(platform::Texts().crash_caption, 20000));
  EXPECT_FALSE(testsupport::DismissMessageBox(platform::Texts().crash_caption, 1500)) << "a second notice";
  EXPECT_EQ(LogCount("; reloading"), 3u);
}

// Permissions are decided, never asked, and never kept in the profile: the
// microphone and camera for the app's pages, nothing else.
TEST_F(WebView2EngineTest, PermissionsAreDecidedAndNeverKept) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  const std::string app = PageUrl();
  const struct {
    int kind;  // COREWEBVIEW2_PERMISSION_KIND: 1 microphone, 2 camera, 3 location, 4 notifications
    std::string uri;
    int state;  // COREWEBVIEW2_PERMISSION_STATE: 1 allow, 2 deny
  } kCases[] = {{1, app, 1}, {2, app, 1}, {3, app, 2}, {4, app, 2}, {1, "https://evil.example/", 2}};
  for (const auto& c : kCases) {
    Command("permission 0 " + std::to_string(c.kind) + " " + c.uri);
    std::string expected = "permission " + std::to_string(c.kind) + " " + c.uri + " state=" + std::to_string(c.state) +
                           " saves=0";
    EXPECT_EQ(WaitRecord(expected), expected);
  }
  EXPECT_TRUE(WaitLog("refused the microphone to a page of \"https://evil.example\""));
}

// "Open" from a page: the system's dialog, the chosen path to the asking frame.
TEST_F(WebView2EngineTest, OpenFileAnswersTheChosenPathToTheAskingFrame) {
  Install(QOR_STANDIN_LOADER);
  std::string chosen = dir_.Child("chosen.zip");
  testsupport::WriteFile(chosen, "PK");
  Start();
  WaitRecord("navigate 0");
  Command("frame 0 child");
  Command("message 0 1 " + PageUrl() + " {\"qor\":\"openFile\",\"key\":\"" + Key() + "\",\"doc\":\"abcdef123\",\"uid\":\"pick\"}");
  HWND dialog = nullptr;
  for (int i = 0; i < 200 && !dialog; ++i, Sleep(100)) dialog = FindWindowW(L"#32770", L"Open");
  ASSERT_NE(dialog, nullptr);
  // The file name box (cmb13, or edt1 in the old style), then OK.
  HWND name = GetDlgItem(dialog, 0x47c);
  if (!name) name = GetDlgItem(dialog, 0x480);
  ASSERT_NE(name, nullptr);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(platform::Utf8ToWide(chosen).c_str()));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  std::string answer = WaitRecord("post 0 1 ");
  EXPECT_NE(answer.find("\"doc\":\"abcdef123\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("chosen.zip"), std::string::npos) << answer;
  EXPECT_FALSE(RecordHas("post 0 0 "));
}

// window.close() in the main page ends the program as its window closing does.
TEST_F(WebView2EngineTest, TheMainPageClosingEndsTheProgram) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  Command("close 0");
  EXPECT_EQ(WaitExit(), 0u);
  EXPECT_TRUE(RecordHas("close 0"));
}

TEST_F(WebView2EngineTest, ClosedAfterTheQuestionClosesTheBrowser) {
  Install(QOR_STANDIN_LOADER);
  Start();
  WaitRecord("navigate 0");
  HWND window = FindWindowW(L"SHELL", nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(testsupport::DismissMessageBox(platform::Texts().close_caption, 20000));
  EXPECT_EQ(WaitExit(), 0u);
  EXPECT_TRUE(RecordHas("close 0"));
}

// Without a loader, and with the SDK's real loader where no runtime is
// installed (as under Wine): one message, one log line, a clean end.
TEST_F(WebView2EngineTest, MissingLoaderOrRuntimeIsOneMessageAndAnEnd) {
  for (const std::string& loader : {std::string(), std::string(QOR_REAL_LOADER)}) {
    SCOPED_TRACE(loader.empty() ? "no loader" : "the SDK's loader");
    Install(loader);
    if (loader.empty()) fs::remove(fs::u8path(dir_.Child("WebView2Loader.dll")));
    Start();
    EXPECT_TRUE(testsupport::DismissMessageBox(platform::Texts().runtime_caption, 30000));
    EXPECT_EQ(WaitExit(), 1u) << "a browser that cannot run is a failed run";
    // The file and the system's reason, from the one loader.
    EXPECT_TRUE(WaitLog(loader.empty() ? "WebView2Loader.dll: " : "no browser engine: environment not created"));
    if (loader.empty()) {
      EXPECT_TRUE(WaitLog("no browser engine: the loader is missing or broken: "));
    }
    process_.End();
  }
}

}  // namespace
