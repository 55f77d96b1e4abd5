/*
 * Lists and removes folder entries with POSIX calls, telling a link to a folder apart by using
 * both lstat, which sees the link itself, and stat, which follows it. RemoveFolder unlinks such a
 * link rather than calling rmdir.
 */
#include "platform/folder_ops.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // Each entry is checked through its full path, since d_name is only relative to the folder.
    std::string path = folder + "//" + entry->d_name;
    struct stat link {};
    struct stat target {};
    // A link to a file, or a dangling link whose stat fails, is not a folder link.
    bool folder_link = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
                       stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    entries.push_back({entry->d_name, folder_link});
  }
  closedir(dir);
  return entries;
}

bool IsListableFolder(const std::string& path) {
  struct stat info {};
  // lstat refuses a link to a folder; access then requires the read and search rights that listing
  // needs.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return access(path.c_str(), R_OK | X_OK) == 0;
}

bool IsFolderLink(const std::string& path) {
  struct stat link {};
  struct stat target {};
  return lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(path.c_str(), &target) == 0 &&
         S_ISDIR(target.st_mode);
}

FileError DeleteFileAt(const std::string& path) {
  return unlink(path.c_str()) == 0 ? FileError{} : SystemError("delete", path);
}

// A link to a folder is removed as the link it is.
FileError RemoveFolder(const std::string& path) {
  struct stat info {};
  bool link = lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  if ((link ? unlink(path.c_str()) : rmdir(path.c_str())) == 0) return {};
  return SystemError("remove", path);
}

}  // namespace platform
