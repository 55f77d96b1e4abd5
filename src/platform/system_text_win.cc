/*
 * Windows conversions between the ANSI code page and UTF-16, each made with two calls: one for the
 * output's size, one to fill it. Prefix lengths walk the text one character at a time by the code
 * page's lead bytes.
 */
#include "platform/system_text.h"

#include <windows.h>

namespace platform {

std::u16string SystemToUtf16(std::string_view text) {
  if (text.empty()) return {};
  int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed conversion answers empty text, never a partial one.
  if (units <= 0) return {};
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      reinterpret_cast<wchar_t*>(out.data()), units);
  return out;
}

std::string Utf16ToSystem(std::u16string_view text) {
  if (text.empty()) return {};
  auto wide = reinterpret_cast<const wchar_t*>(text.data());
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

size_t SystemTextPrefixLength(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  size_t at = 0;
  while (at < text.size()) {
    // Example: with max_bytes 3 and a one-byte character followed by two double-byte ones, `at`
    // goes 0, 1, 3, then stops, since the next character would end at 5.
    size_t next = at + (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[at])) ? 2 : 1);
    if (next > max_bytes) break;
    at = next;
  }
  return at;
}

}  // namespace platform
