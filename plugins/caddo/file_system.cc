/*
 * Tests whether a comparable path equals a folder or lies below it, matching whole path parts
 * only.
 */
#include "file_system.h"

namespace caddo {

bool IsWithin(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  // The byte after the prefix must be a separator, or the folder must end in one, so "/ab" is not
  // within "/a" but "/a/b" is within "/a/".
  return path.size() == folder.size() || path[folder.size()] == kSeparator || folder.back() == kSeparator;
}

}  // namespace caddo
