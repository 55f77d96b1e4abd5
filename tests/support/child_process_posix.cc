/*
 * Starts this test binary again with posix_spawn as "exe --child=NAME args..." and wraps the pid
 * in a PosixChild, which reaps the child once and keeps its exit code.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/paths.h"
#include "support/child_process.h"

extern char** environ;

namespace testsupport {
namespace {

class PosixChild : public ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  ~PosixChild() override {
    if (pid_ > 0) Wait();
  }
  int Wait() override {
    if (pid_ <= 0) return status_;
    int status = 0;
    // Retries until waitpid reaps the child. Setting pid_ to zero afterwards makes later calls,
    // and the destructor, return the stored code without waiting again.
    while (waitpid(pid_, &status, 0) < 0) {
    }
    pid_ = 0;
    // A child ended by a signal gets 128 plus the signal number, so one ended by Kill's SIGKILL
    // (9) reports 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  void Kill() override {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }

 private:
  pid_t pid_;
  int status_ = -1;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& name, const std::vector<std::string>& args) {
  return StartFrom(platform::ExecutablePath(), name, args);
}

std::unique_ptr<ChildProcess> ChildProcess::StartFrom(const std::string& exe, const std::string& name,
                                                      const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {exe, "--child=" + name};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return nullptr;
  return std::make_unique<PosixChild>(pid);
}

}  // namespace testsupport
