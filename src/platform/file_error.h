#ifndef QOR_PLATFORM_FILE_ERROR_H_
#define QOR_PLATFORM_FILE_ERROR_H_

// A file operation's failure, built at the call that failed: the step, the
// path and the system's code travel together to whoever logs them.
#include <string>

namespace platform {

// What failed, and on which path; empty when nothing did.
struct FileError {
  std::string step;  // "create", "write", "rename"
  std::string path;
  int code = 0;      // errno, or GetLastError() on Windows
  explicit operator bool() const { return !step.empty(); }
  // "<step> <path>: <system's text>", for a log line.
  std::string Describe() const;
};

// The system's error of the call that just failed on `path` (errno, or
// GetLastError() on Windows), taken at once, before anything else can
// change it.
FileError SystemError(const std::string& step, const std::string& path);

}  // namespace platform

#endif  // QOR_PLATFORM_FILE_ERROR_H_
