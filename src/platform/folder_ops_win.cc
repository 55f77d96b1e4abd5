/*
 * Lists and removes folder entries through the Windows ANSI calls on narrow system text, counting
 * an entry with both the reparse-point and directory attributes as a folder link.
 */
#include "platform/folder_ops.h"

#include <windows.h>

#include <cstring>

namespace platform {

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "//*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<FolderEntry> entries;
  do {
    // The search also yields the "." and ".." entries, which are left out here.
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
    bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    entries.push_back({found.cFileName, link});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return entries;
}

bool IsListableFolder(const std::string& path) {
  WIN32_FIND_DATAA found;
  // A folder counts as listable when a search of its contents opens; the handle is closed at once.
  HANDLE search = FindFirstFileA((path + "//*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

bool IsFolderLink(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileError DeleteFileAt(const std::string& path) {
  return DeleteFileA(path.c_str()) ? FileError{} : SystemError("delete", path);
}

// RemoveDirectory removes a junction or folder link itself, not its target.
FileError RemoveFolder(const std::string& path) {
  return RemoveDirectoryA(path.c_str()) ? FileError{} : SystemError("remove", path);
}

}  // namespace platform
