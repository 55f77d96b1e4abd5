#include "platform/profile_writer.h"

#include <windows.h>

#include "platform/wide_text_win.h"

namespace platform {

// Writes through the system's wide profile writer, converting section, key, value and path from
// UTF-8; a nonzero return means the write succeeded.
bool SetProfileValue(const std::string& path, const char* section, const char* key, const std::string& value) {
  return WritePrivateProfileStringW(Utf8ToWide(section).c_str(), Utf8ToWide(key).c_str(), Utf8ToWide(value).c_str(),
                                    Utf8ToWide(path).c_str()) != 0;
}

}  // namespace platform
