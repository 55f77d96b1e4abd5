#include "platform/replace_file.h"

#include <windows.h>

#include <atomic>

namespace platform {

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  std::string temp =
      path + ".writing-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  ok = CloseHandle(file) && ok;
  if (ok && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileA(temp.c_str());
  return false;
}

}  // namespace platform
