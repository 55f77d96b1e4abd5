#ifndef QOR_PLATFORM_REPLACE_FILE_H_
#define QOR_PLATFORM_REPLACE_FILE_H_

#include <string>

namespace platform {

// Gives the file at `path` (narrow system text) the contents `bytes`: they
// are written under a temporary name beside it and renamed over it, so
// readers see the old file or the whole new one, never a part. False when
// that fails; the old file is then untouched.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace platform

#endif  // QOR_PLATFORM_REPLACE_FILE_H_
