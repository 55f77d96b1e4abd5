/*
 * Turns the 44-byte header into bytes and back, and builds each chunk's nonce from it.
 * EncodeHeader and DecodeHeader handle the fields in the same order at the same offsets, so bytes
 * EncodeHeader writes within the ceilings read back field for field. ChunkNonce uses only the
 * nonce prefix, the chunk index and the last-chunk flag, so a reader must decode the header before
 * it can rebuild any nonce.
 */
#include "data_format.h"

#include <cstring>

#include "common/little_endian.h"

namespace data {
namespace {

using companion::Get32;
using companion::Put32;

constexpr char kMagic[4] = {'Q', 'D', 'A', 'T'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kArgon2id = 1;

}  // namespace

// Appends the fields in layout order, including the zero bytes at offsets 7 and 43 that
// DecodeHeader requires. The result is always kHeaderSize bytes: 4 + 4 + 12 + 16 + 7 + 1.
std::string EncodeHeader(const Header& header) {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(static_cast<char>(kVersion));
  out.push_back(static_cast<char>(kArgon2id));
  out.push_back(static_cast<char>(header.chunk_log2));
  out.push_back(0);
  Put32(&out, header.passes);
  Put32(&out, header.memory_kib);
  Put32(&out, header.lanes);
  out.append(reinterpret_cast<const char*>(header.salt), kSaltSize);
  out.append(reinterpret_cast<const char*>(header.nonce_prefix), kNoncePrefixSize);
  out.push_back(0);
  return out;
}

bool DecodeHeader(const std::string& bytes, Header* header) {
  if (bytes.size() != kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Any byte at offset 4, 5, 7 or 43 that differs from what EncodeHeader writes counts as a
  // foreign format, so a later version or a different key derivation is refused instead of
  // misread.
  if (p[4] != kVersion || p[5] != kArgon2id || p[7] != 0 || p[43] != 0) return false;
  header->chunk_log2 = p[6];
  header->passes = Get32(p + 8);
  header->memory_kib = Get32(p + 12);
  header->lanes = Get32(p + 16);
  std::memcpy(header->salt, p + 20, kSaltSize);
  std::memcpy(header->nonce_prefix, p + 36, kNoncePrefixSize);
  // chunk_log2 from 12 to 24 keeps chunks between 4 KiB and 16 MiB. Memory must also be at least 8
  // KiB per lane, so with one lane the floor is 8 KiB.
  return header->chunk_log2 >= 12 && header->chunk_log2 <= 24 && header->passes >= 1 &&
         header->passes <= kMaxPasses && header->lanes >= 1 && header->lanes <= kMaxLanes &&
         header->memory_kib >= 8 * header->lanes && header->memory_kib <= kMaxMemoryKib;
}

void ChunkNonce(const Header& header, uint64_t index, bool last, uint8_t nonce[kNonceSize]) {
  std::memcpy(nonce, header.nonce_prefix, kNoncePrefixSize);
  // Writes the low 32 bits of index big-endian, so index 5 gives 00 00 00 05 after the prefix.
  // Higher bits are dropped, which is why both file functions refuse more than 0xFFFFFFFF chunks.
  for (int i = 0; i < 4; ++i) nonce[kNoncePrefixSize + i] = static_cast<uint8_t>(index >> (8 * (3 - i)));
  nonce[kNonceSize - 1] = last ? 1 : 0;
}

}  // namespace data
