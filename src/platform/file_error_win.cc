/*
 * Captures GetLastError() with the failing step and path, on Windows.
 */
#include <windows.h>

#include "platform/file_error.h"

namespace platform {

FileError SystemError(const std::string& step, const std::string& path) {
  return {step, path, static_cast<int>(GetLastError())};
}

}  // namespace platform
