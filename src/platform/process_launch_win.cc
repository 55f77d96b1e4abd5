/*
 * Starts programs on Windows: one hidden and waited for, reporting whether it started and how its
 * exit code was read, or one detached through WinExec.
 */
#include "platform/process_launch.h"

#include <windows.h>

#include "base2/text_convert.h"
#include "platform/system_text.h"
#include "platform/wide_text_win.h"

namespace platform {

WaitResult RunHiddenAndWait(const std::string& path) {
  WaitResult result;
  // Quoted: an unquoted path with a blank would start "C:\Program.exe" first.
  std::wstring command = L"\"" + Utf8ToWide(path) + L"\" ";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // STARTF_USESHOWWINDOW makes the child take wShowWindow, so its first window starts hidden.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, which is why a mutable buffer from
  // command.data() is passed.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    result.start_error = GetLastError();
    return result;
  }
  result.started = true;
  // Blocks the calling thread with no timeout until the child ends.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) {
    result.exit_code_read = true;
    result.exit_code = code;
  } else {
    result.read_error = GetLastError();
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return result;
}

unsigned StartDetached(const std::string& path) {
  std::string command = "\"" + platform::Utf8ToSystem(path) + "\"";
  // WinExec returns a value above 31 when it starts the program; that value is passed to the
  // caller as it is.
  return WinExec(command.c_str(), SW_SHOWNORMAL);
}

}  // namespace platform
