#include "platform/process_environment.h"

#include <windows.h>

namespace platform {

// The process's own environment block, which every image in it shares
// (each C runtime keeps a copy of its own).
std::string ProcessValue(const char* name) {
  char value[64] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length > 0 && length < sizeof(value) ? value : "";
}

void SetProcessValue(const char* name, const std::string& value) { SetEnvironmentVariableA(name, value.c_str()); }

}  // namespace platform
