#ifndef QOR_PLATFORM_REPLACE_FILE_STEPS_H_
#define QOR_PLATFORM_REPLACE_FILE_STEPS_H_

// The system's part of RewriteFile (replace_file.h), one file per platform;
// the order of the steps is replace_file.cc's. Paths are narrow system text.
#include <string>

#include "platform/file_error.h"

namespace platform {
namespace replace_steps {

// Makes `temp` new and empty, only when it does not exist; `exists` says
// whether that was why it failed.
FileError CreateNew(const std::string& temp, unsigned mode, bool* exists);
// The file's contents on the disk, not only in the system's cache.
FileError Flush(const std::string& path);
// Renames `from` over `to` in one step.
FileError RenameOver(const std::string& from, const std::string& to);
void Remove(const std::string& path);
// This process's number, for temporary names.
unsigned long ProcessNumber();

}  // namespace replace_steps
}  // namespace platform

#endif  // QOR_PLATFORM_REPLACE_FILE_STEPS_H_
