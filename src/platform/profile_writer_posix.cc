#include "platform/profile_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <atomic>

#include "base2/ini_parser.h"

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
  std::string text = base2::IniFile::SetValue(bytes, section, key, value);
  static std::atomic<unsigned> counter{0};
  std::string temp = path + ".writing-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

}  // namespace platform
