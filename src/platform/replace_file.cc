/*
 * Replaces a file whole through a temporary file beside it: an empty file is made under a name
 * unique to this process and call, the caller's writer fills it, it may be flushed, and it is
 * renamed over the target. A test may install a FileFaults plan, which is asked before the write,
 * flush and rename steps and turns a refusal into that step's error. The system calls come from
 * replace_steps, one file per platform.
 */
#include "platform/replace_file.h"

#include <atomic>
#include <fstream>

#include "platform/replace_file_steps.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Shared by every thread; while it is null, Injected answers no error.
std::atomic<FileFaults*> g_faults{nullptr};

// A step the test's fault plan fails, as the system would.
FileError Injected(const char* step, const std::string& path) {
  FileFaults* faults = g_faults.load();
  return faults && !faults->Allow(step) ? FileError{step, path, 5} : FileError{};
}

}  // namespace

void SetFileFaults(FileFaults* faults) { g_faults = faults; }

FileError RewriteFile(const std::string& target, const std::function<FileError(const std::string& temp)>& write,
                      unsigned mode, Durability durability) {
  static std::atomic<unsigned> counter{0};
  std::string temp;
  FileError created{"create", target, 0};
  // Names are unique per process and call; one left by a crash is skipped.
  for (int attempt = 0; attempt < 100 && created; ++attempt) {
    temp = target + ".writing-" + std::to_string(replace_steps::ProcessNumber()) + "-" + std::to_string(counter++);
    bool exists = false;
    created = replace_steps::CreateNew(temp, mode, &exists);
    // A create failure other than a taken name ends the loop at once; on success `created` is
    // empty and the loop stops by its own condition.
    if (created && !exists) break;
  }
  // Nothing was made, so nothing needs removing.
  if (created) return created;
  FileError written = Injected("write", temp);
  if (!written) written = write(temp);
  if (!written && durability == Durability::kOnDisk) {
    written = Injected("flush", temp);
    if (!written) written = replace_steps::Flush(temp);
  }
  if (!written) written = Injected("rename", target);
  if (!written) written = replace_steps::RenameOver(temp, target);
  // Any failure after creation, the writer's included, removes the temporary file and leaves the
  // target as it was.
  if (written) replace_steps::Remove(temp);
  return written;
}

FileError ReplaceFileContents(const std::string& path, const std::string& bytes) {
  return RewriteFile(path, [&](const std::string& temp) {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return file.fail() ? FileError{"write", temp, 0} : FileError{};
  });
}

}  // namespace platform
