#include "zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "common/native_file.h"
#include "common/worker_threads.h"
#include "deflate_pipeline.h"
#include "quicksfs.h"
#include "whole_deflate.h"
#include "zip_format.h"

namespace quicksfs {
namespace {

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool ReadExactly(const companion::File& file, uint64_t offset, size_t length, std::string* out) {
  out->resize(length);
  size_t got = 0;
  return length == 0 || (file.ReadAt(offset, &(*out)[0], length, &got) && got == length);
}

// Fields of one extra block, by id.
std::map<uint16_t, std::string> ExtraFields(const std::string& extra) {
  std::map<uint16_t, std::string> fields;
  for (size_t at = 0; at + 4 <= extra.size();) {
    uint16_t id = Get16(Bytes(extra) + at), length = Get16(Bytes(extra) + at + 2);
    if (at + 4 + length > extra.size()) break;
    fields.emplace(id, extra.substr(at + 4, length));
    at += 4 + length;
  }
  return fields;
}

// A file entry's data, inflated and checked, written to a temporary file
// that replaces `target` only when everything matched.
class EntryWriter {
 public:
  EntryWriter(const companion::File& archive, const ZipReader::Entry& entry, WholeInflater* whole)
      : archive_(archive), entry_(entry), whole_(whole) {}

  int WriteTo(const std::string& target, uint64_t data_offset) {
    companion::PendingFile out(target);
    if (!out.Create()) return QSFS_E_IO;
    int code = entry_.method == kMethodStored ? Copy(out.file(), data_offset)
               : InMemory()                   ? InflateWhole(out.file(), data_offset)
                                              : Inflate(out.file(), data_offset);
    if (code != QSFS_OK) return code;
    if (written_ != entry_.size || crc_ != entry_.crc) return QSFS_E_CHECKSUM;
    if (!out.file().Truncate(entry_.size) || !out.Commit(false)) return QSFS_E_IO;
    return QSFS_OK;
  }

 private:
  static constexpr size_t kBlock = 256 * 1024;

  int Copy(const companion::File& out, uint64_t at) {
    std::string block;
    for (uint64_t done = 0; done < entry_.compressed;) {
      size_t length = static_cast<size_t>(std::min<uint64_t>(kBlock, entry_.compressed - done));
      if (!ReadExactly(archive_, at + done, length, &block)) return QSFS_E_CORRUPT;
      if (!Output(out, block.data(), length)) return QSFS_E_IO;
      done += length;
    }
    return QSFS_OK;
  }

  // Small entries are inflated in one call. A deflate stream is never much
  // larger than its data (zlib's bound: a 4,096th and a few bytes more), so
  // an entry that claims more is damaged, left for the stream reader to
  // report.
  bool InMemory() const {
    return entry_.size <= kWholeInflateLimit && entry_.compressed <= entry_.size + entry_.size / 1024 + 64;
  }

  int InflateWhole(const companion::File& out, uint64_t at) {
    std::string input, output(static_cast<size_t>(entry_.size), '\0');
    if (!ReadExactly(archive_, at, static_cast<size_t>(entry_.compressed), &input)) return QSFS_E_CORRUPT;
    switch (whole_->Inflate(input.data(), input.size(), &output[0], output.size())) {
      case InflateResult::kOk:
        break;
      case InflateResult::kWrongSize:
        return QSFS_E_CHECKSUM;
      case InflateResult::kBadData:
        return QSFS_E_CORRUPT;
    }
    for (size_t done = 0; done < output.size(); done += kBlock) {
      if (!Output(out, output.data() + done, std::min(kBlock, output.size() - done))) return QSFS_E_IO;
    }
    return QSFS_OK;
  }

  int Inflate(const companion::File& out, uint64_t at) {
    z_stream stream = {};
    if (inflateInit2(&stream, -15) != Z_OK) return QSFS_E_IO;
    std::string input, output(kBlock, '\0');
    uint64_t consumed = 0;
    int code = QSFS_OK, status = Z_OK;
    while (status != Z_STREAM_END && code == QSFS_OK) {
      if (stream.avail_in == 0) {
        size_t length = static_cast<size_t>(std::min<uint64_t>(kBlock, entry_.compressed - consumed));
        if (length == 0 || !ReadExactly(archive_, at + consumed, length, &input)) {
          code = QSFS_E_CORRUPT;  // the stream runs past the entry's data
          break;
        }
        consumed += length;
        stream.next_in = reinterpret_cast<Bytef*>(&input[0]);
        stream.avail_in = static_cast<uInt>(length);
      }
      stream.next_out = reinterpret_cast<Bytef*>(&output[0]);
      stream.avail_out = static_cast<uInt>(output.size());
      status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) {
        code = QSFS_E_CORRUPT;
      } else if (!Output(out, output.data(), output.size() - stream.avail_out)) {
        code = QSFS_E_IO;
      } else if (written_ > entry_.size) {
        code = QSFS_E_CHECKSUM;  // more data than the entry declares
      }
    }
    inflateEnd(&stream);
    return code;
  }

  // Writes a block; runs of zeros are skipped, which leaves a hole in the
  // file (read back as zeros) instead of writing them.
  bool Output(const companion::File& out, const char* data, size_t length) {
    crc_ = Crc32(crc_, data, length);
    bool zeros = std::all_of(data, data + length, [](char c) { return c == 0; });
    if (!zeros && !out.WriteAt(written_, data, length)) return false;
    written_ += length;
    return true;
  }

  const companion::File& archive_;
  const ZipReader::Entry& entry_;
  WholeInflater* whole_;
  uint64_t written_ = 0;
  uint32_t crc_ = 0;
};

std::string Join(const std::string& root, const std::vector<std::string>& parts, size_t count) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) path += "/" + parts[i];
  return path;
}

struct PlannedEntry {
  const ZipReader::Entry* entry;
  EntryPath path;
};

// The folders an extraction made or found, by their path below its target,
// and which folders on disk they are.
using Identities = std::map<std::string, std::pair<uint64_t, uint64_t>>;

// Holds the folder of `path`'s first `count` parts, opened part by part from
// `root`, never through a link, each the folder `noted` names. With `make`,
// missing folders are made and noted (one thread only; without it `noted`
// is only read).
int WalkTo(const companion::HeldFolder& root, const EntryPath& path, size_t count, Identities* noted, bool make,
           companion::HeldFolder* out) {
  companion::HeldFolder here = companion::HeldFolder::Open(root.Path());
  for (size_t depth = 1; depth <= count; ++depth) {
    const std::string& name = path.parts[depth - 1];
    std::string relative = Join("", path.parts, depth);
    bool known = noted->count(relative) != 0;
    if (make && !known) {
      std::string at = here.Path() + "/" + name;
      companion::Kind kind = companion::StatNoFollow(at).kind;
      if (kind == companion::Kind::kLink) return QSFS_E_UNSAFE;
      if (kind != companion::Kind::kDirectory && !companion::MakeDirectory(at)) return QSFS_E_IO;
    }
    companion::HeldFolder next = here.OpenChild(name);
    if (!next.held()) return QSFS_E_UNSAFE;
    if (make && !known) noted->emplace(relative, next.Identity());
    auto identity = noted->find(relative);
    if (identity == noted->end() || identity->second != next.Identity()) return QSFS_E_UNSAFE;
    here = std::move(next);
  }
  if (!here.held()) return QSFS_E_IO;
  *out = std::move(here);
  return QSFS_OK;
}

}  // namespace

bool ZipReader::Entry::IsFolder() const {
  return (!name.empty() && (name.back() == '/' || name.back() == '\\')) ||
         ((made_by >> 8) == kHostUnix && ((external >> 16) & kUnixTypeMask) == kUnixDirectory) ||
         ((made_by >> 8) != kHostUnix && (external & kDosDirectory) != 0 && size == 0);
}

bool ZipReader::Entry::IsLink() const {
  return (made_by >> 8) == kHostUnix && ((external >> 16) & kUnixTypeMask) == kUnixLink;
}

// The central directory, read in blocks as its records are parsed rather
// than whole: what the reader holds is its entries, not their bytes too.
class ZipReader::DirectoryReader {
 public:
  DirectoryReader(const companion::File& file, uint64_t start, uint64_t size)
      : file_(file), next_(start), end_(start + size) {}

  // The next `length` bytes, read from the file as needed; null past the directory.
  const unsigned char* Peek(size_t length) {
    if (buffer_.size() - at_ < length) {
      buffer_.erase(0, at_);
      at_ = 0;
      uint64_t wanted = std::min<uint64_t>(std::max<uint64_t>(length - buffer_.size(), kBlock), end_ - next_);
      std::string more;
      if (!ReadExactly(file_, next_, static_cast<size_t>(wanted), &more)) return nullptr;
      next_ += wanted;
      buffer_ += more;
      if (buffer_.size() < length) return nullptr;
    }
    return Bytes(buffer_) + at_;
  }
  void Skip(size_t length) { at_ += length; }

 private:
  static constexpr uint64_t kBlock = 1u << 20;
  const companion::File& file_;
  uint64_t next_, end_;
  std::string buffer_;
  size_t at_ = 0;
};

int ZipReader::Open(const std::string& path) {
  companion::File file;
  if (!file.OpenRead(path) || !file.Size(&file_size_)) return QSFS_E_IO;
  path_ = path;
  // The end record sits in the last 22 bytes plus at most 65,535 of comment.
  uint64_t tail_length = std::min<uint64_t>(file_size_, kEndSize + kMax16);
  std::string tail;
  if (tail_length < kEndSize || !ReadExactly(file, file_size_ - tail_length, static_cast<size_t>(tail_length), &tail))
    return QSFS_E_CORRUPT;
  size_t end = std::string::npos;
  for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (Get32(Bytes(tail) + at) == kEndSignature && at + kEndSize + Get16(Bytes(tail) + at + 20) == tail.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return QSFS_E_CORRUPT;
  const unsigned char* record = Bytes(tail) + end;
  uint64_t end_offset = file_size_ - tail_length + end;
  uint64_t count = Get16(record + 10), size = Get32(record + 12), start = Get32(record + 16);
  if (Get16(record + 4) != 0 || Get16(record + 6) != 0) return QSFS_E_UNSUPPORTED;  // split archives

  if (end_offset >= kZip64LocatorSize) {
    std::string locator, zip64;
    if (!ReadExactly(file, end_offset - kZip64LocatorSize, kZip64LocatorSize, &locator)) return QSFS_E_CORRUPT;
    if (Get32(Bytes(locator)) == kZip64LocatorSignature) {
      uint64_t zip64_offset = Get64(Bytes(locator) + 8);
      if (zip64_offset > end_offset || !ReadExactly(file, zip64_offset, kZip64EndSize, &zip64) ||
          Get32(Bytes(zip64)) != kZip64EndSignature)
        return QSFS_E_CORRUPT;
      count = Get64(Bytes(zip64) + 32);
      size = Get64(Bytes(zip64) + 40);
      start = Get64(Bytes(zip64) + 48);
      end_offset = zip64_offset;
    }
  }
  // The directory must lie before its end record, and every entry takes at
  // least a fixed header; this also bounds what is read into memory.
  if (start > end_offset || size > end_offset - start || count > size / kCentralHeaderSize ||
      size > (512u << 20))
    return QSFS_E_CORRUPT;
  DirectoryReader directory(file, start, size);
  return ReadCentralDirectory(directory, count);
}

int ZipReader::ReadCentralDirectory(DirectoryReader& directory, uint64_t count) {
  entries_.clear();
  refused_ = QSFS_OK;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* header = directory.Peek(kCentralHeaderSize);
    if (!header) return QSFS_E_CORRUPT;
    if (Get32(header) != kCentralHeaderSignature) return QSFS_E_CORRUPT;
    size_t name_length = Get16(header + 28), extra_length = Get16(header + 30), comment_length = Get16(header + 32);
    size_t record_length = kCentralHeaderSize + name_length + extra_length + comment_length;
    header = directory.Peek(record_length);
    if (!header) return QSFS_E_CORRUPT;
    const char* record = reinterpret_cast<const char*>(header);
    Entry entry;
    entry.made_by = Get16(header + 4);
    entry.flags = Get16(header + 8);
    entry.method = Get16(header + 10);
    entry.mtime = UnixTimeOfDos(Get32(header + 12));
    entry.crc = Get32(header + 16);
    entry.compressed = Get32(header + 20);
    entry.size = Get32(header + 24);
    entry.external = Get32(header + 38);
    entry.offset = Get32(header + 42);
    std::string raw_name(record + kCentralHeaderSize, name_length);
    auto extra = ExtraFields(std::string(record + kCentralHeaderSize + name_length, extra_length));

    // ZIP64 values appear only for the fields that overflowed, in this order.
    auto zip64 = extra.find(kExtraZip64);
    size_t next = 0;
    for (uint64_t* field : {&entry.size, &entry.compressed, &entry.offset}) {
      if (*field != kMax32) continue;
      if (zip64 == extra.end() || zip64->second.size() < next + 8) return QSFS_E_CORRUPT;
      *field = Get64(Bytes(zip64->second) + next);
      next += 8;
    }
    auto stamp = extra.find(kExtraTimestamp);
    if (stamp != extra.end() && stamp->second.size() >= 5 && (stamp->second[0] & 1))
      entry.mtime = Get32(Bytes(stamp->second) + 1);
    auto unicode = extra.find(kExtraUnicodePath);
    const std::string* unicode_name = nullptr;
    if (unicode != extra.end() && unicode->second.size() > 5 && unicode->second[0] == 1 &&
        Get32(Bytes(unicode->second) + 1) ==
            crc32(0, reinterpret_cast<const Bytef*>(raw_name.data()), static_cast<uInt>(raw_name.size())))
      unicode_name = &unicode->second;
    if (unicode_name) {
      entry.name = unicode_name->substr(5);
    } else if (entry.flags & kFlagUtf8) {
      entry.name = raw_name;
    } else {
      entry.name = LegacyNameToUtf8(raw_name);
    }
    directory.Skip(record_length);
    // An unsafe name refuses the package: nothing after it is read or held.
    EntryPath checked;
    if (!ParseEntryName(entry.name, &checked)) {
      entries_.clear();
      refused_ = QSFS_E_UNSAFE;
      return QSFS_OK;
    }
    entries_.push_back(std::move(entry));
  }
  return QSFS_OK;
}

// Whether every entry's data lies apart from every other's. Central records
// that share their data (a "zip bomb" of overlapping entries) would write
// the same compressed bytes out again and again.
bool ZipReader::EntriesApart() const {
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // local header, its end at the least
  for (const Entry& entry : entries_) {
    if (entry.IsFolder() && entry.compressed == 0) continue;
    spans.push_back({entry.offset, entry.offset + kLocalHeaderSize + entry.compressed});
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) return false;
  }
  return true;
}

int ZipReader::ExtractAll(const std::string& folder) const {
  if (refused_ != QSFS_OK) return refused_;
  // 1. Check every entry before writing anything; a later entry of a name
  //    replaces an earlier one.
  std::map<std::string, PlannedEntry> by_name;
  for (const Entry& entry : entries_) {
    PlannedEntry planned{&entry, {}};
    if (!ParseEntryName(entry.name, &planned.path)) return QSFS_E_UNSAFE;
    if (entry.flags & kFlagEncrypted) return QSFS_E_UNSUPPORTED;
    if (entry.IsFolder()) {
      planned.path.is_folder = true;
    } else if (entry.method != kMethodStored && entry.method != kMethodDeflate) {
      return QSFS_E_UNSUPPORTED;
    }
    if (entry.offset >= file_size_) return QSFS_E_CORRUPT;
    if (planned.path.parts.empty()) continue;  // the target folder itself
    by_name[Join("", planned.path.parts, planned.path.parts.size())] = planned;
  }
  if (!EntriesApart()) return QSFS_E_CORRUPT;
  companion::File archive;
  if (!archive.OpenRead(path_)) return QSFS_E_IO;
  std::vector<std::pair<const PlannedEntry*, std::string>> links;  // and their targets
  for (const auto& named : by_name) {
    const PlannedEntry& planned = named.second;
    if (!planned.entry->IsLink()) continue;
    std::string target;
    if (planned.entry->method != kMethodStored || planned.entry->size > 4096 ||
        !ReadExactly(archive, planned.entry->offset, kLocalHeaderSize, &target))
      return QSFS_E_CORRUPT;
    uint64_t data = planned.entry->offset + kLocalHeaderSize + Get16(Bytes(target) + 26) +
                    Get16(Bytes(target) + 28);
    if (!ReadExactly(archive, data, static_cast<size_t>(planned.entry->size), &target)) return QSFS_E_CORRUPT;
    if (!IsContainedLinkTarget(planned.path, target)) return QSFS_E_UNSAFE;
    links.push_back({&planned, target});
  }

  // 2. Folders, one by one, each opened from its parent as it is made: none
  //    may be a link (links are made last, so none of this extraction's is
  //    met here), and each one's identity is kept, so that no file goes
  //    into a folder another account swapped in meanwhile.
  if (!companion::MakeDirectories(folder)) return QSFS_E_IO;
  companion::HeldFolder root = companion::HeldFolder::Open(folder);
  if (!root.held()) return QSFS_E_IO;
  Identities made;
  std::vector<const PlannedEntry*> files;
  for (const auto& named : by_name) {
    const PlannedEntry& planned = named.second;
    size_t parents = planned.path.is_folder ? planned.path.parts.size() : planned.path.parts.size() - 1;
    companion::HeldFolder ignored;
    int code = WalkTo(root, planned.path, parents, &made, true, &ignored);
    if (code != QSFS_OK) return code;
    if (!planned.path.is_folder && !planned.entry->IsLink()) files.push_back(&planned);
  }

  // 3. Files, on several threads.
  std::atomic<size_t> next{0};
  std::atomic<int> failure{QSFS_OK};
  auto work = [&] {
    companion::File own;
    WholeInflater inflater;
    if (!own.OpenRead(path_)) {
      failure = QSFS_E_IO;
      return;
    }
    for (size_t i; failure == QSFS_OK && (i = next++) < files.size();) {
      const PlannedEntry& planned = *files[i];
      companion::HeldFolder parent;
      int code = WalkTo(root, planned.path, planned.path.parts.size() - 1, &made, false, &parent);
      std::string target = parent.Path() + "/" + planned.path.parts.back();
      std::string local;
      if (code != QSFS_OK) {
        // the folder is no longer the one this extraction made
      } else if (!ReadExactly(own, planned.entry->offset, kLocalHeaderSize, &local) ||
          Get32(Bytes(local)) != kLocalHeaderSignature) {
        code = QSFS_E_CORRUPT;
      } else if (companion::StatNoFollow(target).kind == companion::Kind::kDirectory) {
        code = QSFS_E_IO;
      } else {
        uint64_t data = planned.entry->offset + kLocalHeaderSize + Get16(Bytes(local) + 26) +
                        Get16(Bytes(local) + 28);
        if (data > file_size_ || planned.entry->compressed > file_size_ - data) {
          code = QSFS_E_CORRUPT;
        } else {
          code = EntryWriter(own, *planned.entry, &inflater).WriteTo(target, data);
        }
      }
      if (code == QSFS_OK) {
        companion::SetModificationTime(target, planned.entry->mtime);
        if ((planned.entry->made_by >> 8) == kHostUnix && ((planned.entry->external >> 16) & 0111))
          companion::SetExecutable(target);
      }
      int none = QSFS_OK;
      if (code != QSFS_OK) failure.compare_exchange_strong(none, code);
    }
  };
  if (!files.empty()) {
    companion::RunOnThreads(static_cast<unsigned>(std::min<size_t>(WorkerThreads(), files.size())), work);
  }
  if (failure != QSFS_OK) return failure;

  // 4. Links, last, so that no file above was written through one.
  for (const auto& link : links) {
    companion::HeldFolder parent;
    int code = WalkTo(root, link.first->path, link.first->path.parts.size() - 1, &made, false, &parent);
    if (code != QSFS_OK) return code;
    std::string at = parent.Path() + "/" + link.first->path.parts.back();
    companion::Kind kind = companion::StatNoFollow(at).kind;
    if (kind == companion::Kind::kDirectory) return QSFS_E_IO;
    if (kind != companion::Kind::kMissing) companion::RemoveFile(at);
    // Where links cannot be made (Windows) the entry is left out.
    if (companion::CanMakeSymbolicLinks() && !companion::MakeSymbolicLink(link.second, at)) return QSFS_E_IO;
  }
  return QSFS_OK;
}

}  // namespace quicksfs
