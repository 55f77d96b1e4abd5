/*
 * Delegates reading to the system's profile-string functions: only the file's path, in system
 * text, is kept, and each call asks the system again, so every read sees the file as it is at that
 * moment. Keys lists the section names, then each section's lines, and keeps each line's part
 * before its first '='.
 */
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

namespace {
// The names in a list of NUL-ended texts that ends with an empty one.
std::vector<std::string> Names(const std::vector<char>& list, DWORD length) {
  std::vector<std::string> names;
  // Stops at the first empty name, which ends the list, or at the length the call returned,
  // whichever comes first.
  for (DWORD at = 0; at < length && list[at];) {
    std::string name(&list[at]);
    at += static_cast<DWORD>(name.size()) + 1;
    names.push_back(name);
  }
  return names;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> ProfileReader::Keys() const {
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<char> sections(65536);
  DWORD length = GetPrivateProfileSectionNamesA(sections.data(), static_cast<DWORD>(sections.size()),
                                                impl_->system_path.c_str());
  for (const std::string& section : Names(sections, length)) {
    std::vector<char> lines(65536);
    DWORD got = GetPrivateProfileSectionA(section.c_str(), lines.data(), static_cast<DWORD>(lines.size()),
                                          impl_->system_path.c_str());
    // A line without '=' is kept whole, as find gives npos and substr then takes everything.
    for (const std::string& line : Names(lines, got)) keys.emplace_back(section, line.substr(0, line.find('=')));
  }
  return keys;
}

std::string ProfileReader::Read(const char* section, const char* key, const char* default_value,
                                size_t max_bytes) const {
  // One byte more than max_bytes for the NUL the call writes: with 259, the 260-byte buffer holds
  // at most 259 bytes of value.
  std::vector<char> buffer(max_bytes + 1, '\0');
  DWORD length = GetPrivateProfileStringA(section, key, default_value, buffer.data(),
                                          static_cast<DWORD>(buffer.size()), impl_->system_path.c_str());
  // The returned length counts the characters copied, not the NUL, so it is the value's exact
  // size.
  return std::string(buffer.data(), length);
}

}  // namespace platform
