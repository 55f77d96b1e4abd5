#include "platform/system_error.h"

#include <string.h>

namespace platform {

std::string SystemErrorText(unsigned long code) {
  char buffer[256];
  // The GNU strerror_r, which may answer a text of its own instead of the buffer.
  const char* text = strerror_r(static_cast<int>(code), buffer, sizeof(buffer));
  return text && *text ? std::string(text) : "error " + std::to_string(code);
}

}  // namespace platform
