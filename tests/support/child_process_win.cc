/*
 * Starts this test binary again with CreateProcessW, using one command line that quotes the
 * executable, "--child=NAME" and each argument. The process handle goes to a WinChild, which waits
 * on it and reads its exit code.
 */
#include <windows.h>

#include "platform/paths.h"
#include "platform/wide_text_win.h"
#include "support/child_process.h"

namespace testsupport {
namespace {

std::wstring Quote(const std::string& arg) {
  std::wstring out = L"\"";
  for (wchar_t c : platform::Utf8ToWide(arg)) {
    // A backslash goes before each double quote, so the quote stays inside the quoted argument and
    // does not end it.
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

class WinChild : public ChildProcess {
 public:
  explicit WinChild(HANDLE process) : process_(process) {}
  ~WinChild() override {
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
  }
  int Wait() override {
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
  }
  // Code 137 matches what the POSIX Wait reports for SIGKILL (128 + 9), so a killed child gives
  // the same code on both platforms.
  void Kill() override { TerminateProcess(process_, 137); }

 private:
  HANDLE process_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& name, const std::vector<std::string>& args) {
  return StartFrom(platform::ExecutablePath(), name, args);
}

std::unique_ptr<ChildProcess> ChildProcess::StartFrom(const std::string& exe, const std::string& name,
                                                      const std::vector<std::string>& args) {
  std::wstring command = Quote(exe) + L" " + Quote("--child=" + name);
  for (const std::string& arg : args) command += L" " + Quote(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return nullptr;
  }
  // Only the process handle is kept. The thread handle is closed at once.
  CloseHandle(info.hThread);
  return std::make_unique<WinChild>(info.hProcess);
}

}  // namespace testsupport
