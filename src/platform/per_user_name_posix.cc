#include "platform/per_user_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/logging.h"
#include "platform/paths.h"

namespace platform {

std::string PerUserName(const std::string& base) {
  // FNV-1a of the executable's path: copies of another build live apart.
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : ExecutablePath()) hash = (hash ^ c) * 1099511628211ULL;
  char suffix[64];
  std::snprintf(suffix, sizeof(suffix), "-%u-%016llx", static_cast<unsigned>(getuid()),
                static_cast<unsigned long long>(hash));
  return base + suffix;
}

bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}

namespace {

// `path`, made private to this user if it is not there yet; false when it
// is there and not private (another account's, or open to others).
bool MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (IsPrivateFolder(path)) return true;
  LOG(WARNING) << "【platform::RuntimeDir】" << path << " is another account's or open to others; not used";
  return false;
}

std::string FindRuntimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg && IsPrivateFolder(xdg)) return xdg;
  const char* tmp = std::getenv("TMPDIR");
  std::string in_tmp = std::string(tmp && *tmp ? tmp : "/tmp") + "/qor-shell-" + std::to_string(getuid());
  if (MakePrivateFolder(in_tmp)) return in_tmp;
  const char* home = std::getenv("HOME");
  std::string cache = std::string(home && *home ? home : "") + "/.cache";
  mkdir(cache.c_str(), 0700);
  std::string in_cache = cache + "/qor-shell";
  if (MakePrivateFolder(in_cache)) return in_cache;
  LOG(ERROR) << "【platform::RuntimeDir】no private folder for the program's lock files; single-instance checks "
                "may not hold";
  return in_cache;
}

}  // namespace

std::string RuntimeDir() {
  static const std::string* dir = new std::string(FindRuntimeDir());
  return *dir;
}

}  // namespace platform
