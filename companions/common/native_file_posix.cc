/*
 * Implements the file layer with POSIX calls. Paths go to the kernel unchanged, and a File or
 * HeldFolder keeps its descriptor in an intptr_t, where -1 means none. One helper builds each
 * Status from a stat result, so lstat, fstatat and the listing agree on kinds and modes. Every
 * write and flush first asks FileStepAllowed, so a test hook sees those steps in the order they
 * happen; reads never ask. Held folders are named through /proc/self/fd, so later path-based calls
 * reach the held folder and not whatever its old path names now.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "native_file.h"

namespace companion {
namespace {

// The kind is taken from the file-type bits, and anything else (fifo, socket, device) becomes
// kOther.
Status StatusOf(const struct stat& st) {
  Status status;
  if (S_ISREG(st.st_mode)) {
    status.kind = Kind::kFile;
  } else if (S_ISDIR(st.st_mode)) {
    status.kind = Kind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    status.kind = Kind::kLink;
  } else {
    status.kind = Kind::kOther;
  }
  status.size = static_cast<uint64_t>(st.st_size);
  status.mtime = st.st_mtime;
  // 07777 keeps the setuid, setgid and sticky bits as well as the nine permission bits.
  status.unix_mode = st.st_mode & 07777;
  return status;
}

int Fd(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// A null text becomes the empty string; Linux callers already pass UTF-8.
std::string TextFromCaller(const char* path) { return path ? path : ""; }

Status StatNoFollow(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return Status{};
  return StatusOf(st);
}

bool ListDirectory(const std::string& path, std::vector<DirEntry>* entries) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return false;
  int dir_fd = dirfd(dir);
  bool ok = true;
  // readdir returns null both at the end and on error, and it sets errno only on error, so errno
  // is cleared first to tell the two apart.
  errno = 0;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // The entry is looked up relative to the open directory without following links, so a link is
    // listed as kLink. On a failure the listing stops with false, and the entries already pushed
    // stay in `entries`.
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      break;
    }
    entries->push_back({name, StatusOf(st)});
  }
  if (errno != 0) ok = false;
  closedir(dir);
  return ok;
}

bool MakeDirectory(const std::string& path) {
  // mkdir's 0777 is reduced by the umask. A name that exists already counts only when lstat shows
  // a real directory; a link to one returns false.
  if (mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && StatNoFollow(path).kind == Kind::kDirectory;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RenameOver(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool RenameOverOpenFile(const std::string& from, const std::string& to, File* target_file) {
  bool renamed = RenameOver(from, to);
  // The handle is taken from `target_file` before it is closed, so the File is invalid afterwards
  // whether or not the rename worked.
  int fd = Fd(target_file->handle_);
  target_file->handle_ = File::kInvalid;
  if (fd < 0) return renamed;
  try {
    // The library holding this code stays loaded (-z nodelete), so the
    // thread may outlive the call and an unload.
    std::thread([fd] { close(fd); }).detach();
  } catch (const std::system_error&) {
    close(fd);  // no thread to spare: the caller waits, nothing more
  }
  return renamed;
}

bool SetModificationTime(const std::string& path, int64_t mtime) {
  struct timespec times[2];
  // UTIME_OMIT leaves the access time alone. AT_SYMLINK_NOFOLLOW sets a link's own time and not
  // its target's.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(mtime);
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SetExecutable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // Execute permission wherever read permission is granted, as umask allowed.
  mode_t mode = st.st_mode & 0777;
  // Shifting the read bits right by two turns each into the matching execute bit. For 0640: 0640 &
  // 0444 = 0440, shifted gives 0110, and the result is 0750.
  return chmod(path.c_str(), mode | ((mode & 0444) >> 2)) == 0;
}

uint32_t NewFileMode() {
  // umask() both reads and sets it, which another thread could see: read
  // it where the kernel shows it.
  static const uint32_t mode = [] {
    // 022 is used when the Umask line is missing. It is computed once, at the first call, so a
    // later umask change is not seen; with 022 the mode is 0666 & ~022 = 0644.
    uint32_t mask = 022;
    if (FILE* status = fopen("/proc/self/status", "re")) {
      char line[128];
      while (fgets(line, sizeof(line), status)) {
        if (sscanf(line, "Umask: %o", &mask) == 1) break;
      }
      fclose(status);
    }
    return 0666u & ~mask;
  }();
  return mode;
}

bool CanMakeSymbolicLinks() { return true; }

bool MakeSymbolicLink(const std::string& target, const std::string& path) {
  return symlink(target.c_str(), path.c_str()) == 0;
}

bool ReadSymbolicLink(const std::string& path, std::string* target) {
  // A result that fills the whole 4096-byte buffer may have been cut short, so it fails rather
  // than return a partial target.
  std::string buffer(4096, '\0');
  ssize_t length = readlink(path.c_str(), &buffer[0], buffer.size());
  if (length < 0 || static_cast<size_t>(length) >= buffer.size()) return false;
  buffer.resize(static_cast<size_t>(length));
  *target = buffer;
  return true;
}

bool ToLocalTime(int64_t unix_time, std::tm* out) {
  time_t time = static_cast<time_t>(unix_time);
  return localtime_r(&time, out) != nullptr;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // stat follows links, so a link and its target compare equal. The result is false when either
  // name is missing.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool File::OpenRead(const std::string& path) {
  // Closes any earlier handle first so that it is not leaked.
  Close();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Opening first and checking the open descriptor refuses directories, fifos and devices.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

File::Creation File::PlatformCreateNew(const std::string& path) {
  // O_EXCL fails when the name exists, even as a dangling link. 0600 is reduced by the umask,
  // which can only take bits away. kExists lets a caller tell a taken name from any other failure.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? Creation::kExists : Creation::kFailed;
  handle_ = fd;
  return Creation::kCreated;
}

HeldFolder::~HeldFolder() {
  if (handle_ != kInvalid) close(static_cast<int>(handle_));
}

// A folder's descriptor, named through /proc: the path resolves to the
// folder the descriptor holds, not to whatever its old path names now.
HeldFolder HeldFolder::Open(const std::string& path) {
  HeldFolder folder;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    folder.handle_ = fd;
    folder.path_ = "/proc/self/fd/" + std::to_string(fd);
  }
  return folder;
}

HeldFolder HeldFolder::OpenChild(const std::string& name) const {
  HeldFolder child;
  // Only a direct child is allowed: an empty name or one holding '/' is never opened.
  if (handle_ == kInvalid || name.empty() || name.find('/') != std::string::npos) return child;
  // O_NOFOLLOW makes a link fail and O_DIRECTORY makes a non-folder fail, so only a real subfolder
  // is held.
  int fd = openat(static_cast<int>(handle_), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    child.handle_ = fd;
    child.path_ = "/proc/self/fd/" + std::to_string(fd);
  }
  return child;
}

std::pair<uint64_t, uint64_t> HeldFolder::Identity() const {
  struct stat st;
  // {0, 0} stands for a folder that is not held, or one fstat could not read.
  if (handle_ == kInvalid || fstat(static_cast<int>(handle_), &st) != 0) return {0, 0};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool File::SetMode(uint32_t unix_mode) { return fchmod(Fd(handle_), unix_mode & 07777) == 0; }

uint32_t File::Mode() const {
  struct stat st;
  return fstat(Fd(handle_), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool File::Size(uint64_t* size) const {
  struct stat st;
  if (fstat(Fd(handle_), &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

// The loop retries on EINTR and carries on after short reads. A zero return means end of file, and
// the call still succeeds with a smaller count: on a 10-byte file, ReadAt(6, buffer, 8) reports 4.
bool File::ReadAt(uint64_t offset, void* buffer, size_t length, size_t* read) const {
  size_t done = 0;
  while (done < length) {
    ssize_t n = pread(Fd(handle_), static_cast<char*>(buffer) + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *read = done;
  return true;
}

bool File::WriteAt(uint64_t offset, const void* buffer, size_t length) const {
  // The hook is asked once per call, before any byte is written.
  if (!FileStepAllowed("write")) return false;
  size_t done = 0;
  while (done < length) {
    ssize_t n =
        pwrite(Fd(handle_), static_cast<const char*>(buffer) + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool File::Read(void* buffer, size_t length, size_t* read) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::read(Fd(handle_), static_cast<char*>(buffer) + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *read = done;
  return true;
}

bool File::Write(const void* buffer, size_t length) {
  if (!FileStepAllowed("write")) return false;
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(Fd(handle_), static_cast<const char*>(buffer) + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool File::Seek(uint64_t offset) { return lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0; }

bool File::Truncate(uint64_t length) { return ftruncate(Fd(handle_), static_cast<off_t>(length)) == 0; }

// The && skips the sync when the hook refuses. fdatasync writes the data and the metadata needed
// to read it back.
bool File::Flush() { return FileStepAllowed("flush") && fdatasync(Fd(handle_)) == 0; }

void File::Close() {
  if (handle_ != kInvalid) close(Fd(handle_));
  handle_ = kInvalid;
}

}  // namespace companion
