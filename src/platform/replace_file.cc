#include "platform/replace_file.h"

#include <fstream>

namespace platform {

FileError ReplaceFileContents(const std::string& path, const std::string& bytes) {
  return RewriteFile(path, [&](const std::string& temp) {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return file.fail() ? FileError{"write", temp, 0} : FileError{};
  });
}

}  // namespace platform
