#include "platform/profile_reader.h"

#include <windows.h>

#include <vector>

#include "base2/text_convert.h"
#include "platform/system_text.h"

namespace platform {

struct ProfileReader::Impl {
  std::string system_path;
};

ProfileReader::ProfileReader(const std::string& path)
    : impl_(new Impl{Utf16ToSystem(base2::Utf8ToUtf16(path))}) {}

ProfileReader::~ProfileReader() = default;

bool ProfileReader::unreadable() const { return false; }  // Windows reads what it can

std::string ProfileReader::Read(const char* section, const char* key, const char* default_value,
                                size_t max_bytes) const {
  std::vector<char> buffer(max_bytes + 1, '\0');
  DWORD length = GetPrivateProfileStringA(section, key, default_value, buffer.data(),
                                          static_cast<DWORD>(buffer.size()), impl_->system_path.c_str());
  return std::string(buffer.data(), length);
}

}  // namespace platform
