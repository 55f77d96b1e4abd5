/*
 * Windows forms of the path helpers: the executable's path is read in UTF-16 and returned as
 * UTF-8, either separator is accepted, and names compare with ASCII case folded.
 */
#include "platform/paths.h"

#include <windows.h>

#include "base2/string_util.h"
#include "platform/wide_text_win.h"

namespace platform {

const char kExecutableSuffix[] = ".exe";
const char kPlatformName[] = "Windows 32-bit";

std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A length equal to the buffer's size means the path was cut, so the buffer doubles and the
    // call repeats: 260, then 520, then 1040 characters.
    if (length < buffer.size()) {
      buffer.resize(length);
      return WideToUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableDir() {
  std::string path = ExecutablePath();
  // Both separators are searched, as Windows paths may use either.
  size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string FromWindowsSeparators(std::string path) { return path; }

std::string FileNameKey(std::string path) { return base2::AsciiLower(path); }

}  // namespace platform
