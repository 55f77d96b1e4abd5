/*
 * Wraps one child process in info_. Start ends any earlier child first, WaitExit reads the exit
 * code, and End kills the child and closes both of its handles.
 */
#include "support/program_process_win.h"

#include "platform/wide_text_win.h"

namespace testsupport {

bool ProgramProcess::Start(const std::string& exe, const std::string& arguments) {
  End();
  // The program path is quoted so spaces in it survive; the arguments are appended as they are.
  std::wstring command = L"\"" + platform::Utf8ToWide(exe) + L"\"";
  if (!arguments.empty()) command += L" " + platform::Utf8ToWide(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_) !=
         FALSE;
}

DWORD ProgramProcess::WaitExit(DWORD timeout_ms) {
  // Also returns STILL_ACTIVE when nothing was started or the wait fails.
  if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeout_ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void ProgramProcess::End() {
  if (!info_.hProcess) return;
  // Forces exit code 9, waits up to 5 s, then resets info_ so a second End does nothing.
  TerminateProcess(info_.hProcess, 9);
  WaitForSingleObject(info_.hProcess, 5000);
  CloseHandle(info_.hProcess);
  CloseHandle(info_.hThread);
  info_ = {};
}

}  // namespace testsupport
