#ifndef QOR_PLUGINS_CADDO_FILE_SYSTEM_H_
#define QOR_PLUGINS_CADDO_FILE_SYSTEM_H_

// The file operations caddo's actions use. Paths are narrow system text (the
// ANSI code page on Windows, UTF-8 on Linux), relative ones against the
// current folder. Thread-safe.
#include <cstdint>
#include <string>

#include "platform/replace_file.h"

namespace caddo {

// The separator the folder answers end in: '\\' on Windows, '/' on Linux.
extern const char kSeparator;

// The C run-time's existence test (access mode 0): files and folders alike.
bool Exists(const std::string& path);

// The length of a file opened for binary reading; false when it cannot be
// opened as a file (a folder cannot).
bool FileLength(const std::string& path, int64_t* length);

// Makes a file or folder hidden to the user: Windows adds the hidden and
// system attributes; Linux lists its name in its folder's ".hidden", which
// file managers honour (names starting with a dot are hidden already).
bool HideFromUser(const std::string& path);

// Copies `from` over `to` (whose folder must exist): the copy is written under
// a temporary name beside `to` and renamed into place, so `to` is always
// either the old file or the whole new one.
platform::FileError CopyFileOver(const std::string& from, const std::string& to);

// Renames `from` over `to` in one step, replacing an older `to`.
bool RenameOver(const std::string& from, const std::string& to);

// Makes every missing folder of `path` up to its last separator.
bool MakeSureDirectoryPathExists(const std::string& path);

// The drive and folder parts of `path` as the C run-time's splitter gives
// them, ending in a separator ("" for a bare name).
std::string DriveAndFolderOf(const std::string& path);

// `path` made absolute (against the current folder), with "." and ".."
// resolved and the links and junctions of its existing part followed, in a
// form two paths compare in byte for byte: UTF-8, '/' or '\\' as the system
// has it, and on Windows case-folded with short names made long. Empty when
// it cannot be worked out.
std::string ComparablePath(const std::string& path);

// Whether the comparable path `path` is `folder` or lies below it.
bool IsWithin(const std::string& path, const std::string& folder);

}  // namespace caddo

#endif  // QOR_PLUGINS_CADDO_FILE_SYSTEM_H_
