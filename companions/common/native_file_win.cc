/*
 * Implements the file layer with Win32 wide-character calls: each UTF-8 path becomes UTF-16 on the
 * way in, and names come back as UTF-8. Handles are kept as intptr_t, with -1 meaning none.
 * Permission bits are synthesized from the read-only attribute, and symbolic links cannot be made
 * or read. Positional reads and writes pass an explicit offset in an OVERLAPPED on a synchronous
 * handle, and transfers are split into chunks of at most 1 GiB because the Win32 calls take 32-bit
 * lengths. Folders are held by handles that do not share deletion, so the path they were opened by
 * keeps naming them.
 */
#include <windows.h>


#include "native_file.h"

namespace companion {
namespace {

std::wstring Wide(const std::string& utf8, UINT code_page = CP_UTF8) {
  // The first call measures and the second fills. An empty input returns at once, since a zero
  // length is not accepted by the conversion calls.
  if (utf8.empty()) return std::wstring();
  int length = MultiByteToWideChar(code_page, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr, nullptr);
  return utf8;
}

// 100 ns ticks since 1601 to seconds since 1970, and back.
constexpr int64_t kEpochDifference = 11644473600LL;
int64_t UnixTime(FILETIME time) {
  // The two 32-bit halves join into one count of 100 ns ticks. Integer division drops sub-second
  // parts, so 116444736000000000 ticks give 11644473600 - 11644473600 = 0.
  int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return ticks / 10000000 - kEpochDifference;
}
FILETIME FileTime(int64_t unix_time) {
  // This is the reverse of UnixTime: 0 becomes 116444736000000000 ticks, which are split into low
  // and high 32-bit words.
  uint64_t ticks = static_cast<uint64_t>(unix_time + kEpochDifference) * 10000000ULL;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

Status StatusOf(DWORD attributes, DWORD size_high, DWORD size_low, FILETIME written) {
  Status status;
  // The reparse bit is tested first, so a folder junction is reported as kLink and not as
  // kDirectory. Nothing is ever kOther here.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    status.kind = Kind::kLink;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = Kind::kDirectory;
  } else {
    status.kind = Kind::kFile;
  }
  status.size = (static_cast<uint64_t>(size_high) << 32) | size_low;
  status.mtime = UnixTime(written);
  // This is an approximation: 0444 when read-only, else 0644, and folders gain execute bits,
  // giving 0555 or 0755.
  status.unix_mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
  if (status.kind == Kind::kDirectory) status.unix_mode |= 0111;
  return status;
}

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// One ReadFile or WriteFile moves at most 1 GiB.
DWORD ChunkOf(size_t left) { return static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left); }

// An explicit offset, which makes a read or write on a synchronous handle positional.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

// The caller's text is read in the ANSI code page, widened to UTF-16, then narrowed to UTF-8.
std::string TextFromCaller(const char* path) { return path ? Utf8(Wide(path, CP_ACP)) : std::string(); }

Status StatNoFollow(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The attributes come from the name itself, and it is the reparse bit in them that marks a link.
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return Status{};
  return StatusOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
}

bool ListDirectory(const std::string& path, std::vector<DirEntry>* entries) {
  WIN32_FIND_DATAW data;
  // Appending "\*" lists everything in the folder. Each entry's status comes from the find data,
  // with no separate lookup.
  HANDLE find = FindFirstFileW((Wide(path) + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    std::wstring name = data.cFileName;
    // In a do-while, continue jumps to the FindNextFileW condition, so skipping "." and ".." still
    // advances.
    if (name == L"." || name == L"..") continue;
    entries->push_back({Utf8(name), StatusOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                                             data.ftLastWriteTime)});
  } while (FindNextFileW(find, &data));
  // Only ERROR_NO_MORE_FILES marks a normal end; any other error means the listing stopped early.
  bool ok = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(find);
  return ok;
}

bool MakeDirectory(const std::string& path) {
  if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS && StatNoFollow(path).kind == Kind::kDirectory;
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& path) {
  std::wstring wide = Wide(path);
  // Clearing the attributes lets a read-only file be deleted. A failure here is ignored and shows
  // up in DeleteFileW instead.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(wide.c_str()) != 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameOverOpenFile(const std::string& from, const std::string& to, File* target_file) {
  // The handle is closed even when the rename then fails.
  target_file->Close();
  return RenameOver(from, to);
}

bool SetModificationTime(const std::string& path, int64_t mtime) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too. Only the last-write time is passed, so
  // creation and access times stay as they are.
  HANDLE file = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME time = FileTime(mtime);
  bool ok = SetFileTime(file, nullptr, nullptr, &time) != 0;
  CloseHandle(file);
  return ok;
}

bool SetExecutable(const std::string&) { return true; }  // no such permission bit

uint32_t NewFileMode() { return 0; }

HeldFolder::~HeldFolder() {
  if (handle_ != kInvalid) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

namespace {
// A folder's handle that keeps it from being renamed or deleted (no
// FILE_SHARE_DELETE); a reparse point is opened as itself and refused.
HANDLE OpenFolderHandle(const std::string& path, bool follow) {
  // The handle needs only listing and attribute rights. Without `follow`,
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link as itself, so the check below can refuse it.
  HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION info;
  // Both a non-folder and a reparse point are closed and refused. With `follow`, the opened target
  // must itself be a plain folder.
  if (!GetFileInformationByHandle(handle, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}
}  // namespace

HeldFolder HeldFolder::Open(const std::string& path) {
  HeldFolder folder;
  HANDLE handle = OpenFolderHandle(path, true);
  if (handle != INVALID_HANDLE_VALUE) {
    folder.handle_ = reinterpret_cast<intptr_t>(handle);
    // path_ is the caller's path as given, which later children are built on.
    folder.path_ = path;
  }
  return folder;
}

HeldFolder HeldFolder::OpenChild(const std::string& name) const {
  HeldFolder child;
  // Both separators are refused, so only a direct child is opened.
  if (handle_ == kInvalid || name.empty() || name.find_first_of("/\\") != std::string::npos) return child;
  std::string path = path_ + "\\" + name;
  // `follow` is false, so a child that is a link or junction is never held.
  HANDLE handle = OpenFolderHandle(path, false);
  if (handle != INVALID_HANDLE_VALUE) {
    child.handle_ = reinterpret_cast<intptr_t>(handle);
    child.path_ = path;
  }
  return child;
}

std::pair<uint64_t, uint64_t> HeldFolder::Identity() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle_ == kInvalid || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &info)) return {0, 0};
  // The identity is the volume serial number together with the 64-bit file index built from its
  // two halves.
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool File::SetMode(uint32_t) { return true; }

uint32_t File::Mode() const { return 0; }

bool CanMakeSymbolicLinks() { return false; }

bool MakeSymbolicLink(const std::string&, const std::string&) { return false; }

bool ReadSymbolicLink(const std::string&, std::string*) { return false; }

bool ToLocalTime(int64_t unix_time, std::tm* out) {
  __time64_t time = unix_time;
  // _localtime64_s returns 0 on success and takes a 64-bit time.
  return _localtime64_s(out, &time) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    // Access 0 asks only for information, and full sharing lets a file that others hold open still
    // be queried. Links are followed, and folders are allowed.
    HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(file, info) != 0;
    CloseHandle(file);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return identity(a, &ia) && identity(b, &ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool File::OpenRead(const std::string& path) {
  Close();
  // Sharing read and write lets other readers and writers keep the file open.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  // Only folders are refused here; any other handle that opens is kept.
  if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

File::Creation File::PlatformCreateNew(const std::string& path) {
  // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name. Sharing read only keeps other writers
  // and deleters out while the file is open.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? Creation::kExists : Creation::kFailed;
  handle_ = reinterpret_cast<intptr_t>(file);
  return Creation::kCreated;
}

bool File::Size(uint64_t* size) const {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(H(handle_), &value)) return false;
  *size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

// Synchronous handles take an explicit offset in OVERLAPPED, which makes
// these positional and safe to use from several threads at once.
bool File::ReadAt(uint64_t offset, void* buffer, size_t length, size_t* read) const {
  size_t done = 0;
  while (done < length) {
    OVERLAPPED at = At(offset + done);
    DWORD chunk = ChunkOf(length - done);
    DWORD got = 0;
    if (!ReadFile(H(handle_), static_cast<char*>(buffer) + done, chunk, &got, &at)) {
      // On a synchronous handle, reading at or past the end can fail with ERROR_HANDLE_EOF; that
      // is taken as end of file, not as an error.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (got == 0) break;
    done += got;
  }
  *read = done;
  return true;
}

bool File::WriteAt(uint64_t offset, const void* buffer, size_t length) const {
  if (!FileStepAllowed("write")) return false;
  size_t done = 0;
  while (done < length) {
    OVERLAPPED at = At(offset + done);
    DWORD chunk = ChunkOf(length - done);
    DWORD wrote = 0;
    // A zero-byte write counts as failure, so the loop cannot spin forever.
    if (!WriteFile(H(handle_), static_cast<const char*>(buffer) + done, chunk, &wrote, &at) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

bool File::Read(void* buffer, size_t length, size_t* read) {
  size_t done = 0;
  while (done < length) {
    DWORD chunk = ChunkOf(length - done);
    DWORD got = 0;
    // A null OVERLAPPED reads at the file pointer and advances it.
    if (!ReadFile(H(handle_), static_cast<char*>(buffer) + done, chunk, &got, nullptr)) return false;
    if (got == 0) break;
    done += got;
  }
  *read = done;
  return true;
}

bool File::Write(const void* buffer, size_t length) {
  if (!FileStepAllowed("write")) return false;
  size_t done = 0;
  while (done < length) {
    DWORD chunk = ChunkOf(length - done);
    DWORD wrote = 0;
    if (!WriteFile(H(handle_), static_cast<const char*>(buffer) + done, chunk, &wrote, nullptr) || wrote == 0)
      return false;
    done += wrote;
  }
  return true;
}

bool File::Seek(uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN) != 0;
}

bool File::Truncate(uint64_t length) {
  LARGE_INTEGER here = {}, current;
  // SetEndOfFile cuts the file at the file pointer, so the pointer is saved and moved to `length`
  // first. With the pointer at 100, Truncate(40) ends the file at 40 and puts the pointer back at
  // 100.
  if (!SetFilePointerEx(H(handle_), here, &current, FILE_CURRENT)) return false;
  bool ok = Seek(length) && SetEndOfFile(H(handle_));
  // The result of restoring the pointer is ignored; only the cut decides the return value.
  SetFilePointerEx(H(handle_), current, nullptr, FILE_BEGIN);
  return ok;
}

// The && skips the flush when the hook refuses.
bool File::Flush() { return FileStepAllowed("flush") && FlushFileBuffers(H(handle_)) != 0; }

void File::Close() {
  if (handle_ != kInvalid) CloseHandle(H(handle_));
  handle_ = kInvalid;
}

}  // namespace companion
