#ifndef QOR_COMPANIONS_QUICKSFS_ZIP_FORMAT_H_
#define QOR_COMPANIONS_QUICKSFS_ZIP_FORMAT_H_

// The parts of the ZIP format (PKWARE APPNOTE 6.3) that packing and
// extraction share: record signatures, field limits, DOS times.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/little_endian.h"

namespace quicksfs {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;

constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraTimestamp = 0x5455;
constexpr uint16_t kExtraUnicodePath = 0x7075;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kFlagEncrypted = 1u << 0;
constexpr uint16_t kFlagUtf8 = 1u << 11;

constexpr uint16_t kHostUnix = 3;
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixLink = 0120000;
constexpr uint32_t kUnixDirectory = 0040000;
constexpr uint32_t kUnixFile = 0100000;
constexpr uint32_t kDosDirectory = 0x10;

constexpr uint64_t kMax16 = 0xFFFF;
constexpr uint64_t kMax32 = 0xFFFFFFFF;

using companion::Get16;
using companion::Get32;
using companion::Get64;
using companion::Put16;
using companion::Put32;
using companion::Put64;

// What the central directory holds of one entry, written or read.
struct EntryRecord {
  std::string name;  // UTF-8
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  uint64_t offset = 0;  // of its local header
  uint32_t external = 0;
  int64_t mtime = 0;
};

// MS-DOS date and time fields (local time, 2-second steps) of a Unix time,
// and back. Times before 1980 become 1980-01-01.
uint32_t DosDateTime(int64_t unix_time);
int64_t UnixTimeOfDos(uint32_t dos_date_time);

}  // namespace quicksfs

#endif  // QOR_COMPANIONS_QUICKSFS_ZIP_FORMAT_H_
