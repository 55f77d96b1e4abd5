/*
 * Windows forms of RewriteFile's steps, using the narrow ANSI file calls: CREATE_NEW makes the
 * temporary file only when it is absent, FlushFileBuffers flushes it, MoveFileExA with
 * MOVEFILE_REPLACE_EXISTING renames it over the target, and the process id goes into temporary
 * names.
 */
#include <windows.h>


#include "platform/replace_file_steps.h"

namespace platform {

namespace replace_steps {

// Windows keeps no permission bits: the file takes its folder's access.
FileError CreateNew(const std::string& temp, unsigned, bool* exists) {
  // CREATE_NEW fails with ERROR_FILE_EXISTS for a taken name, which tells RewriteFile to try the
  // next name.
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  *exists = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
  if (file == INVALID_HANDLE_VALUE) return SystemError("create", temp);
  CloseHandle(file);
  return {};
}

FileError Flush(const std::string& path) {
  // FlushFileBuffers needs a handle with write access, hence GENERIC_WRITE on the existing file.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError("flush", path);
  FileError error = FlushFileBuffers(file) ? FileError{} : SystemError("flush", path);
  CloseHandle(file);
  return error;
}

FileError RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? FileError{} : SystemError("rename", to);
}

void Remove(const std::string& path) { DeleteFileA(path.c_str()); }

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

}  // namespace replace_steps

}  // namespace platform
