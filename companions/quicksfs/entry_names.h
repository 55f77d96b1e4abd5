#ifndef QOR_COMPANIONS_QUICKSFS_ENTRY_NAMES_H_
#define QOR_COMPANIONS_QUICKSFS_ENTRY_NAMES_H_

// Where an entry of a package may be written. Names come from whoever made
// the package, so every one is checked before anything is written.

#include <string>
#include <vector>

namespace quicksfs {

struct EntryPath {
  std::vector<std::string> parts;  // below the target folder, never empty for a file
  bool is_folder = false;
};

// False when the name would leave the target folder: an absolute name, a
// drive letter, a ".." part, or a part this platform cannot hold safely.
bool ParseEntryName(const std::string& utf8_name, EntryPath* path);

// A symbolic link at `link` may point at `target` only when the target stays
// inside the folder: relative, its ".." parts first and no more of them than
// the link is deep. Resolving such targets, even through other such links,
// never leaves the folder.
bool IsContainedLinkTarget(const EntryPath& link, const std::string& target);

// A name stored without the UTF-8 flag: valid UTF-8 stays, anything else is
// read in the legacy code page of this platform's ZIP tools.
std::string LegacyNameToUtf8(const std::string& name);

// Platform rules for one part of a name (reserved device names, characters
// the file system refuses).
bool IsSafeNamePart(const std::string& part);

}  // namespace quicksfs

#endif  // QOR_COMPANIONS_QUICKSFS_ENTRY_NAMES_H_
