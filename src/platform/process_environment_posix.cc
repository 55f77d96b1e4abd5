/*
 * Reads and sets the C library's environment, which all code in the process shares; setenv
 * replaces an existing value.
 */
#include "platform/process_environment.h"

#include <cstdlib>

namespace platform {

std::string ProcessValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void SetProcessValue(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

}  // namespace platform
