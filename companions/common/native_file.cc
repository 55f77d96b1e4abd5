/*
 * Holds the file layer's shared parts: a process-wide FileFaults hook that FileStepAllowed
 * consults (no hook means every step is allowed), path helpers, move-only File and HeldFolder
 * handles, and the temp-file-and-rename writer. A PendingFile writes to a temporary beside its
 * target; Commit sets its mode, flushes it if asked, closes it and renames it over the target,
 * while Discard closes and deletes it. After a successful Commit the temporary path is cleared, so
 * a later Discard has nothing to remove.
 */
#include "native_file.h"

#include <atomic>
#include <random>

namespace companion {

namespace {
// Atomic, so installing or removing a hook while other threads check steps reads a whole pointer.
std::atomic<FileFaults*> g_faults{nullptr};
}  // namespace

void SetFileFaults(FileFaults* faults) { g_faults = faults; }

bool FileStepAllowed(const char* step) {
  FileFaults* faults = g_faults.load();
  return !faults || faults->Allow(step);
}

std::string FolderOf(const std::string& path) {
  // Both separators count; "a/b/c" gives "a/b/", and a path with no slash gives an empty string.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool MakeDirectories(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
  if (trimmed.empty() || IsDirectory(trimmed)) return true;
  std::string parent = FolderOf(trimmed);
  // The size test stops the recursion at a root: FolderOf("/") is "/" again, no shorter.
  if (!parent.empty() && parent.size() < trimmed.size() && !MakeDirectories(parent)) return false;
  // If creation fails but the folder now exists, for example made meanwhile by another process,
  // that still counts as success.
  return MakeDirectory(trimmed) || IsDirectory(trimmed);
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kInvalid;
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    // The old contents move into a local whose destructor runs at the end of the block, so the
    // previous folder is let go the same way as on destruction.
    HeldFolder gone(std::move(*this));
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kInvalid;
  }
  return *this;
}

File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

bool File::CreateTempBeside(const std::string& target, std::string* temp_path) {
  Close();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Up to 100 random names are tried; a name that exists leads to another try, and any other
    // failure ends the search.
    std::string candidate = target + ".~" + std::to_string(random() % 1000000000u) + ".tmp";
    switch (PlatformCreateNew(candidate)) {
      case Creation::kCreated:
        *temp_path = candidate;
        return true;
      case Creation::kExists:
        continue;
      case Creation::kFailed:
        return false;
    }
  }
  return false;
}

bool PendingFile::Commit(bool durable, File* open_target) {
  if (!file_.is_open()) return false;
  // The mode is applied and, for a durable commit, the data flushed while the file is still open.
  bool ok = file_.SetMode(mode_) && (!durable || file_.Flush());
  file_.Close();
  ok = ok && FileStepAllowed("rename") &&
       (open_target ? RenameOverOpenFile(temp_path_, target_, open_target) : RenameOver(temp_path_, target_));
  // The temporary now is the target; clearing the path keeps Discard from deleting anything
  // afterwards.
  if (ok) temp_path_.clear();
  return ok;
}

void PendingFile::Discard() {
  file_.Close();
  if (!temp_path_.empty()) RemoveFile(temp_path_);
  temp_path_.clear();
}

}  // namespace companion
