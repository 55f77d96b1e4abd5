/*
 * Reads and writes unsigned integers with the least significant byte first. Get16, Get32 and Get64
 * assemble a value from 2, 4 or 8 bytes (bytes 34 12 give 0x1234); Put16, Put32 and Put64 append
 * the low 2, 4 or 8 bytes of `value`, so Put32 of 0x12345678 appends 78 56 34 12.
 */
#ifndef QOR_COMPANIONS_COMMON_LITTLE_ENDIAN_H_
#define QOR_COMPANIONS_COMMON_LITTLE_ENDIAN_H_

// Little-endian fields, as ZIP, WAVE and the encrypted-file header store them.

#include <cstdint>
#include <string>

namespace companion {

inline uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const unsigned char* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

inline void Put16(std::string* out, uint64_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}
inline void Put32(std::string* out, uint64_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, (value >> 16) & 0xFFFF);
}
inline void Put64(std::string* out, uint64_t value) {
  Put32(out, value & 0xFFFFFFFF);
  Put32(out, value >> 32);
}

}  // namespace companion

#endif  // QOR_COMPANIONS_COMMON_LITTLE_ENDIAN_H_
