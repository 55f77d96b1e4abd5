// The real program under Xvfb with a window manager, driven as a user would:
// key presses through the X server, windows found and measured with xdotool
// and xprop.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <set>

#include "base2/file_path.h"
#include "e2e/shell_program_posix.h"
#include "support/page_server_posix.h"

namespace e2e {
namespace {

struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
  bool operator==(const Geometry& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

Geometry Screen() {
  Geometry screen{0, 0, 0, 0};
  std::sscanf(Shell("xdotool getdisplaygeometry").c_str(), "%d %d", &screen.width, &screen.height);
  return screen;
}

Geometry GeometryOf(const std::string& window) {
  Geometry geometry;
  std::string text = Shell("xdotool getwindowgeometry --shell " + window);
  std::sscanf(text.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &geometry.x, &geometry.y, &geometry.width,
              &geometry.height);
  return geometry;
}

const std::string kRoundTrip = "【vistel::PlnOnProcessMessage】destroy.";

class ShellEndToEndTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Alt+F4, minimising and decorations need a window manager. Xvfb resets
    // when its last client leaves, and refuses a program that connects during
    // the reset: one that ends at once is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      posix_spawnp(&window_manager_, "openbox", nullptr, nullptr,
                   std::array<char*, 2>{const_cast<char*>("openbox"), nullptr}.data(), environ);
      // It names itself on the root window; a name left there by one that
      // has ended is not this one's.
      std::string announcement = "_OPENBOX_PID(CARDINAL) = " + std::to_string(window_manager_);
      bool ended = false;
      WaitUntil([&] {
        ended = waitpid(window_manager_, nullptr, WNOHANG) == window_manager_;
        return ended || Shell("xprop -root _OPENBOX_PID") == announcement;
      }, 10000);
      if (!ended) break;
    }
    // The first key the tests send moves the server's keyboard to the test
    // device, and the window manager takes its key bindings anew; a key
    // arriving meanwhile (the first Alt+F4) would pass it by. A harmless key
    // makes that move now, long before a test's program has a window.
    Shell("xdotool key shift");
  }
  static void TearDownTestSuite() {
    kill(window_manager_, SIGTERM);
    waitpid(window_manager_, nullptr, 0);
  }

  static void Key(const std::string& window, const std::string& keys) {
    Shell("xdotool windowactivate --sync " + window + " key --clearmodifiers " + keys);
  }
  // Alt+F4 on `window`; the close question's window, or empty. When no
  // question comes, the key press may have been lost on its way through the
  // window manager: it is pressed once more, and the test's output says so.
  static std::string AskToClose(const std::string& window) {
    Key(window, "alt+F4");
    std::string question = FindByName("^提示$", 5000);
    if (!question.empty()) return question;
    std::fprintf(stderr, "no question 5 s after Alt+F4 on %s (active window: %s, window manager running: %s); again\n",
                 window.c_str(), Shell("xdotool getactivewindow").c_str(),
                 waitpid(window_manager_, nullptr, WNOHANG) == 0 ? "yes" : "no");
    Key(window, "alt+F4");
    return FindByName("^提示$");
  }
  static std::string FindByName(const std::string& name, int timeout_ms = 10000) {
    std::string window;
    WaitUntil([&] {
      window = Shell("xdotool search --onlyvisible --name '" + name + "' | head -1");
      return !window.empty();
    }, timeout_ms);
    return window;
  }

  static pid_t window_manager_;
};

pid_t ShellEndToEndTest::window_manager_ = 0;

TEST_F(ShellEndToEndTest, StartsRoundTripsAndClosesAfterTheQuestion) {
  ShellProgram program("");
  pid_t pid = program.Start();
  std::string window = program.MainWindow(pid);
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(Shell("xdotool getwindowname " + window), "E2E Shell");
  EXPECT_TRUE(WaitUntil([&] { return program.LogContains(kRoundTrip); })) << program.Log();

  std::string question = AskToClose(window);
  ASSERT_FALSE(question.empty());
  Key(question, "Escape");  // Cancel
  EXPECT_TRUE(WaitUntil([&] { return FindByName("^提示$", 0).empty(); }, 10000)) << "the question stayed";
  EXPECT_EQ(program.WaitExit(pid, 500), -1) << "Cancel ended the program";

  question = AskToClose(window);
  ASSERT_FALSE(question.empty());
  Key(question, "Return");  // OK
  EXPECT_EQ(program.WaitExit(pid), 0);
  EXPECT_TRUE(program.LogContains("==========shell.log ending===================")) << program.Log();
  // Which program wrote the log.
  EXPECT_TRUE(program.LogContains(std::string("【shell::StartLog】Qor Shell ") + QOR_SHELL_VERSION)) << program.Log();
  // Asked for its version, the program says it and starts nothing.
  EXPECT_EQ(Shell(program.Child("shell") + " --version"), std::string("Qor Shell ") + QOR_SHELL_VERSION);
}

// Ended from outside, the program ends as a close ends it: the log's end,
// no options block left in /dev/shm, exit code 0.
TEST_F(ShellEndToEndTest, EndSignalsEndTheProgramAsACloseDoes) {
  auto shared_blocks = [] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("/dev/shm")) names.insert(entry.path().filename().string());
    return names;
  };
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    std::set<std::string> before = shared_blocks();
    ShellProgram program("");
    pid_t pid = program.Start();
    ASSERT_FALSE(program.MainWindow(pid).empty());
    ASSERT_TRUE(WaitUntil([&] { return program.LogContains(kRoundTrip); })) << program.Log();
    kill(pid, number);
    EXPECT_EQ(program.WaitExit(pid), 0) << strsignal(number);
    EXPECT_TRUE(program.LogContains(std::string("ended by ") + strsignal(number))) << program.Log();
    EXPECT_TRUE(program.LogContains("==========shell.log ending===================")) << program.Log();
    EXPECT_EQ(shared_blocks(), before) << strsignal(number);
  }
}

// A page whose process ends at every start: reloaded three times within the
// minute with one crash notice, then the error page, once.
TEST_F(ShellEndToEndTest, APageWhoseProcessEndsAtEveryStartGetsTheErrorPage) {
  ShellProgram program("");
  pid_t pid = program.Start();
  ASSERT_FALSE(program.MainWindow(pid).empty());
  auto web_processes = [pid] {
    return Shell("pgrep -P " + std::to_string(pid) + " -f WebKitWebProcess | tr '\\n' ' '");
  };
  // Each process is ended once its page has run (its round trip is in the
  // log): WebKitGTK itself aborts the program when a page process dies
  // before it has told its id through the sandbox (readPIDFromPeer).
  auto round_trips = [&] {
    std::string log = program.Log();
    size_t count = 0;
    for (size_t at = log.find(kRoundTrip); at != std::string::npos; at = log.find(kRoundTrip, at + 1)) ++count;
    return count;
  };
  std::string last;
  for (size_t end = 0; end < 4; ++end) {
    std::string now;
    ASSERT_TRUE(WaitUntil([&] { return round_trips() > end && !(now = web_processes()).empty() && now != last; },
                          20000))
        << "no page ran again after " << end << " ends";
    last = now;
    Shell("kill -9 " + now);
  }
  EXPECT_TRUE(WaitUntil([&] { return program.LogContains("4 times within a minute; not reloaded again, the error page instead"); }))
      << program.Log();
  size_t reloads = 0;
  std::string log = program.Log();
  for (size_t at = log.find("; reloading "); at != std::string::npos; at = log.find("; reloading ", at + 1)) ++reloads;
  EXPECT_EQ(reloads, 3u) << log;
  EXPECT_EQ(Shell("xdotool search --onlyvisible --name '^故障提示$' | wc -l"), "1") << "one notice for the series";
}

TEST_F(ShellEndToEndTest, AMissingOrBrokenPageBridgeIsAnErrorLine) {
  ShellProgram missing("");
  fs::remove_all(fs::u8path(missing.Child("webkit-extensions")));
  pid_t pid = missing.Start();
  ASSERT_FALSE(missing.MainWindow(pid).empty());
  EXPECT_TRUE(WaitUntil([&] { return missing.LogContains("the page bridge did not start in the page's process"); }))
      << missing.Log();
  EXPECT_TRUE(missing.LogContains(":ERROR:") && missing.LogContains("the page bridge is missing")) << missing.Log();

  ShellProgram broken("");
  testsupport::WriteFile(broken.Child("webkit-extensions/libqor_web_extension.so"), "not a library");
  pid = broken.Start();
  ASSERT_FALSE(broken.MainWindow(pid).empty());
  EXPECT_TRUE(WaitUntil([&] { return broken.LogContains("the page bridge did not start in the page's process"); }))
      << broken.Log();
}

TEST_F(ShellEndToEndTest, BridgeOriginsDecidesWhichPagesGetTheBridge) {
  ShellProgram listed("BridgeOrigins=file\r\n");
  ShellProgram unlisted("BridgeOrigins=https://app.example.com http://127.0.0.1:8080\r\n");
  pid_t with = listed.Start();
  pid_t without = unlisted.Start();
  ASSERT_FALSE(listed.MainWindow(with).empty());
  ASSERT_FALSE(unlisted.MainWindow(without).empty());
  EXPECT_TRUE(WaitUntil([&] { return listed.LogContains(kRoundTrip); })) << listed.Log();
  // The local page of the second program has no cef at all, which its page's
  // process says when the document is made: no request can follow.
  EXPECT_TRUE(WaitUntil([&] { return unlisted.LogContains("no bridge for a page of \"file\""); })) << unlisted.Log();
  EXPECT_FALSE(unlisted.LogContains("【vistel::PlnOnProcessMessage】")) << unlisted.Log();
}

TEST_F(ShellEndToEndTest, CopiesStartedAtTheSameInstantLeaveExactlyOne) {
  ShellProgram program("MultiApp=1\r\nClearTemp=1\r\n");
  for (int round = 0; round < 2; ++round) {
    std::vector<pid_t> copies;
    for (int i = 0; i < 4; ++i) copies.push_back(program.Start());
    int ended = 0, running = 0;
    for (pid_t pid : copies) {
      int code = program.WaitExit(pid, 6000);
      if (code == 1) ++ended;
      if (code == -1) ++running;
    }
    EXPECT_EQ(running, 1) << "round " << round;
    EXPECT_EQ(ended, 3) << "round " << round;
    for (pid_t pid : copies) kill(pid, SIGKILL);
    for (pid_t pid : copies) program.WaitExit(pid, 5000);
  }
}

TEST_F(ShellEndToEndTest, AModuleThatNeverReturnsDoesNotKeepTheProgramFromEnding) {
  ShellProgram program("");
  fs::copy_file(fs::u8path(std::string(QOR_TEST_PLUGIN_DIR) + "/hang.pln"), fs::u8path(program.Child("plugins/hang.pln")));
  // More calls than the module may run at once: the warning shows they are stuck inside.
  testsupport::WriteFile(program.Child("packages/e2e/index.html"), R"HTML(<!doctype html><script>
for (let i = 0; i < 40; ++i) cef.message.sendMessage(cef.message.createGuid(), 'hang', 'wait', '{}');
</script>)HTML");
  pid_t pid = program.Start();
  std::string window = program.MainWindow(pid);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitUntil([&] { return program.LogContains("hang.pln has 32"); })) << program.Log();
  std::string question = AskToClose(window);
  ASSERT_FALSE(question.empty());
  Key(question, "Return");
  EXPECT_EQ(program.WaitExit(pid), 0) << program.Log();
}

TEST_F(ShellEndToEndTest, TheFileToolAnswersThroughTheWindow) {
  ShellProgram program("");
  // The answer of "getsize", back in the page, is sent on to "hide" as the
  // name of a file: its log line proves the whole round trip.
  testsupport::WriteFile(program.Child("packages/e2e/index.html"), R"HTML(<!doctype html><script>
const uid = cef.message.createGuid();
const sep = cef.message.getExePath().indexOf('\\') >= 0 ? '\\' : '/';
cef.message.setMessageCallback(uid, function (answer) {
  if (/^[0-9]+$/.test(answer)) cef.message.sendMessage(uid, 'caddo', 'hide', JSON.stringify({res: 'kib-' + answer}));
  return true;
});
cef.message.sendMessage(uid, 'caddo', 'GetSize', JSON.stringify({res: cef.message.getExePath() + sep + 'two-kib.bin'}));
</script>)HTML");
  testsupport::WriteFile(program.Child("two-kib.bin"), std::string(2048, 'x'));
  pid_t pid = program.Start();
  ASSERT_FALSE(program.MainWindow(pid).empty());
  EXPECT_TRUE(WaitUntil([&] { return program.LogContains("[V(1/16)]【caddo::PlnOnProcessMessage】hide.  绝对路径：kib-2"); }))
      << program.Log();
}

// The network settings (no proxy, cookies kept on disk) hold from the home
// page's own load: a proxy named by the environment that refuses every
// connection is not used, and the cookie the page sets is in the store.
TEST_F(ShellEndToEndTest, TheNetworkSettingsHoldFromTheFirstLoad) {
  testsupport::PageServer server(std::map<std::string, std::string>{{"/home.html", R"HTML(<!doctype html><script>
document.cookie = 'kept=yes; max-age=3600';
fetch('/loaded', {method: 'POST', body: 'loaded'});
</script>)HTML"}});
  testsupport::SilentServer refusing;
  refusing.Close();
  ShellProgram program("", server.Url("/home.html"));
  pid_t pid = program.StartWith({"http_proxy=" + refusing.Url(""), "HTTP_PROXY=" + refusing.Url("")});
  ASSERT_FALSE(program.MainWindow(pid).empty());
  EXPECT_TRUE(WaitUntil([&] { return server.Posted() == std::vector<std::string>{"loaded"}; })) << program.Log();
  EXPECT_TRUE(WaitUntil([&] {
    return testsupport::ReadFile(program.Child("temp/cache/cookies.sqlite")).find("kept") != std::string::npos;
  })) << program.Log();
}

TEST_F(ShellEndToEndTest, TheDemoPanelsReachTheirModules) {
  ShellProgram program("");
  testsupport::WriteFile(program.Child("shell.ini"), testsupport::ReadFile(std::string(QOR_PROGRAM_DIR) + "/shell.ini"));
  pid_t pid = program.Start();
  std::string window = program.MainWindow(pid);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitUntil([&] { return program.LogContains("【vistel::PlnOnProcessMessage】getwh."); })) << program.Log();
  // The system panel asks for the drives and the resolution as it loads.
  EXPECT_TRUE(WaitUntil([&] { return program.LogContains("[V(1/15)]【setting::PlnOnProcessMessage】findsetting."); }))
      << program.Log();
  // As a user with the keyboard: the fifteenth stop in the page is the files
  // panel's "getsize", whose file field holds the demo picture's path.
  Key(window, "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return");
  EXPECT_TRUE(WaitUntil([&] { return program.LogContains("[V(1/16)]【caddo::PlnOnProcessMessage】getsize.  文件大小："); }))
      << program.Log();
}

TEST_F(ShellEndToEndTest, TheHeadsetWatchPushesStatesToThePage) {
  // A prepared machine with a bound "USB Audio Device" for the setting tool.
  testsupport::TempDir machine;
  const std::string interface = machine.Child("sys/bus/usb/devices/1-1/1-1:1.0");
  fs::create_directories(fs::u8path(interface + "/driver"));
  testsupport::WriteFile(machine.Child("sys/bus/usb/devices/1-1/product"), "USB Audio Device\n");
  testsupport::WriteFile(interface + "/bInterfaceClass", "01\n");
  ShellProgram program("");
  // "1" from the watch makes the page say hello, "0" makes it say destroy.
  testsupport::WriteFile(program.Child("packages/e2e/index.html"), R"HTML(<!doctype html><script>
const watch = cef.message.createGuid();
const request = cef.message.createGuid();
cef.message.setMessageCallback(watch, function (state) {
  cef.message.sendMessage(request, 'setting', state === '1' ? 'hello' : 'destroy', '{}');
  return true;
});
// Requests run in parallel: the watch starts once "init" has stored the uid.
cef.message.setMessageCallback(request, function (answer) {
  if (answer === 'init ok.') cef.message.sendMessage(request, 'setting', 'globlecheck', JSON.stringify({flag: '1'}));
  return true;
});
cef.message.sendMessage(request, 'setting', 'init', JSON.stringify({recieve_callback_id: watch}));
</script>)HTML");
  pid_t pid = program.StartWith({"QOR_SETTING_SYSTEM_ROOT=" + machine.path()});
  ASSERT_FALSE(program.MainWindow(pid).empty());
  ASSERT_TRUE(WaitUntil([&] { return program.LogContains("【setting::PlnOnProcessMessage】hello."); })) << program.Log();
  fs::remove_all(fs::u8path(interface + "/driver"));
  EXPECT_TRUE(WaitUntil([&] { return program.LogContains("【setting::PlnOnProcessMessage】destroy."); }, 5000))
      << program.Log();
}

TEST_F(ShellEndToEndTest, CloseAppOneIgnoresCloseRequests) {
  ShellProgram program("CloseApp=1\r\n");
  pid_t pid = program.Start();
  std::string window = program.MainWindow(pid);
  ASSERT_FALSE(window.empty());
  Key(window, "alt+F4");
  EXPECT_TRUE(WaitUntil([&] { return program.LogContains("close request ignored (CloseApp=1)"); })) << program.Log();
  EXPECT_TRUE(FindByName("^提示$", 500).empty());
  EXPECT_EQ(program.WaitExit(pid, 200), -1);
}

TEST_F(ShellEndToEndTest, FullScreenZeroCoversTheScreen) {
  ShellProgram program("FullScreen=0\r\nWindowMaximize=1\r\n");
  pid_t pid = program.Start();
  std::string window = program.MainWindow(pid);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitUntil([&] { return GeometryOf(window) == Screen(); }, 10000))
      << Shell("xdotool getwindowgeometry " + window);
}

TEST_F(ShellEndToEndTest, NoBorderZeroIsUndecoratedCentredAndAtLeast300) {
  ShellProgram program("NoBorder=0\r\n");
  pid_t pid = program.Start();
  std::string window = program.MainWindow(pid);
  ASSERT_FALSE(window.empty());
  Geometry screen = Screen();
  Geometry expected{(screen.width - 800) / 2, (screen.height - 600) / 2, 800, 600};
  ASSERT_TRUE(WaitUntil([&] { return GeometryOf(window) == expected; }, 10000))
      << Shell("xdotool getwindowgeometry " + window);
  // _MOTIF_WM_HINTS: flags 2 (decorations), decorations 0.
  EXPECT_NE(Shell("xprop -id " + window + " _MOTIF_WM_HINTS").find("0x2, 0x0, 0x0"), std::string::npos)
      << Shell("xprop -id " + window + " _MOTIF_WM_HINTS");
  EXPECT_NE(Shell("xprop -id " + window + " WM_NORMAL_HINTS").find("minimum size: 300 by 300"), std::string::npos);
  Shell("xdotool windowsize " + window + " 100 100");
  // The request is answered with the smallest size the window allows.
  Geometry shrunk;
  EXPECT_TRUE(WaitUntil([&] { return (shrunk = GeometryOf(window)).width != expected.width; }, 10000));
  EXPECT_GE(shrunk.width, 300);
  EXPECT_GE(shrunk.height, 300);
}

TEST_F(ShellEndToEndTest, SecondStartBringsTheFirstWindowBack) {
  ShellProgram program("");
  pid_t first = program.Start();
  std::string window = program.MainWindow(first);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitUntil([&] { return program.LogContains(kRoundTrip); }));
  Shell("xdotool windowminimize --sync " + window);
  ASSERT_TRUE(WaitUntil([&] { return Shell("xprop -id " + window + " WM_STATE").find("Iconic") != std::string::npos; }));
  pid_t second = program.Start("--shell-app-second=1");
  EXPECT_EQ(program.WaitExit(second), 1);
  EXPECT_TRUE(WaitUntil([&] { return Shell("xprop -id " + window + " WM_STATE").find("Normal") != std::string::npos; },
                        10000));
  EXPECT_EQ(program.WaitExit(first, 200), -1);
}

TEST_F(ShellEndToEndTest, F12OpensTheInspectorOnlyWithShowDevToolsZero) {
  for (const char* value : {"0", "00"}) {
    SCOPED_TRACE(value);
    ShellProgram program(std::string("ShowDevTools=") + value + "\r\n");
    pid_t pid = program.Start();
    std::string window = program.MainWindow(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitUntil([&] { return program.LogContains(kRoundTrip); }));
    Key(window, "F12");
    bool opened = WaitUntil([&] { return program.LogContains("【WebKitEngine::OpenDevTools】developer tools opened"); },
                            5000);
    EXPECT_EQ(opened, std::string(value) == "0");
  }
}

TEST_F(ShellEndToEndTest, PopupKeepsTheProgramRunningUntilClosed) {
  ShellProgram program("");
  pid_t pid = program.Start("--shell-app-popup=1");
  std::string window = program.MainWindow(pid);
  ASSERT_FALSE(window.empty());
  std::string popup = FindByName("^popup$");
  ASSERT_FALSE(popup.empty());
  std::string question = AskToClose(window);
  ASSERT_FALSE(question.empty());
  Key(question, "Return");
  // The main window goes; the program stays for the pop-up.
  EXPECT_TRUE(WaitUntil([&] { return Shell("xdotool search --onlyvisible --name '^E2E Shell$'").empty(); }, 10000));
  EXPECT_EQ(program.WaitExit(pid, 200), -1) << "ended while the pop-up was open";
  Key(popup, "alt+F4");
  EXPECT_EQ(program.WaitExit(pid), 0);
}

// Language: "en", and "auto" under an English locale, give the program's
// own texts in English; "auto" under a Chinese locale, and a value it does
// not know (with a warning), the design's.
TEST_F(ShellEndToEndTest, TheProgramsTextsFollowLanguage) {
  struct Case {
    const char* setting;
    const char* locale;
    const char* caption;
  } cases[] = {
      {"Language=en\r\n", "LC_ALL=zh_CN.UTF-8", "^Close$"},
      {"Language=auto\r\n", "LC_ALL=C.UTF-8", "^Close$"},
      {"Language=auto\r\n", "LC_ALL=zh_CN.UTF-8", "^提示$"},
      {"Language=fr\r\n", "LC_ALL=C.UTF-8", "^提示$"},
  };
  for (const Case& c : cases) {
    ShellProgram program(c.setting);
    pid_t pid = program.StartWith({c.locale});
    std::string window = program.MainWindow(pid);
    ASSERT_FALSE(window.empty()) << c.setting;
    Key(window, "alt+F4");
    std::string question = FindByName(c.caption);
    ASSERT_FALSE(question.empty()) << c.setting << c.locale;
    Key(question, "Return");
    EXPECT_EQ(program.WaitExit(pid), 0) << c.setting;
    EXPECT_EQ(program.LogContains("Language=\"fr\" is not en or auto"), std::string(c.setting) == "Language=fr\r\n");
  }
}

TEST_F(ShellEndToEndTest, SubProcessEndsAfterItsStartBanner) {
  ShellProgram program("");
  pid_t pid = program.Start("--type=renderer");
  EXPECT_EQ(program.WaitExit(pid), 1);
  EXPECT_TRUE(Shell("xdotool search --pid " + std::to_string(pid) + " --class SHELL").empty());
  EXPECT_TRUE(program.LogContains("==========processID: " + std::to_string(pid) + "===================="));
  EXPECT_FALSE(program.LogContains("shell.log ending"));
}

TEST_F(ShellEndToEndTest, NoWindowMeansAFailingExitCode) {
  ShellProgram program("");
  char* no_display[] = {nullptr};
  EXPECT_EQ(program.WaitExit(program.Start("", no_display)), 1);
  EXPECT_FALSE(program.LogContains("shell.log ending"));
}

}  // namespace
}  // namespace e2e
