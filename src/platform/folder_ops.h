#ifndef QOR_PLATFORM_FOLDER_OPS_H_
#define QOR_PLATFORM_FOLDER_OPS_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/file_error.h"

// Listing and removing folder contents, on narrow system-text paths.
namespace platform {

struct FolderEntry {
  std::string name;
  // A link to a folder (symbolic link, junction): removed as a link, never
  // followed, so nothing outside the folder being cleared is touched.
  bool is_folder_link = false;
};

// The entries of `folder` without "." and ".."; nothing when it cannot be listed.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder);
// True when `path` is a folder whose contents can be listed.
bool IsListableFolder(const std::string& path);
// True when `path` itself is a link to a folder (symbolic link, junction).
bool IsFolderLink(const std::string& path);
FileError DeleteFileAt(const std::string& path);
// An empty folder, or a link to a folder (the link only).
FileError RemoveFolder(const std::string& path);

}  // namespace platform

#endif  // QOR_PLATFORM_FOLDER_OPS_H_
