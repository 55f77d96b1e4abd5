/*
 * Turns a Windows error code into the system's message, converted from the ANSI code page to UTF-8
 * and trimmed, falling back to "error <code>".
 */
#include "platform/system_error.h"

#include <windows.h>

#include "platform/system_text.h"

namespace platform {

std::string SystemErrorText(unsigned long code) {
  char* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates `buffer`, hence the LocalFree below.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0,
      nullptr);
  std::string text = length ? SystemToUtf8(std::string(buffer, length)) : std::string();
  if (buffer) LocalFree(buffer);
  // The system ends its messages with a line break.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace platform
