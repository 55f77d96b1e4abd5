#include "platform/user_language.h"

#include <windows.h>

#include "platform/wide_text_win.h"

namespace platform {

std::string UserLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  return GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0 ? WideToUtf8(name) : "";
}

// The process's own environment block, which every image in it shares
// (each C runtime keeps a copy of its own).
std::string ProcessValue(const char* name) {
  char value[64] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length > 0 && length < sizeof(value) ? value : "";
}

void SetProcessValue(const char* name, const std::string& value) { SetEnvironmentVariableA(name, value.c_str()); }

}  // namespace platform
