#include <windows.h>
// After windows.h:
#include <dbghelp.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>

#include "common/qor_core_plugin.h"
#include "file_system.h"

namespace caddo {
namespace {

std::atomic<unsigned> g_temp_counter{0};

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

bool CopyFileOver(const std::string& from, const std::string& to) {
  std::u16string source = StrToWstr(from);
  std::u16string target = StrToWstr(to);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::u16string temp = target + u".caddo-" + StrToWstr(std::to_string(GetCurrentProcessId()) + "-" +
                                                          std::to_string(g_temp_counter++)) + u".tmp";
    if (!CopyFileW(Wide(source), Wide(temp), TRUE)) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    if (MoveFileExW(Wide(temp), Wide(target), MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileW(Wide(temp));
    return false;
  }
  return false;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool MakeSureDirectoryPathExists(const std::string& path) { return ::MakeSureDirectoryPathExists(path.c_str()) != 0; }

// As _splitpath splits, without its fixed-size buffers (a page's path may be
// long), and on characters: a double-byte character's second byte may be 0x5C.
std::string DriveAndFolderOf(const std::string& path) {
  std::u16string wide = StrToWstr(path);
  size_t separator = wide.find_last_of(u"\\/");
  if (separator != std::u16string::npos) return wstr2str(wide.substr(0, separator + 1));
  return wide.size() >= 2 && wide[1] == u':' ? wstr2str(wide.substr(0, 2)) : "";
}

}  // namespace caddo
