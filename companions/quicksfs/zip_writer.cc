/*
 * Builds a ZIP package of a folder tree inside the pending temporary file held by out_. AddFolder
 * checks the folder, Collect walks it into a list of Items sorted by name, and WriteItems queues
 * deflate jobs for every non-empty regular file before writing the entries in that same order. For
 * each entry it writes a local header with placeholder fields, then the data, then patches the
 * header once the CRC and sizes are known, and keeps a Record for it. Finish uses these Records to
 * write the central directory, then commits the file. offset_ is the one write cursor every step
 * shares, and error_ sticks: once it is set, AddFolder returns it and Finish discards the file.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <algorithm>

#include "deflate_pipeline.h"
#include "quicksfs.h"
#include "whole_deflate.h"
#include "zip_format.h"

namespace quicksfs {

// One entry found by Collect; status carries the kind, size, mode and mtime that WriteItems later
// turns into the entry's record.
struct ZipWriter::Item {
  std::string name;  // relative, '/'-separated; folders end in '/'
  std::string path;
  companion::Status status;
};

namespace {

// The part of path that follows the prefix FolderOf returns; Collect compares it with listed names
// before calling the costlier SameFile check.
std::string BaseName(const std::string& path) { return path.substr(companion::FolderOf(path).size()); }

// The timestamp extra field stores the time in 4 unsigned bytes, so negative times and times above
// kMax32 get no field at all.
bool TimestampFits(int64_t mtime) { return mtime >= 0 && static_cast<uint64_t>(mtime) <= kMax32; }

// Nine bytes when the time fits: tag, length 5, a flags byte and the 32-bit time. PatchLocalHeader
// calls this again to find where the zip64 field starts, so both calls must give the same size for
// the same mtime.
std::string TimestampExtra(int64_t mtime) {
  std::string extra;
  if (!TimestampFits(mtime)) return extra;
  Put16(&extra, kExtraTimestamp);
  Put16(&extra, 5);
  extra.push_back(1);  // modification time present
  Put32(&extra, static_cast<uint64_t>(mtime));
  return extra;
}

}  // namespace

// offset_ moves only after a successful write, so a failed write leaves the cursor at the start of
// the bytes that failed.
bool ZipWriter::Write(const std::string& bytes) {
  if (!out_.file().WriteAt(offset_, bytes.data(), bytes.size())) return false;
  offset_ += bytes.size();
  return true;
}

// Once error_ is set, it is returned at once. StatNoFollow means a symbolic link to a folder
// counts as a wrong argument.
int ZipWriter::AddFolder(const std::string& folder) {
  if (error_ != 0) return error_;
  std::vector<Item> items;
  if (companion::StatNoFollow(folder).kind != companion::Kind::kDirectory) {
    error_ = QSFS_E_ARGUMENT;
  } else if (!Collect(folder, &items)) {
    error_ = QSFS_E_IO;
  } else {
    // A package is no more readable by other accounts than what it holds.
    uint32_t hidden = ~companion::StatNoFollow(folder).unix_mode & 0044;
    for (const Item& item : items) hidden |= ~item.status.unix_mode & 0044;
    out_.set_mode(out_.mode() & ~hidden);
    error_ = WriteItems(items);
  }
  return error_;
}

// Names sorted, so a package's order does not depend on the disk.
bool ZipWriter::Collect(const std::string& folder, std::vector<Item>* items) {
  std::string temp_name = BaseName(out_.temp_path());
  // A stack of (disk path, name prefix) pairs walked depth first; the final sort makes the walk
  // order irrelevant.
  std::vector<std::pair<std::string, std::string>> folders{{folder, ""}};  // path, name
  while (!folders.empty()) {
    // Copied out, because pop_back destroys the element that the binding would otherwise refer to.
    auto [path, prefix] = folders.back();
    folders.pop_back();
    std::vector<companion::DirEntry> entries;
    if (!companion::ListDirectory(path, &entries)) return false;
    for (const companion::DirEntry& entry : entries) {
      std::string child = path + "/" + entry.name;
      std::string name = prefix + entry.name;
      switch (entry.status.kind) {
        case companion::Kind::kDirectory:
          // A folder is both queued for descent and recorded as an entry of its own, with a
          // trailing '/'.
          folders.push_back({child, name + "/"});
          items->push_back({name + "/", child, entry.status});
          break;
        case companion::Kind::kFile:
          // The package being written may sit inside the folder it packs.
          if (entry.name == temp_name && companion::SameFile(child, out_.temp_path())) break;
          items->push_back({name, child, entry.status});
          break;
        // Links are packed as links; their targets are read later and are never followed here.
        case companion::Kind::kLink:
          items->push_back({name, child, entry.status});
          break;
        default:
          break;  // devices, sockets and pipes have no content to pack
      }
    }
  }
  // Names are compared byte by byte. "a/" sorts before "a/b" because it is a prefix of it, and
  // "a-b" sorts before "a/" because '-' is 0x2D and '/' is 0x2F.
  std::sort(items->begin(), items->end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  return true;
}

// Jobs are queued only for regular files of size above 0, which are exactly the entries that get
// kMethodDeflate below. The chunks that pipeline.Next returns therefore line up with the files in
// item order.
int ZipWriter::WriteItems(const std::vector<Item>& items) {
  std::vector<ChunkJob> jobs;
  for (const Item& item : items) {
    if (item.status.kind == companion::Kind::kFile && item.status.size > 0)
      DeflatePipeline::AddJobs(&item.path, item.status.size, &jobs);
  }
  DeflatePipeline pipeline(std::move(jobs), WorkerThreads());

  for (const Item& item : items) {
    Record record;
    record.name = item.name;
    record.mtime = item.status.mtime;
    // The header's start, which PatchLocalHeader needs to find the placeholder fields.
    record.offset = offset_;
    std::string link_target;
    switch (item.status.kind) {
      case companion::Kind::kDirectory:
        // The Unix type and mode go in the high 16 bits and the DOS attribute in the low bits.
        record.external = ((kUnixDirectory | (item.status.unix_mode & 07777)) << 16) | kDosDirectory;
        break;
      case companion::Kind::kLink:
        if (!companion::ReadSymbolicLink(item.path, &link_target)) return QSFS_E_IO;
        record.external = (kUnixLink | 0777) << 16;
        // The link target is written raw as the entry's data, so its size and its compressed size
        // are both the target's length.
        record.size = record.compressed = link_target.size();
        record.crc = Crc32(0, link_target.data(), link_target.size());
        break;
      default:
        record.external = (kUnixFile | (item.status.unix_mode & 07777)) << 16;
        record.size = item.status.size;
        record.method = record.size > 0 ? kMethodDeflate : kMethodStored;
        break;
    }
    // This is decided from the uncompressed size alone. Deflated data that does not shrink is
    // replaced by stored data, so compressed never ends up above size.
    record.zip64_local = record.size >= kMax32;
    if (!WriteLocalHeader(&record)) return QSFS_E_IO;
    uint64_t data_start = offset_;
    if (!link_target.empty() && !Write(link_target)) return QSFS_E_IO;

    if (record.method == kMethodDeflate) {
      uint64_t done = 0;
      uint32_t crc = 0;
      // Chunks are pulled until the file's whole length is covered. crc32_combine joins each
      // chunk's CRC onto the running CRC, starting from 0, which is the CRC of no data.
      while (done < record.size) {
        ChunkResult chunk;
        if (!pipeline.Next(&chunk) || !chunk.ok) return QSFS_E_IO;
        crc = static_cast<uint32_t>(crc32_combine(crc, chunk.crc, static_cast<z_off_t>(chunk.length)));
        if (!Write(chunk.deflated)) return QSFS_E_IO;
        done += chunk.length;
      }
      record.crc = crc;
      record.compressed = offset_ - data_start;
      // Data that does not shrink (pictures, archives) is stored as it is.
      if (record.compressed >= record.size && !WriteStoredFrom(item.path, &record, data_start)) return QSFS_E_IO;
    }
    // The method is patched as well, because WriteStoredFrom may have switched it to stored.
    if (!PatchLocalHeader(record)) return QSFS_E_IO;
    records_.push_back(std::move(record));
  }
  return QSFS_OK;
}

// Reads the file again in kChunkSize pieces; a short read counts as a failure. method and
// compressed change only once the whole copy has succeeded.
bool ZipWriter::WriteStoredFrom(const std::string& path, Record* record, uint64_t data_start) {
  companion::File in;
  if (!in.OpenRead(path)) return false;
  offset_ = data_start;
  std::string buffer(DeflatePipeline::kChunkSize, '\0');
  uint32_t crc = 0;
  for (uint64_t done = 0; done < record->size;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(record->size - done, buffer.size()));
    size_t got = 0;
    if (!in.ReadAt(done, &buffer[0], want, &got) || got != want) return false;
    crc = Crc32(crc, buffer.data(), got);
    if (!Write(buffer.substr(0, got))) return false;
    done += got;
  }
  // The file changed between the two reads: its first CRC no longer holds.
  if (crc != record->crc) return false;
  record->method = kMethodStored;
  record->compressed = record->size;
  return true;
}

bool ZipWriter::WriteLocalHeader(Record* record) {
  // The name's length must fit the header's 16-bit field.
  if (record->name.size() > kMax16) return false;
  std::string extra = TimestampExtra(record->mtime);
  if (record->zip64_local) {
    Put16(&extra, kExtraZip64);
    Put16(&extra, 16);
    Put64(&extra, 0);  // patched when the sizes are known
    Put64(&extra, 0);
  }
  std::string header;
  Put32(&header, kLocalHeaderSignature);
  // The fixed part adds up to 30 bytes: signature 4, version 2, flags 2, method 2, time 4, CRC 4,
  // two sizes of 4 each, and two lengths of 2 each. The method therefore sits at offset 8 and the
  // CRC at offset 14, which is where PatchLocalHeader writes.
  Put16(&header, record->zip64_local ? 45 : 20);
  Put16(&header, kFlagUtf8);
  Put16(&header, record->method);
  Put32(&header, DosDateTime(record->mtime));
  Put32(&header, 0);  // CRC and sizes, patched when known
  // kMax32 in a size field tells readers to look for the value in the zip64 extra field.
  Put32(&header, record->zip64_local ? kMax32 : 0);
  Put32(&header, record->zip64_local ? kMax32 : 0);
  Put16(&header, record->name.size());
  Put16(&header, extra.size());
  return Write(header + record->name + extra);
}

bool ZipWriter::PatchLocalHeader(const Record& record) {
  std::string fields;
  Put16(&fields, record.method);
  uint64_t at = record.offset + 8;
  if (!out_.file().WriteAt(at, fields.data(), fields.size())) return false;
  fields.clear();
  Put32(&fields, record.crc);
  Put32(&fields, record.zip64_local ? kMax32 : record.compressed);
  Put32(&fields, record.zip64_local ? kMax32 : record.size);
  if (!out_.file().WriteAt(record.offset + 14, fields.data(), fields.size())) return false;
  if (!record.zip64_local) return true;
  fields.clear();
  Put64(&fields, record.size);
  Put64(&fields, record.compressed);
  // The zip64 values follow the 30-byte header, the name, the timestamp field and the zip64 tag
  // and length. For a 5-byte name with a timestamp, that is offset + 30 + 5 + 9 + 4 = offset + 48,
  // uncompressed size first.
  uint64_t extra = record.offset + kLocalHeaderSize + record.name.size() + TimestampExtra(record.mtime).size() + 4;
  return out_.file().WriteAt(extra, fields.data(), fields.size());
}

bool ZipWriter::WriteCentralDirectory() {
  uint64_t start = offset_;
  std::string block;
  for (const Record& record : records_) {
    std::string zip64;
    // Only the fields that overflow go into the zip64 field, in the order size, compressed size,
    // offset; the matching 32-bit fields are clamped to kMax32 below.
    if (record.size >= kMax32) Put64(&zip64, record.size);
    if (record.compressed >= kMax32) Put64(&zip64, record.compressed);
    if (record.offset >= kMax32) Put64(&zip64, record.offset);
    std::string extra = TimestampExtra(record.mtime);
    if (!zip64.empty()) {
      Put16(&extra, kExtraZip64);
      Put16(&extra, zip64.size());
      extra += zip64;
    }
    Put32(&block, kCentralHeaderSignature);
    Put16(&block, (kHostUnix << 8) | 63);
    // Version 45 whenever this entry uses zip64 here or in its local header, otherwise 20.
    Put16(&block, zip64.empty() && !record.zip64_local ? 20 : 45);
    Put16(&block, kFlagUtf8);
    Put16(&block, record.method);
    Put32(&block, DosDateTime(record.mtime));
    Put32(&block, record.crc);
    Put32(&block, std::min(record.compressed, kMax32));
    Put32(&block, std::min(record.size, kMax32));
    Put16(&block, record.name.size());
    Put16(&block, extra.size());
    Put16(&block, 0);  // comment
    Put16(&block, 0);  // disk
    Put16(&block, 0);  // internal attributes
    Put32(&block, record.external);
    Put32(&block, std::min(record.offset, kMax32));
    block += record.name;
    block += extra;
    // Headers are written out in blocks of about 1 MiB, so a huge directory is never held whole in
    // memory.
    if (block.size() >= (1u << 20)) {
      if (!Write(block)) return false;
      block.clear();
    }
  }
  if (!Write(block)) return false;
  uint64_t size = offset_ - start, count = records_.size();
  std::string end;
  // A zip64 end record and its locator are added when the count, size or start overflow the
  // classic fields; the classic record then carries clamped values.
  if (count >= kMax16 || size >= kMax32 || start >= kMax32) {
    uint64_t zip64_end = offset_;
    Put32(&end, kZip64EndSignature);
    // The recorded size leaves out the signature and this size field, which together take 12
    // bytes.
    Put64(&end, kZip64EndSize - 12);
    Put16(&end, (kHostUnix << 8) | 63);
    Put16(&end, 45);
    Put32(&end, 0);  // this disk
    Put32(&end, 0);  // disk with the central directory
    Put64(&end, count);
    Put64(&end, count);
    Put64(&end, size);
    Put64(&end, start);
    Put32(&end, kZip64LocatorSignature);
    Put32(&end, 0);
    // The locator gives the offset of the zip64 end record just written.
    Put64(&end, zip64_end);
    Put32(&end, 1);  // disks in all
  }
  Put32(&end, kEndSignature);
  Put16(&end, 0);
  Put16(&end, 0);
  Put16(&end, std::min(count, kMax16));
  Put16(&end, std::min(count, kMax16));
  Put32(&end, std::min(size, kMax32));
  Put32(&end, std::min(start, kMax32));
  Put16(&end, 0);  // comment
  // The file is cut at the end record, so no bytes the file held beyond it stay in the package.
  return Write(end) && out_.file().Truncate(offset_);
}

int ZipWriter::Finish() {
  // The central directory is written and the file committed only while no failure has happened
  // yet. Any failure, earlier or here, discards the temporary file.
  if (error_ == 0 && !WriteCentralDirectory()) error_ = QSFS_E_IO;
  if (error_ == 0 && !out_.Commit(true)) error_ = QSFS_E_IO;
  if (error_ != 0) out_.Discard();
  return error_;
}

}  // namespace quicksfs
