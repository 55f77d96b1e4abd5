#include "platform/profile_writer.h"

#include <fstream>
#include <sstream>

#include "base2/ini_parser.h"
#include "platform/replace_file.h"

namespace platform {

bool SetProfileValue(const std::string& path, const char* section, const char* key, const std::string& value) {
  std::string bytes;
  if (std::ifstream stream{path, std::ios::binary}) {
    std::ostringstream read;
    read << stream.rdbuf();
    bytes = read.str();
  }
  // UTF-16 keeps a zero byte in every ASCII character: not edited byte-wise.
  if (bytes.find('\0') != std::string::npos) return false;
  return !ReplaceFileContents(path, base2::IniFile::SetValue(bytes, section, key, value));
}

}  // namespace platform
