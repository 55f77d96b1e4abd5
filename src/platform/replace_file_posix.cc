#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/replace_file.h"

namespace platform {

FileError SystemError(const std::string& step, const std::string& path) { return {step, path, errno}; }

namespace {

// The file's contents on the disk, not only in the page cache.
FileError Flush(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemError("flush", path);
  FileError error = fsync(fd) == 0 ? FileError{} : SystemError("flush", path);
  close(fd);
  return error;
}

}  // namespace

FileError RewriteFile(const std::string& target, const std::function<FileError(const std::string& temp)>& write,
                      unsigned mode, Durability durability) {
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  // Names are unique per process and call; one left by a crash is skipped.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".writing-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {"create", temp, errno};
  close(fd);
  FileError written = write(temp);
  if (!written && durability == Durability::kOnDisk) written = Flush(temp);
  if (written) {
    unlink(temp.c_str());
    return written;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    int code = errno;
    unlink(temp.c_str());
    return {"rename", target, code};
  }
  return {};
}

std::string FileError::Describe() const {
  if (!*this) return "";
  return step + " " + path + ": " + (code ? std::strerror(code) : "failed");
}

}  // namespace platform
