#ifndef QOR_TESTS_SUPPORT_PROGRAM_PROCESS_WIN_H_
#define QOR_TESTS_SUPPORT_PROGRAM_PROCESS_WIN_H_

#include <windows.h>

#include <string>

namespace testsupport {

// A program a Windows test starts, ended at the latest when this goes.
class ProgramProcess {
 public:
  ProgramProcess() = default;
  ~ProgramProcess() { End(); }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // Starts `exe` (UTF-8) with no arguments; false when it could not start.
  // `arguments` as the command line has them after the program's name.
  bool Start(const std::string& exe, const std::string& arguments = "");
  // Its exit code, or STILL_ACTIVE while it still runs after `timeout_ms`.
  DWORD WaitExit(DWORD timeout_ms = 30000);
  // Ends it if it runs and lets go of it; Start may then start it anew.
  void End();
  // Its process id (0 before Start).
  DWORD id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
};

}  // namespace testsupport

#endif  // QOR_TESTS_SUPPORT_PROGRAM_PROCESS_WIN_H_
