/*
 * The Windows versions of the file operations, on Win32 and the C run-time. Narrow paths go to the
 * A functions as they are, or through StrToWstr to the W functions. CopyFileOver gets a temporary
 * name from platform::RewriteFile and fills it with CopyFileW. ComparablePath makes a path full,
 * resolves its longest existing prefix through an open handle's final name, appends the rest as
 * written and lowercases the whole.
 */
#include <windows.h>
// After windows.h:
#include <dbghelp.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "base2/text_convert.h"
#include "common/qor_core_plugin.h"
#include "file_system.h"
#include "platform/replace_file.h"

namespace caddo {
namespace {

// This cast works because wchar_t is 16 bits on Windows; the pointer is valid only while `text`
// lives and is not changed.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace

const char kSeparator = '\\';

bool Exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

bool FileLength(const std::string& path, int64_t* length) {
  std::FILE* file = std::fopen(path.c_str(), "rb");  // fails for a folder
  if (!file) return false;
  struct _stati64 info {};
  bool ok = _fstati64(_fileno(file), &info) == 0;
  if (ok) *length = info.st_size;
  std::fclose(file);
  return ok;
}

bool HideFromUser(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) != 0;
}

platform::FileError CopyFileOver(const std::string& from, const std::string& to) {
  std::u16string source = StrToWstr(from);
  DWORD attributes = GetFileAttributesW(Wide(source));
  if (attributes == INVALID_FILE_ATTRIBUTES) return {"open", from, static_cast<int>(GetLastError())};
  // Folders are refused before any temporary file is made, with ERROR_DIRECTORY as the code.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {"open", from, ERROR_DIRECTORY};
  return platform::RewriteFile(
      to,
      [&](const std::string& temp) {
        // FALSE lets CopyFileW overwrite the temporary name if it already exists.
        if (CopyFileW(Wide(source), Wide(StrToWstr(temp)), FALSE)) return platform::FileError{};
        return platform::SystemError("copy", temp);
      },
      0644, platform::Durability::kSourceRemains);
}

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool MakeSureDirectoryPathExists(const std::string& path) { return ::MakeSureDirectoryPathExists(path.c_str()) != 0; }

// As _splitpath splits, without its fixed-size buffers (a page's path may be
// long), and on characters: a double-byte character's second byte may be 0x5C.
std::string DriveAndFolderOf(const std::string& path) {
  std::u16string wide = StrToWstr(path);
  // Either slash counts: "C:\\a/b.txt" gives "C:\\a/".
  size_t separator = wide.find_last_of(u"\\/");
  if (separator != std::u16string::npos) return wstr2str(wide.substr(0, separator + 1));
  // With no slash, only a drive prefix remains: "C:b.txt" gives "C:".
  return wide.size() >= 2 && wide[1] == u':' ? wstr2str(wide.substr(0, 2)) : "";
}

std::string ComparablePath(const std::string& path) {
  std::u16string wide = StrToWstr(path);
  if (wide.empty()) return "";
  // ".." and "." go as Windows resolves them: by the text.
  DWORD size = GetFullPathNameW(Wide(wide), 0, nullptr, nullptr);
  if (size == 0) return "";
  std::u16string full(size, u'\0');
  size = GetFullPathNameW(Wide(wide), size, reinterpret_cast<wchar_t*>(&full[0]), nullptr);
  full.resize(size);
  // The longest part that exists, as the system finally names it (links and
  // junctions followed, long names, the stored case); the rest as written.
  std::u16string existing = full, rest;
  for (;;) {
    HANDLE handle = CreateFileW(Wide(existing), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      wchar_t final_name[32768];
      DWORD length = GetFinalPathNameByHandleW(handle, final_name, 32768, FILE_NAME_NORMALIZED);
      CloseHandle(handle);
      if (length > 0 && length < 32768) {
        existing.assign(reinterpret_cast<const char16_t*>(final_name), length);
        // The final name comes with a "\\\\?\\" prefix; "\\\\?\\UNC\\server\\share" is turned back
        // into "\\\\server\\share", and a local "\\\\?\\C:\\x" into "C:\\x".
        if (existing.compare(0, 8, u"\\\\?\\UNC\\") == 0) {
          existing = u"\\\\" + existing.substr(8);
        } else if (existing.compare(0, 4, u"\\\\?\\") == 0) {
          existing = existing.substr(4);
        }
      }
      break;
    }
    size_t separator = existing.find_last_of(u'\\');
    // The loop stops at a root such as "C:\\", whose only separator is its last character, or at a
    // path with no separator left.
    if (separator == std::u16string::npos || separator + 1 >= existing.size()) break;
    rest = existing.substr(separator) + rest;
    existing = existing.substr(0, separator);
    // A bare "C:" names the drive's current folder, so the root is tried as "C:\\".
    if (!existing.empty() && existing.back() == u':') existing += u'\\';
  }
  // Avoids a doubled separator: when only "C:\\" exists and rest is "\\new\\f.txt", the result is
  // "C:\\new\\f.txt".
  if (!existing.empty() && existing.back() == u'\\' && !rest.empty()) existing.pop_back();
  std::u16string result = existing + rest;
  // Lowercased in place, so paths that differ only in case compare equal.
  CharLowerBuffW(reinterpret_cast<wchar_t*>(&result[0]), static_cast<DWORD>(result.size()));
  return base2::Utf16ToUtf8(result);
}

}  // namespace caddo
