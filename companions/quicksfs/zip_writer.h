#ifndef QOR_COMPANIONS_QUICKSFS_ZIP_WRITER_H_
#define QOR_COMPANIONS_QUICKSFS_ZIP_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/native_file.h"
#include "zip_format.h"

namespace quicksfs {

// Writes a ZIP file into a temporary file beside its target; Finish renames
// it into place, so the target is never a half-written package.
class ZipWriter {
 public:
  explicit ZipWriter(const std::string& target) : target_(target), out_(target) {}

  bool Begin() { return out_.Create(); }
  // Adds everything below `folder`; a failure sticks and makes Finish fail.
  int AddFolder(const std::string& folder);
  // Writes the central directory and renames the package into place, or,
  // after a failure, removes it and returns that failure.
  int Finish();
  // Marks the package failed (an exception escaped a step).
  void Fail(int code) {
    if (error_ == 0) error_ = code;
  }

 private:
  struct Item;
  struct Record : EntryRecord {
    bool zip64_local = false;
  };

  bool Collect(const std::string& folder, std::vector<Item>* items);
  int WriteItems(const std::vector<Item>& items);
  bool WriteLocalHeader(Record* record);
  bool PatchLocalHeader(const Record& record);
  bool WriteStoredFrom(const std::string& path, Record* record, uint64_t data_start);
  bool WriteCentralDirectory();
  bool Write(const std::string& bytes);

  std::string target_;
  companion::PendingFile out_;
  uint64_t offset_ = 0;
  std::vector<Record> records_;
  int error_ = 0;
};

}  // namespace quicksfs

#endif  // QOR_COMPANIONS_QUICKSFS_ZIP_WRITER_H_
