/*
 * Captures errno with the failing step and path, on POSIX systems.
 */
#include <cerrno>

#include "platform/file_error.h"

namespace platform {

FileError SystemError(const std::string& step, const std::string& path) { return {step, path, errno}; }

}  // namespace platform
