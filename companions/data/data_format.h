#ifndef QOR_COMPANIONS_DATA_DATA_FORMAT_H_
#define QOR_COMPANIONS_DATA_DATA_FORMAT_H_

// The encrypted file: a 44-byte header, then the content in chunks, each
// encrypted with AES-256-GCM and followed by its 16-byte tag.
//
//   offset size
//   0      4    "QDAT"
//   4      1    format version, 1
//   5      1    key derivation, 1 = Argon2id
//   6      1    log2 of the chunk size (plain bytes per chunk)
//   7      1    0
//   8      4    Argon2id passes            (little-endian)
//   12     4    Argon2id memory in KiB     (little-endian)
//   16     4    Argon2id lanes             (little-endian)
//   20     16   salt
//   36     7    nonce prefix
//   43     1    0
//
// The key is Argon2id (32 bytes) of the byte 0x01 followed by the password.
// Chunk i's nonce is the prefix, i as 4 bytes big-endian, and 1 for the last
// chunk or 0 for the others: chunks cannot be reordered, dropped or cut off
// at the end without a tag failing. Every chunk authenticates the header
// followed by the code as associated data. An empty file has one empty
// chunk: the tag alone.

#include <cstddef>
#include <cstdint>
#include <string>

namespace data {

constexpr size_t kHeaderSize = 44;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
constexpr size_t kSaltSize = 16;
constexpr size_t kNoncePrefixSize = 7;
constexpr size_t kNonceSize = 12;

struct Header {
  uint8_t chunk_log2 = 20;  // 1 MiB
  uint32_t passes = 3;      // RFC 9106's second recommended setting
  uint32_t memory_kib = 64 * 1024;
  uint32_t lanes = 1;
  uint8_t salt[kSaltSize] = {};
  uint8_t nonce_prefix[kNoncePrefixSize] = {};

  uint64_t chunk_size() const { return uint64_t{1} << chunk_log2; }
};

// The key-derivation costs a reader accepts: what this library writes
// (Header's defaults) and no more, so that a crafted file of a hundred bytes
// cannot make one call take minutes and gigabytes.
constexpr uint32_t kMaxPasses = 3;
constexpr uint32_t kMaxMemoryKib = 64 * 1024;
constexpr uint32_t kMaxLanes = 1;

std::string EncodeHeader(const Header& header);
// False for anything this version did not write, or with key-derivation
// costs beyond the ceilings above.
bool DecodeHeader(const std::string& bytes, Header* header);

void ChunkNonce(const Header& header, uint64_t index, bool last, uint8_t nonce[kNonceSize]);

}  // namespace data

#endif  // QOR_COMPANIONS_DATA_DATA_FORMAT_H_
