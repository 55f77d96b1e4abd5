/*
 * Renders a recorded file failure as one log line.
 */
#include "platform/file_error.h"

#include "platform/system_error.h"

namespace platform {

std::string FileError::Describe() const {
  if (!*this) return "";
  // Code zero reads "failed" instead of system text.
  return step + " " + path + ": " + (code ? SystemErrorText(static_cast<unsigned long>(code)) : "failed");
}

}  // namespace platform
