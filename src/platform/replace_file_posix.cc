/*
 * POSIX forms of RewriteFile's steps: an exclusive open makes the temporary file, fsync flushes
 * it, rename puts it over the target, unlink removes it, and the process id goes into temporary
 * names.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/replace_file_steps.h"

namespace platform {

namespace replace_steps {

FileError CreateNew(const std::string& temp, unsigned mode, bool* exists) {
  // With O_EXCL a taken name fails with EEXIST, which tells RewriteFile to try another name.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  *exists = fd < 0 && errno == EEXIST;
  if (fd < 0) return SystemError("create", temp);
  close(fd);
  return {};
}

FileError Flush(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemError("flush", path);
  FileError error = fsync(fd) == 0 ? FileError{} : SystemError("flush", path);
  close(fd);
  return error;
}

FileError RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? FileError{} : SystemError("rename", to);
}

void Remove(const std::string& path) { unlink(path.c_str()); }

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace replace_steps

}  // namespace platform
