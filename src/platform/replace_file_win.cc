#include <windows.h>

#include <atomic>

#include "platform/replace_file.h"

namespace platform {

FileError SystemError(const std::string& step, const std::string& path) {
  return {step, path, static_cast<int>(GetLastError())};
}

namespace {

// The file's contents on the disk, not only in the system's cache.
FileError Flush(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError("flush", path);
  FileError error = FlushFileBuffers(file) ? FileError{} : SystemError("flush", path);
  CloseHandle(file);
  return error;
}

}  // namespace

FileError RewriteFile(const std::string& target, const std::function<FileError(const std::string& temp)>& write,
                      unsigned, Durability durability) {
  static std::atomic<unsigned> counter{0};
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Names are unique per process and call; one left by a crash is skipped.
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target + ".writing-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return {"create", temp, static_cast<int>(GetLastError())};
  CloseHandle(file);
  FileError written = write(temp);
  if (!written && durability == Durability::kOnDisk) written = Flush(temp);
  if (written) {
    DeleteFileA(temp.c_str());
    return written;
  }
  if (!MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    int code = static_cast<int>(GetLastError());
    DeleteFileA(temp.c_str());
    return {"rename", target, code};
  }
  return {};
}

std::string FileError::Describe() const {
  if (!*this) return "";
  return step + " " + path + ": error " + std::to_string(code);
}

}  // namespace platform
