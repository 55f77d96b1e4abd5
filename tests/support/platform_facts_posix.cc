/*
 * Gives the Linux and POSIX answers to the questions the tests ask of the platform: whether
 * exceptions cross module boundaries, how many descriptors are open, how to keep a file from being
 * deleted, how to crash and recognise the resulting report, and whether a path counts as hidden.
 * The functions share no state. Only HoldUndeletable leaves a change behind, and the deleter of
 * the shared_ptr it returns undoes that change.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "base2/file_path.h"
#include "platform/paths.h"
#include "support/platform_facts.h"
#include "support/temp_dir.h"

namespace testsupport {

bool ExceptionsCrossModuleBoundaries() { return true; }

size_t OpenHandleCount() {
  size_t count = 0;
  // Each entry of /proc/self/fd is one open descriptor of this process, including the one the
  // iterator holds while listing.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

namespace {

// Reads the inode flags, sets or clears only the immutable bit, and writes them back. Returns
// false if the open or either ioctl fails.
bool SetImmutable(const std::string& path, bool immutable) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::shared_ptr<void> HoldUndeletable(const std::string& path) {
  // Root ignores folder permissions, so it gets the immutable flag instead. Others make the parent
  // folder read-only (0555), which blocks removing any entry in it. The deleter restores 0755, not
  // whatever mode the folder had before.
  if (geteuid() == 0) {
    if (!SetImmutable(path, true)) return nullptr;
    return std::shared_ptr<void>(nullptr, [path](void*) { SetImmutable(path, false); });
  }
  std::string folder = std::filesystem::u8path(path).parent_path().u8string();
  if (chmod(folder.c_str(), 0555) != 0) return nullptr;
  return std::shared_ptr<void>(nullptr, [folder](void*) { chmod(folder.c_str(), 0755); });
}

// Puts SIGSEGV back to the default action, then waits a second, and always reports success.
bool TryToReplaceCrashHandler() {
  signal(SIGSEGV, SIG_DFL);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  return true;
}

void CrashNow() { *static_cast<volatile int*>(nullptr) = 1; }

std::string CrashReportPath() { return base2::JoinPath(platform::ExecutableDir(), "crash_report.txt"); }

bool LooksLikeCrashReport(const std::string& contents) {
  // rfind at position 0 acts as starts-with: the report must open with exactly this line and
  // contain a Backtrace line somewhere.
  return contents.rfind("Fatal signal 11 (SEGV) at address 0x0\n", 0) == 0 &&
         contents.find("Backtrace:\n") != std::string::npos;
}

bool IsHiddenToUser(const std::string& path) {
  std::filesystem::path file = std::filesystem::u8path(path);
  // For "a/b/" the filename is empty, so the check moves to "b".
  if (file.filename().empty()) file = file.parent_path();
  std::string name = file.filename().u8string();
  if (!name.empty() && name[0] == '.') return true;
  std::error_code ignored;
  std::filesystem::path list_path = file.parent_path() / ".hidden";
  // A missing .hidden list reads as an empty stream, so only a leading dot makes the path hidden.
  // Listed names must match a whole line exactly.
  std::istringstream list(std::filesystem::exists(list_path, ignored) ? ReadFile(list_path.u8string()) : "");
  for (std::string line; std::getline(list, line);) {
    if (line == name) return true;
  }
  return false;
}

}  // namespace testsupport
