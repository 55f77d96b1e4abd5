/*
 * Linux forms of the path helpers: the executable is found through /proc/self/exe, separators are
 * slashes, and file names compare byte for byte.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <algorithm>

namespace platform {

const char kExecutableSuffix[] = "";
const char kPlatformName[] = "Linux x86_64";

std::string ExecutablePath() {
  std::string buffer(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminating NUL and returns -1 on failure, so the buffer is cut to the
  // returned length.
  if (length <= 0) return {};
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

std::string ExecutableDir() {
  std::string path = ExecutablePath();
  size_t slash = path.rfind('/');
  // A file right under the root keeps "/": "/shell" gives "/", not an empty folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FromWindowsSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string FileNameKey(std::string path) { return path; }

}  // namespace platform
