// The C interface: a handle is a package being written or one being read.

#include "quicksfs.h"

#include <memory>
#include <new>

#include "common/native_file.h"
#include "zip_reader.h"
#include "zip_writer.h"

namespace {

// The mode passed to QSFS_Open sets exactly one of writer or reader and leaves the other null.
// Each call checks the one it needs and returns QSFS_E_ARGUMENT without it.
struct Package {
  std::unique_ptr<quicksfs::ZipWriter> writer;
  std::unique_ptr<quicksfs::ZipReader> reader;
};

Package* FromHandle(QSFS_HANDLE handle) { return static_cast<Package*>(handle); }

}  // namespace

extern "C" {

QSFS_HANDLE QSFS_Open(const char* path, int mode) {
  try {
    std::string target = companion::TextFromCaller(path);
    // A path that converts to empty text gives no handle.
    if (target.empty()) return nullptr;
    auto package = std::make_unique<Package>();
    if (mode == QSFS_MODE_CREATE) {
      package->writer = std::make_unique<quicksfs::ZipWriter>(target);
      if (!package->writer->Begin()) return nullptr;
    } else if (mode == QSFS_MODE_READ) {
      package->reader = std::make_unique<quicksfs::ZipReader>();
      if (package->reader->Open(target) != QSFS_OK) return nullptr;
    } else {
      return nullptr;
    }
    // The caller now owns the Package until QSFS_Close. On every earlier return the unique_ptr
    // frees it.
    return package.release();
  } catch (...) {
    return nullptr;
  }
}

int QSFS_AddAllFiles(QSFS_HANDLE handle, const char* folder) {
  Package* package = FromHandle(handle);
  if (!package || !package->writer || !folder) return QSFS_E_ARGUMENT;
  try {
    return package->writer->AddFolder(companion::TextFromCaller(folder));
  } catch (...) {
    package->writer->Fail(QSFS_E_IO);
    return QSFS_E_IO;
  }
}

int QSFS_ExtractAllFiles(QSFS_HANDLE handle, const char* folder) {
  Package* package = FromHandle(handle);
  if (!package || !package->reader || !folder || !*folder) return QSFS_E_ARGUMENT;
  try {
    return package->reader->ExtractAll(companion::TextFromCaller(folder));
  } catch (...) {
    return QSFS_E_IO;
  }
}

int QSFS_Close(QSFS_HANDLE handle) {
  // The handle goes into a unique_ptr first, so the Package is freed on every path, including when
  // Finish throws.
  std::unique_ptr<Package> package(FromHandle(handle));
  if (!package) return QSFS_E_ARGUMENT;
  try {
    // Only a writer has work left on close; closing a reader just frees it.
    return package->writer ? package->writer->Finish() : QSFS_OK;
  } catch (...) {
    return QSFS_E_IO;
  }
}

}  // extern "C"
