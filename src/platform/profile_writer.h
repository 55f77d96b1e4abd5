#ifndef QOR_PLATFORM_PROFILE_WRITER_H_
#define QOR_PLATFORM_PROFILE_WRITER_H_

#include <string>

namespace platform {

// Sets `key` of `section` to `value` (ASCII) in the INI file at `path`
// (UTF-8), creating the file when missing, as Windows' profile-string writer
// does; the rest of the file keeps its bytes. The new file is written under
// a temporary name and renamed into place. False when it cannot be written
// (on Linux also for a file in UTF-16, which is left alone).
bool SetProfileValue(const std::string& path, const char* section, const char* key, const std::string& value);

}  // namespace platform

#endif  // QOR_PLATFORM_PROFILE_WRITER_H_
