// The Windows installer under Wine: a silent install into a folder of the
// test's, the files, shortcut and uninstall entry in place, the installed
// program through its window life cycle, and a silent uninstall that removes
// what it installed and nothing else.
#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adapter/webview2/runtime_texts.h"
#include "base2/file_path.h"
#include "platform/paths.h"
#include "platform/program_texts.h"
#include "platform/wide_text_win.h"
#include "shell/main_window.h"
#include "support/desktop.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs `command` and gives its exit code (-1 when it could not start or end).
int RunToEnd(const std::wstring& command, DWORD timeout_ms = 120000) {
  std::wstring line = command;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

bool Exists(const std::string& path) { return fs::exists(fs::u8path(path)); }

std::string StartMenuShortcut(const std::string& product = "Qor Shell") {
  wchar_t programs[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs);
  return platform::WideToUtf8(programs) + "\\" + product + "\\" + product + ".lnk";
}

bool UninstallEntryExists(const std::wstring& key_name = L"QorShell") {
  HKEY key = nullptr;
  LONG found = RegOpenKeyExW(HKEY_CURRENT_USER,
                             (L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key_name).c_str(), 0,
                             KEY_READ, &key);
  if (found == ERROR_SUCCESS) RegCloseKey(key);
  return found == ERROR_SUCCESS;
}

// A value of the program's Add/Remove Programs entry; "" when there is none.
std::wstring UninstallValue(const std::wstring& key_name, const wchar_t* value) {
  wchar_t text[512] = {};
  DWORD size = sizeof(text);
  std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key_name;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
    return L"";
  }
  return text;
}

TEST(InstallerTest, SilentInstallLifeCycleAndUninstall) {
  const std::string setup = base2::JoinPath(platform::ExecutableDir(), "..\\dist\\qor-shell-setup-" QOR_VERSION ".exe");
  ASSERT_TRUE(Exists(setup)) << setup;
  testsupport::TempDir temp;
  const std::string folder = temp.Child("Qor Shell");
  // "/D=" comes last and unquoted, blanks and all.
  ASSERT_EQ(RunToEnd(L"\"" + platform::Utf8ToWide(setup) + L"\" /S /D=" + platform::Utf8ToWide(folder)), 0);

  const char* installed[] = {"shell.exe", "QuickSfs.dll", "Data.dll", "check_audio.dll", "plugins\\caddo.pln",
                             "plugins\\setting.pln", "plugins\\vistel.pln", "shell.ini",
                             "packages\\demo\\index.html", "logs\\README.txt", "uninstall.exe"};
  for (const char* file : installed) EXPECT_TRUE(Exists(folder + "\\" + file)) << file;
  EXPECT_TRUE(Exists(StartMenuShortcut())) << StartMenuShortcut();
  EXPECT_TRUE(UninstallEntryExists());
#ifdef QOR_STANDIN_LOADER
  // The browser engine's loader ships beside the program; with no runtime
  // installed (as here) the program says so and ends.
  EXPECT_EQ(testsupport::ReadFile(folder + "\\WebView2Loader.dll"), testsupport::ReadFile(QOR_REAL_LOADER));
  {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + platform::Utf8ToWide(folder + "\\shell.exe") + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    EXPECT_TRUE(testsupport::DismissMessageBox(platform::Texts().runtime_caption, 30000));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The rest of the life cycle against a stand-in runtime.
  fs::copy_file(fs::u8path(QOR_STANDIN_LOADER), fs::u8path(folder + "\\WebView2Loader.dll"),
                fs::copy_options::overwrite_existing);
#endif

  // The installed program: its window, the close question, exit code 0.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + platform::Utf8ToWide(folder + "\\shell.exe") + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  HWND window = nullptr;
  for (int i = 0; i < 300 && !(window && IsWindowVisible(window)); ++i, Sleep(100)) window = FindWindowW(L"SHELL", nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(testsupport::DismissMessageBox(platform::Texts().close_caption, 20000));
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  // What the program and the user made stays; what the installer put there goes.
  testsupport::WriteFile(folder + "\\mine.txt", "the user's own");
  ASSERT_EQ(RunToEnd(L"\"" + platform::Utf8ToWide(folder + "\\uninstall.exe") + L"\" /S _?=" + platform::Utf8ToWide(folder)), 0);
  fs::remove(fs::u8path(folder + "\\uninstall.exe"));  // with _?= it stays behind itself
  for (const char* file : installed) EXPECT_FALSE(Exists(folder + "\\" + file)) << file;
  EXPECT_FALSE(Exists(folder + "\\plugins"));
  EXPECT_FALSE(Exists(folder + "\\packages"));
  EXPECT_TRUE(Exists(folder + "\\mine.txt"));
  bool log_kept = false;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder + "\\logs"))) {
    log_kept = log_kept || entry.path().filename().u8string().rfind("shell_", 0) == 0;
  }
  EXPECT_TRUE(log_kept) << "the program's log went with the uninstall";
  EXPECT_FALSE(Exists(StartMenuShortcut()));
  EXPECT_FALSE(UninstallEntryExists());
}

// An app builder's own installer (make-installer --app --name): their app in
// place of the demo, their name on it, the logs of their dev runs and their
// Linux modules (in plugins/linux/ and loose in plugins/) left out, and an
// uninstall that leaves nothing of it.
TEST(InstallerTest, AnAppsOwnInstaller) {
  const std::string setup = base2::JoinPath(platform::ExecutableDir(), "..\\dist\\hello-app-setup.exe");
  ASSERT_TRUE(Exists(setup)) << setup;
  testsupport::TempDir temp;
  const std::string folder = temp.Child("Hello App");
  ASSERT_EQ(RunToEnd(L"\"" + platform::Utf8ToWide(setup) + L"\" /S /D=" + platform::Utf8ToWide(folder)), 0);
  const char* installed[] = {"shell.exe", "plugins\\caddo.pln", "packages\\hello\\index.html",
                             "packages\\defaultpage\\loaderror.html", "logs\\README.txt", "shell.ini", "app.ico"};
  for (const char* file : installed) EXPECT_TRUE(Exists(folder + "\\" + file)) << file;
  EXPECT_NE(testsupport::ReadFile(folder + "\\shell.ini").find("AppTitle=Hello App"), std::string::npos);
  EXPECT_FALSE(Exists(folder + "\\packages\\demo")) << "the demo is not the app";
  EXPECT_FALSE(Exists(folder + "\\logs\\shell_2026-1-1.log")) << "a dev run's log was installed";
  EXPECT_FALSE(Exists(folder + "\\plugins\\linux")) << "the Linux modules were installed";
  EXPECT_FALSE(Exists(folder + "\\plugins\\hello-for-linux.pln")) << "a Linux module was installed";
  EXPECT_TRUE(Exists(StartMenuShortcut("Hello App"))) << StartMenuShortcut("Hello App");
  EXPECT_TRUE(UninstallEntryExists(L"HelloApp"));
  // Its maker's name, description and icon.
  EXPECT_EQ(UninstallValue(L"HelloApp", L"Publisher"), L"Hello Makers");
  EXPECT_EQ(UninstallValue(L"HelloApp", L"Comments"), L"Says hello");
  EXPECT_EQ(UninstallValue(L"HelloApp", L"DisplayIcon"), platform::Utf8ToWide(folder + "\\app.ico"));

  ASSERT_EQ(RunToEnd(L"\"" + platform::Utf8ToWide(folder + "\\uninstall.exe") + L"\" /S _?=" + platform::Utf8ToWide(folder)), 0);
  fs::remove(fs::u8path(folder + "\\uninstall.exe"));
  for (const char* file : installed) EXPECT_FALSE(Exists(folder + "\\" + file)) << file;
  std::string left;
  if (Exists(folder + "\\packages")) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(folder + "\\packages"))) {
      left += entry.path().u8string() + "\n";
    }
  }
  EXPECT_FALSE(Exists(folder + "\\packages")) << left;
  EXPECT_FALSE(Exists(StartMenuShortcut("Hello App")));
  EXPECT_FALSE(UninstallEntryExists(L"HelloApp"));
}

}  // namespace
