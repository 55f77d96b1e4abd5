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

// How far the new contents go before the rename.
enum class Durability {
  // Flushed to the disk first: after a power cut the target is the old file
  // or the whole new one, never an empty one. For contents that exist
  // nowhere else (settings, a list, a file changed in place), as databases
  // flush before they rename.
  kOnDisk,
  // Not flushed: a copy of a file that stays where it came from. After a
  // power cut the target may be found empty on some file systems, and the
  // copy is made again; a flush would double what the copy costs (cp does
  // none).
  kSourceRemains,
};

// Replaces `target` with what `write` puts into the temporary file it is
// given the name of (an empty file made for it, permission bits `mode`
// where the platform has them); `write` answers its own error, or none.
FileError RewriteFile(const std::string& target, const std::function<FileError(const std::string& temp)>& write,
                      unsigned mode = 0644, Durability durability = Durability::kOnDisk);

// A test's hand on RewriteFile, in the shape of LevelDB's
// FaultInjectionTestEnv: each step ("write", "flush", "rename") is told to
// it first, in order, and fails as the system would when it answers false.
// None (null) outside tests.
class FileFaults {
 public:
  virtual ~FileFaults() = default;
  virtual bool Allow(const char* step) = 0;
};
void SetFileFaults(FileFaults* faults);

// Gives the file at `path` the contents `bytes`.
FileError ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace platform

#endif  // QOR_PLATFORM_REPLACE_FILE_H_
