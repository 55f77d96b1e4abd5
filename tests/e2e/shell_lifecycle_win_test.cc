// The Windows program's window life cycle under Wine, with a stand-in for the
// browser engine's runtime: the window, its rules, the close question and
// the exit codes as on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "base2/file_path.h"
#include "platform/program_texts.h"
#include "shell/main_window.h"
#include "support/desktop.h"
#include "support/program_process_win.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class ShellLifecycleTest : public testing::Test {
 protected:
  void Install(const std::string& settings) {
    const auto again = fs::copy_options::overwrite_existing;
    fs::copy_file(fs::u8path(base2::JoinPath(QOR_PROGRAM_DIR, "shell.exe")), fs::u8path(dir_.Child("shell.exe")), again);
#ifdef QOR_STANDIN_LOADER
    // The browser engine's runtime does not run here: a stand-in takes its place.
    fs::copy_file(fs::u8path(QOR_STANDIN_LOADER), fs::u8path(dir_.Child("WebView2Loader.dll")), again);
#endif
    testsupport::WriteFile(dir_.Child("shell.ini"), "[ShellConfig]\r\nWindowMaximize=0\r\n" + settings);
  }

  bool Start() { return process_.Start(dir_.Child("shell.exe")); }
  DWORD WaitExit(DWORD timeout_ms = 30000) { return process_.WaitExit(timeout_ms); }

  // The visible main window of the copy this test started: a copy another
  // test left behind may still have one.
  HWND FindShellWindow() {
    for (int i = 0; i < 300; ++i) {
      for (HWND window = FindWindowExW(nullptr, nullptr, L"SHELL", nullptr); window;
           window = FindWindowExW(nullptr, window, L"SHELL", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process_.id() && IsWindowVisible(window)) return window;
      }
      Sleep(100);
    }
    return nullptr;
  }

  testsupport::TempDir dir_;
  testsupport::ProgramProcess process_;  // after dir_: ended before it goes
};

TEST_F(ShellLifecycleTest, WindowFoundSizedAndClosedAfterTheQuestion) {
  Install("AppTitle=Lifecycle\r\nWindowWidth=640\r\nWindowHeight=480\r\n");
  ASSERT_TRUE(Start());
  HWND window = FindShellWindow();
  ASSERT_NE(window, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Lifecycle");
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 640);
  EXPECT_EQ(rect.bottom - rect.top, 480);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  shell::Point centre = shell::CenteredPosition({work.left, work.top, work.right, work.bottom}, 640, 480,
                                                {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  EXPECT_EQ(rect.left, centre.x);
  EXPECT_EQ(rect.top, centre.y);
  EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(testsupport::DismissMessageBox(platform::Texts().close_caption, 20000));
  EXPECT_EQ(WaitExit(), 0u);
}

// A session that ends (logging off, shutting down) ends the program as a
// close does: Windows ends the process right after WM_ENDSESSION, so the
// log's end is written while the message is handled. No question is asked.
TEST_F(ShellLifecycleTest, TheEndOfTheSessionEndsTheRunAsACloseDoes) {
  Install("");
  fs::create_directories(fs::u8path(dir_.Child("logs")));
  ASSERT_TRUE(Start());
  HWND window = FindShellWindow();
  ASSERT_NE(window, nullptr);
  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer), 0);
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  ASSERT_NE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer), 0);
  std::string log;
  for (const auto& entry : fs::directory_iterator(fs::u8path(dir_.Child("logs")))) {
    if (entry.path().filename().u8string().rfind("shell_", 0) == 0) log = testsupport::ReadFile(entry.path().u8string());
  }
  EXPECT_NE(log.find("the session ends: closing"), std::string::npos) << log;
  EXPECT_NE(log.find("==========shell.log ending==================="), std::string::npos) << log;
}

// Language=en: the close question in English (the design's otherwise, as above).
TEST_F(ShellLifecycleTest, TheCloseQuestionInEnglish) {
  Install("Language=en\r\n");
  ASSERT_TRUE(Start());
  HWND window = FindShellWindow();
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(testsupport::DismissMessageBox("Close", 20000));
  EXPECT_EQ(WaitExit(), 0u);
}

// PerMonitorDpi=1 makes the windows follow each monitor's scale, and says
// so; without it the program leaves the system's default alone. (Wine's
// default is not Windows', so only the key's effect is compared.)
TEST_F(ShellLifecycleTest, PerMonitorDpiIsAKeyAway) {
  using GetContext = HANDLE(WINAPI*)(HWND);
  using GetAwareness = int(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto context_of = reinterpret_cast<GetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
  auto awareness_of = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  if (!context_of || !awareness_of) GTEST_SKIP() << "this system keeps no awareness per window";
  constexpr int kPerMonitor = 2;  // DPI_AWARENESS_PER_MONITOR_AWARE
  fs::create_directories(fs::u8path(dir_.Child("logs")));
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "PerMonitorDpi=1" : "without the key");
    Install(on ? "PerMonitorDpi=1\r\n" : "");
    ASSERT_TRUE(Start());
    HWND window = FindShellWindow();
    ASSERT_NE(window, nullptr);
    if (on) {
      EXPECT_EQ(awareness_of(context_of(window)), kPerMonitor);
    }
    process_.End();
    std::string log;
    for (const auto& entry : fs::directory_iterator(fs::u8path(dir_.Child("logs")))) {
      log += testsupport::ReadFile(entry.path().u8string());
    }
    EXPECT_EQ(log.find("the windows follow each monitor's scale") != std::string::npos, on) << log;
  }
}

TEST_F(ShellLifecycleTest, NoBorderAndFullScreenFrames) {
  Install("NoBorder=0\r\n");
  ASSERT_TRUE(Start());
  HWND window = FindShellWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & ~(WS_VISIBLE | WS_CLIPSIBLINGS),
            static_cast<DWORD>(WS_MINIMIZEBOX));
  process_.End();

  testsupport::WriteFile(dir_.Child("shell.ini"), "[ShellConfig]\r\nFullScreen=0\r\nCloseApp=1\r\n");
  ASSERT_TRUE(Start());
  window = FindShellWindow();
  ASSERT_NE(window, nullptr);
  RECT rect;
  GetWindowRect(window, &rect);
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, desktop.right);
  EXPECT_EQ(rect.bottom, desktop.bottom);
  PostMessageW(window, WM_CLOSE, 0, 0);  // CloseApp "1": ignored, no question
  EXPECT_FALSE(testsupport::DismissMessageBox(platform::Texts().close_caption, 1500));
  EXPECT_EQ(WaitExit(200), static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(ShellLifecycleTest, NoWindowMeansAFailingExitCode) {
  Install("");
  // A system-wide hook that refuses windows of class "SHELL".
  HMODULE hook_library = LoadLibraryW(L"refuse_shell_window.dll");
  ASSERT_NE(hook_library, nullptr);
  auto procedure = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(hook_library, "RefuseShellWindow")));
  HHOOK hook = SetWindowsHookExW(WH_CBT, procedure, hook_library, 0);
  ASSERT_NE(hook, nullptr);
  ASSERT_TRUE(Start());
  DWORD code = WaitExit();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(code, 1u);
}

// Four copies started at the same instant with MultiApp on: exactly one
// stays, whatever the timing (the first-copy role is claimed atomically).
TEST_F(ShellLifecycleTest, CopiesStartedAtTheSameInstantLeaveExactlyOne) {
  Install("MultiApp=1\r\n");
  testsupport::ProgramProcess copies[4];
  for (testsupport::ProgramProcess& copy : copies) ASSERT_TRUE(copy.Start(dir_.Child("shell.exe")));
  int ended = 0, running = 0;
  for (testsupport::ProgramProcess& copy : copies) {
    DWORD code = copy.WaitExit(15000);
    ended += code == 1 ? 1 : 0;
    running += code == STILL_ACTIVE ? 1 : 0;
  }
  EXPECT_EQ(running, 1);
  EXPECT_EQ(ended, 3);
}

}  // namespace
