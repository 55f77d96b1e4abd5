#ifndef QOR_COMPANIONS_COMMON_NATIVE_FILE_H_
#define QOR_COMPANIONS_COMMON_NATIVE_FILE_H_

// The small file layer the outside libraries share. Every path here is UTF-8
// on both platforms; `TextFromCaller` turns a text a caller passed through
// the C interface (UTF-8 on Linux, the ANSI code page on Windows) into it.
// Functions are thread-safe; a File object is used by one thread at a time,
// except ReadAt/WriteAt, which may run concurrently on one File.

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace companion {

std::string TextFromCaller(const char* path);

enum class Kind { kMissing, kFile, kDirectory, kLink, kOther };

struct Status {
  Kind kind = Kind::kMissing;
  uint64_t size = 0;
  int64_t mtime = 0;       // seconds since 1970, UTC
  uint32_t unix_mode = 0;  // permission bits where the platform has them
};

// lstat-like: a symbolic link (or reparse point) is reported as kLink.
Status StatNoFollow(const std::string& path);

struct DirEntry {
  std::string name;
  Status status;  // not following links
};
bool ListDirectory(const std::string& path, std::vector<DirEntry>* entries);

bool MakeDirectory(const std::string& path);  // true when it exists afterwards
// Makes `path` and every missing folder above it; an existing folder, or a
// link to one, is fine.
bool MakeDirectories(const std::string& path);
bool IsDirectory(const std::string& path);  // following links
bool RemoveFile(const std::string& path);
// Renames `from` over `to` in one step: readers see the old or the new file.
bool RenameOver(const std::string& from, const std::string& to);
bool SetModificationTime(const std::string& path, int64_t mtime);
bool SetExecutable(const std::string& path);
// The permission bits a new file gets: 0666 less the process's umask
// (nothing on Windows, where a new file inherits its folder's access).
uint32_t NewFileMode();
bool CanMakeSymbolicLinks();
bool MakeSymbolicLink(const std::string& target, const std::string& path);
bool ReadSymbolicLink(const std::string& path, std::string* target);
// Two names for one file on disk.
bool SameFile(const std::string& a, const std::string& b);

// The local calendar time of a Unix time (thread-safe).
bool ToLocalTime(int64_t unix_time, std::tm* out);

// The folder part of `path` including its last separator ("" for a bare name).
std::string FolderOf(const std::string& path);

// A test's hand on the writes, in the shape of LevelDB's
// FaultInjectionTestEnv: every write, flush and rename of the file layer is
// told to it first, in order ("write", "flush", "rename"), and fails when it
// answers false. None (null) outside tests.
class FileFaults {
 public:
  virtual ~FileFaults() = default;
  virtual bool Allow(const char* step) = 0;
};
void SetFileFaults(FileFaults* faults);
// The layer's own check before each step.
bool FileStepAllowed(const char* step);

// A folder held open, so that what is written below it lands in this very
// folder, whatever another account renames or replaces by path meanwhile.
// Its children are opened from it, never through a link (or reparse point);
// Path() names it for the path-based calls above: on Linux the folder's own
// handle (/proc/self/fd/N), on Windows its path, which cannot be renamed or
// deleted while held (the handle does not share deletion).
class HeldFolder {
 public:
  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // `path` as the caller names it (a link to a folder is followed).
  static HeldFolder Open(const std::string& path);
  // The folder `name` inside this one; not held when it is a link, not a
  // folder, or missing.
  HeldFolder OpenChild(const std::string& name) const;

  bool held() const { return handle_ != kInvalid; }
  const std::string& Path() const { return path_; }
  // Which folder on disk this is (device and number), to tell a replaced one.
  std::pair<uint64_t, uint64_t> Identity() const;

 private:
  static constexpr intptr_t kInvalid = -1;
  intptr_t handle_ = kInvalid;
  std::string path_;
};

class File;

// RenameOver for a target the caller still has open as `target_file`, which
// is closed either way. The last close of a replaced file frees its
// contents, tens of milliseconds for a file of some hundred megabytes that
// the caller need not wait for: on Linux the file stays open across the
// rename and is closed afterwards on a short-lived thread of its own.
// Windows cannot rename over an open file, so there it is closed first.
bool RenameOverOpenFile(const std::string& from, const std::string& to, File* target_file);

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool OpenRead(const std::string& path);
  // Creates a new, empty file beside `target` (same folder, so that
  // RenameOver can move it over the target) and returns its name. It is
  // private to this account from the moment it exists (0600 on POSIX): it
  // may receive a decrypted file's contents.
  bool CreateTempBeside(const std::string& target, std::string* temp_path);

  bool is_open() const { return handle_ != kInvalid; }
  bool Size(uint64_t* size) const;
  // Positional reads and writes; the file offset of Read/Write is untouched.
  bool ReadAt(uint64_t offset, void* buffer, size_t length, size_t* read) const;
  bool WriteAt(uint64_t offset, const void* buffer, size_t length) const;
  // Sequential reads and writes from the current offset.
  bool Read(void* buffer, size_t length, size_t* read);
  bool Write(const void* buffer, size_t length);
  bool Seek(uint64_t offset);
  bool Truncate(uint64_t length);
  bool Flush();  // to the disk, before a rename makes the file visible
  bool SetMode(uint32_t unix_mode);  // permission bits (nothing to do on Windows)
  uint32_t Mode() const;             // permission bits (0 on Windows)
  void Close();

 private:
  friend bool RenameOverOpenFile(const std::string& from, const std::string& to, File* target_file);

  enum class Creation { kCreated, kExists, kFailed };
  // Creates `path` for reading and writing, only when it does not exist.
  Creation PlatformCreateNew(const std::string& path);

  static constexpr intptr_t kInvalid = -1;
  intptr_t handle_ = kInvalid;
};

// A temporary file that is removed unless Commit renames it over its target.
class PendingFile {
 public:
  explicit PendingFile(std::string target) : target_(std::move(target)) {}
  ~PendingFile() { Discard(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool Create() { return file_.CreateTempBeside(target_, &temp_path_); }
  File& file() { return file_; }
  const std::string& temp_path() const { return temp_path_; }
  // The permission bits the file gets when it is committed (it is private
  // until then): a new file's (NewFileMode) unless set here.
  void set_mode(uint32_t unix_mode) { mode_ = unix_mode; }
  uint32_t mode() const { return mode_; }
  // Closes the file and renames it into place; `durable` first flushes it
  // to the disk, for files that replace the only copy of something.
  // `open_target`, if given, is the caller's own handle on the file being
  // replaced, closed by the rename (see RenameOverOpenFile).
  bool Commit(bool durable, File* open_target = nullptr);
  void Discard();

 private:
  std::string target_;
  std::string temp_path_;
  File file_;
  uint32_t mode_ = NewFileMode();
};

}  // namespace companion

#endif  // QOR_COMPANIONS_COMMON_NATIVE_FILE_H_
