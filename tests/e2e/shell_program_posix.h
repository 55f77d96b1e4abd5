#ifndef QOR_TESTS_E2E_SHELL_PROGRAM_POSIX_H_
#define QOR_TESTS_E2E_SHELL_PROGRAM_POSIX_H_

// Copies of the real program, started and watched from the end-to-end tests.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What `command` prints, without its last line break.
inline std::string Shell(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

inline void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <typename Condition>
bool WaitUntil(Condition condition, int timeout_ms = 30000) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    Sleep(100);
  }
  return condition();
}

// A copy of the program with a shell.ini of the test's own: `settings` added
// to its [ShellConfig], `home` its home page.
class ShellProgram {
 public:
  explicit ShellProgram(const std::string& settings, const std::string& home = "\\packages\\e2e\\index.html") {
    fs::copy(fs::u8path(QOR_PROGRAM_DIR), fs::u8path(dir_.path()), fs::copy_options::recursive);
    // Not the logs of someone's run of the built program: each copy's log is its own.
    fs::remove_all(fs::u8path(dir_.Child("logs")));
    fs::create_directories(fs::u8path(dir_.Child("logs")));
    fs::create_directories(fs::u8path(dir_.Child("packages/e2e")));
    testsupport::WriteFile(dir_.Child("packages/e2e/index.html"), kPage);
    testsupport::WriteFile(dir_.Child("packages/e2e/popup.html"), "<!doctype html><title>popup</title>");
    testsupport::WriteFile(dir_.Child("shell.ini"),
                           "[HomeUrl]\r\nURL=" + home + "\r\n[ShellConfig]\r\nAppTitle=E2E Shell\r\n"
                           "WindowMaximize=0\r\nWindowWidth=800\r\nWindowHeight=600\r\n" +
                               settings);
  }
  ~ShellProgram() {
    for (pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  pid_t Start(const std::string& argument = "", char** environment = environ) {
    std::string exe = dir_.Child("shell");
    std::vector<char*> argv = {exe.data()};
    std::string arg = argument;
    if (!arg.empty()) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environment);
    pids_.push_back(pid);
    return pid;
  }

  // Start() with `variables` ("NAME=value") added to this process's environment, before it.
  pid_t StartWith(const std::vector<std::string>& variables) {
    std::vector<std::string> texts(variables);
    for (char** variable = environ; *variable; ++variable) texts.emplace_back(*variable);
    std::vector<char*> environment;
    for (std::string& text : texts) environment.push_back(text.data());
    environment.push_back(nullptr);
    return Start("", environment.data());
  }

  // The exit code, or -1 when it has not ended within the time.
  int WaitExit(pid_t pid, int timeout_ms = 30000) {
    int status = 0;
    bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout_ms);
    if (!ended) return -1;
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string MainWindow(pid_t pid) {
    std::string window;
    WaitUntil([&] {
      window = Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --class SHELL | head -1");
      return !window.empty();
    });
    return window;
  }

  std::string Log() const {
    for (const auto& entry : fs::directory_iterator(fs::u8path(dir_.Child("logs")))) {
      if (entry.path().filename().u8string().rfind("shell_", 0) == 0) {
        return testsupport::ReadFile(entry.path().u8string());
      }
    }
    return "";
  }

  bool LogContains(const std::string& text) const { return Log().find(text) != std::string::npos; }
  std::string Child(const std::string& name) const { return dir_.Child(name); }

 private:
  // Asks vistel for a size; the answer, back in the page, asks for "destroy":
  // the "destroy." line in the log proves the whole round trip.
  static constexpr char kPage[] = R"HTML(<!doctype html><meta charset="utf-8"><title>e2e</title><script>
const uid = cef.message.createGuid();
cef.message.setMessageCallback(uid, function (answer) {
  if (answer === '64*48') cef.message.sendMessage(uid, 'vistel', 'destroy', '{}');
});
const sep = cef.message.getExePath().indexOf('\\') >= 0 ? '\\' : '/';
cef.message.sendMessage(uid, 'vistel', 'getwh',
  JSON.stringify({res: cef.message.getExePath() + sep + 'packages/demo/sample.png'}));
if (location.search === '' && window.name !== 'popup' && document.cookie.indexOf('popup') < 0 &&
    cef.message.getAppConfig().indexOf('"popup":"1"') >= 0) {
  window.open('popup.html', 'popup');
}
</script>)HTML";

  testsupport::TempDir dir_;
  std::vector<pid_t> pids_;
};

}  // namespace e2e

#endif  // QOR_TESTS_E2E_SHELL_PROGRAM_POSIX_H_
