#ifndef QOR_PLATFORM_REPLACE_FILE_H_
#define QOR_PLATFORM_REPLACE_FILE_H_

// Files replaced whole: the new contents are written under a temporary name
// beside the file (same folder, so the rename is one step) and renamed over
// it, so readers see the old file or the whole new one, never a part; when
// anything fails the old file is untouched and the temporary one removed.
// Paths are narrow system text. Thread-safe.
#include <functional>
#include <string>

#include "platform/file_error.h"

namespace platform {

// Replaces `target` with what `write` puts into the temporary file it is
// given the name of (an empty file made for it, permission bits `mode`
// where the platform has them); `write` answers its own error, or none.
// The new contents reach the disk before the rename, so that after a power
// cut the target is the old file or the whole new one, never an empty one.
FileError RewriteFile(const std::string& target, const std::function<FileError(const std::string& temp)>& write,
                      unsigned mode = 0644);

// Gives the file at `path` the contents `bytes`.
FileError ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace platform

#endif  // QOR_PLATFORM_REPLACE_FILE_H_
