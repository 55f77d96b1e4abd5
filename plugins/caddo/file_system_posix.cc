/*
 * The Linux versions of the file operations, built on plain system calls. CopyFileOver gets a
 * temporary name from platform::RewriteFile and fills it through CopyContents, which prefers
 * copy_file_range and falls back to chunked reads and WriteAll. HideFromUser adds names to a
 * folder's ".hidden" list under one mutex, the only state these functions share. ComparablePath
 * lets realpath resolve the longest existing prefix of a path and adds the remaining parts by
 * their text.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <fstream>
#include <sstream>
#include <vector>

#include "file_system.h"
#include "platform/replace_file.h"

namespace caddo {
namespace {

// Loops because write may take fewer bytes than asked; an EINTR interruption retries, while any
// other error or a zero-byte write gives false.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The kernel's in-place copy where the file systems allow it, else read and
// write; the error names the call that failed.
platform::FileError CopyContents(int from, int to, off_t length, const std::string& source, const std::string& target) {
  off_t left = length;
  while (left > 0) {
    ssize_t copied = copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(left), 0);
    if (copied < 0 && errno == EINTR) continue;
    // These errors mean the kernel cannot copy between these two files, so the loop hands over to
    // read and write, which continue from wherever the file offsets already stand.
    if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
    if (copied < 0) return platform::SystemError("copy", target);
    if (copied == 0) return {};  // the source shrank meanwhile
    left -= copied;
  }
  if (left == 0) return {};
  // The fallback reads 1 MiB at a time until end of file, so it copies whatever the source holds
  // by then, not just `length` bytes.
  static constexpr size_t kChunk = 1 << 20;
  std::string buffer(kChunk, '\0');
  for (;;) {
    ssize_t got = read(from, buffer.data(), kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return platform::SystemError("read", source);
    if (got == 0) return {};
    if (!WriteAll(to, buffer.data(), static_cast<size_t>(got))) return platform::SystemError("write", target);
  }
}

// ".hidden" is read, changed and replaced whole: one writer at a time.
std::mutex g_hidden_list_lock;

}  // namespace

const char kSeparator = '/';

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool FileLength(const std::string& path, int64_t* length) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  if (ok) *length = info.st_size;
  close(fd);
  return ok;
}

bool HideFromUser(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  size_t slash = trimmed.rfind('/');
  std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "" : trimmed.substr(0, slash + 1);
  if (name.empty() || name == "/" || name == "." || name == "..") return false;
  // A dot name is hidden already, so nothing is written and the call still counts as done.
  if (name[0] == '.') return true;

  // The lock is held from the read to the replace, so two callers cannot both read the old list
  // and each drop the other's new name.
  std::lock_guard<std::mutex> hold(g_hidden_list_lock);
  std::string list_path = folder + ".hidden";
  std::string list;
  if (std::ifstream stream{list_path, std::ios::binary}) {
    std::ostringstream read;
    read << stream.rdbuf();
    list = read.str();
  }
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (line == name) return true;
  }
  // Starts the new name on its own line when the list does not end in a newline.
  if (!list.empty() && list.back() != '\n') list += '\n';
  return !platform::ReplaceFileContents(list_path, list + name + "\n");
}

platform::FileError CopyFileOver(const std::string& from, const std::string& to) {
  int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return {"open", from, errno};
  struct stat info {};
  if (fstat(source, &info) != 0 || S_ISDIR(info.st_mode)) {
    // If fstat fails, info stays zeroed and S_ISDIR is false, so errno is reported; a folder
    // reports EISDIR.
    int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(source);
    return {"open", from, code};
  }
  platform::FileError error = platform::RewriteFile(
      to,
      [&](const std::string& temp) {
        // The file is new and empty: opened without O_TRUNC, which ext4
        // would take for a replace-by-truncate and write back at close.
        int target = open(temp.c_str(), O_WRONLY | O_CLOEXEC);
        if (target < 0) return platform::SystemError("open", temp);
        platform::FileError error = CopyContents(source, target, info.st_size, from, temp);
        if (close(target) != 0 && !error) error = platform::SystemError("close", temp);
        return error;
      },
      info.st_mode & 07777, platform::Durability::kSourceRemains);
  // The source is closed only here because the callback reads from it during RewriteFile.
  close(source);
  return error;
}

bool RenameOver(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool MakeSureDirectoryPathExists(const std::string& path) {
  // Starting at index 1 skips the root's leading slash. Each prefix before a slash is made, so
  // "/a/b/c" makes "/a" and "/a/b" but not "c".
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    struct stat info {};
    // A failed mkdir is accepted when the prefix already is a folder; anything else in the way
    // ends the walk with false.
    if (mkdir(folder.c_str(), 0777) != 0 && (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
      return false;
    }
  }
  return true;
}

std::string DriveAndFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string ComparablePath(const std::string& path) {
  if (path.empty()) return "";
  std::string absolute = path;
  if (absolute[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return "";
    absolute = std::string(cwd) + "/" + absolute;
    free(cwd);
  }
  // The longest part that exists is resolved by the system (links, ".."
  // after links); the rest, which does not exist yet, part by part.
  std::vector<std::string> rest;
  std::string existing = absolute;
  char* resolved = nullptr;
  // Trims one part per failure: for "/home/u/x/../y", where x does not exist, rest collects "y",
  // "..", "x" until "/home/u" resolves, and the loop below gives "/home/u/y".
  while (!(resolved = realpath(existing.c_str(), nullptr))) {
    size_t slash = existing.find_last_of('/');
    if (slash == std::string::npos) return "";
    rest.push_back(existing.substr(slash + 1));
    existing = slash == 0 ? "/" : existing.substr(0, slash);
  }
  std::string result = resolved;
  free(resolved);
  for (auto part = rest.rbegin(); part != rest.rend(); ++part) {
    // Empty parts from doubled slashes, and "." parts, change nothing.
    if (part->empty() || *part == ".") continue;
    if (*part == "..") {
      size_t slash = result.find_last_of('/');
      // ".." drops the last part but never goes above "/".
      result = slash == 0 ? "/" : result.substr(0, slash);
    } else {
      result += (result == "/" ? "" : "/") + *part;
    }
  }
  return result;
}

}  // namespace caddo
