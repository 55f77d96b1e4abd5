#include <windows.h>

#include <algorithm>
#include <cctype>

#include "entry_names.h"

namespace quicksfs {
namespace {

std::string Recode(const std::string& text, UINT from) {
  int wide_length = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide_length <= 0) return text;
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), &wide[0], wide_length);
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, &utf8[0], length, nullptr, nullptr);
  return utf8;
}

}  // namespace

// Windows' own ZIP tools write names in the OEM code page (936 on Chinese
// systems), which is what they are read back in.
std::string LegacyNameToUtf8(const std::string& name) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), nullptr, 0) > 0)
    return name;
  return Recode(name, CP_OEMCP);
}

bool IsSafeNamePart(const std::string& part) {
  for (char c : part) {
    unsigned char byte = static_cast<unsigned char>(c);
    // ':' would name an alternate data stream; the rest the file system refuses.
    if (byte < 0x20 || std::string("<>:\"|?*").find(c) != std::string::npos) return false;
  }
  if (part.back() == '.' || part.back() == ' ') return false;  // Windows drops these: two names, one file
  // A device name stays one with any extension and with spaces before it
  // ("con .txt"), in any case; COM and LPT take 0 to 9 and the superscript
  // digits ¹ ² ³.
  std::string stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices) {
    if (stem == device) return false;
  }
  if (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) {
    std::string number = stem.substr(3);
    bool digit = number.size() == 1 && std::isdigit(static_cast<unsigned char>(number[0]));
    bool superscript = number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
    if (digit || superscript) return false;
  }
  return true;
}

}  // namespace quicksfs
