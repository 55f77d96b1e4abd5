#ifndef QOR_COMPANIONS_QUICKSFS_ZIP_READER_H_
#define QOR_COMPANIONS_QUICKSFS_ZIP_READER_H_

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "entry_names.h"
#include "zip_format.h"

namespace quicksfs {

// Reads a ZIP file's central directory and extracts its entries.
class ZipReader {
 public:
  // QSFS_OK, or why the file is not a package this reader can use.
  int Open(const std::string& path);
  // Checks every entry first (names, methods, entries whose data overlaps)
  // and writes nothing when one fails; then
  // writes folders, files (in parallel, each through a temporary file) and
  // last the symbolic links.
  int ExtractAll(const std::string& folder) const;

  struct Entry : EntryRecord {
    uint16_t made_by = 0;
    uint16_t flags = 0;
    bool IsFolder() const;
    bool IsLink() const;
  };
  const std::deque<Entry>& entries() const { return entries_; }

 private:
  class DirectoryReader;
  int ReadCentralDirectory(DirectoryReader& directory, uint64_t count);
  bool EntriesApart() const;

  std::string path_;
  uint64_t file_size_ = 0;
  // Grown without copies: a directory of millions of entries is held once.
  std::deque<Entry> entries_;
  // An entry that makes the package unsafe was met while the directory was
  // read: nothing after it is held, and ExtractAll refuses at once.
  int refused_ = 0;
};

}  // namespace quicksfs

#endif  // QOR_COMPANIONS_QUICKSFS_ZIP_READER_H_
