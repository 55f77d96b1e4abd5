#ifndef QOR_PLUGINS_SETTING_SYSTEM_ROOT_POSIX_H_
#define QOR_PLUGINS_SETTING_SYSTEM_ROOT_POSIX_H_

// Where the Linux queries read the machine: the real /proc and /sys, or, for
// tests, a prepared tree named by QOR_SETTING_SYSTEM_ROOT that holds the same
// paths (proc/self/mounts, sys/...) and, in place of statvfs, a file
// "statvfs" of lines "<total bytes> <free bytes> <mount point>" (a mount
// point without a line is not ready).
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace setting {

inline std::string SystemRoot() {
  const char* root = std::getenv("QOR_SETTING_SYSTEM_ROOT");
  return root ? root : "";
}

inline std::string SystemPath(const std::string& absolute) { return SystemRoot() + absolute; }

// The file's contents without the final line feed; nothing when it cannot be read.
inline std::optional<std::string> ReadSystemFile(const std::string& absolute) {
  std::ifstream stream(SystemPath(absolute), std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream text;
  text << stream.rdbuf();
  std::string contents = text.str();
  while (!contents.empty() && (contents.back() == '\n' || contents.back() == '\r')) contents.pop_back();
  return contents;
}

}  // namespace setting

#endif  // QOR_PLUGINS_SETTING_SYSTEM_ROOT_POSIX_H_
