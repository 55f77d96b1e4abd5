#ifndef QOR_BASE2_ASCII_BLOCKS_H_
#define QOR_BASE2_ASCII_BLOCKS_H_

// ASCII converted between UTF-8 and UTF-16 sixteen characters at a time, the
// fast road of the text conversions for large payloads: SSE2 where the build
// has it (every x86-64 build), eight bytes at a time otherwise.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace base2 {

constexpr size_t kAsciiBlock = 16;

#if defined(__SSE2__)

// Widens the block at `from` to `to` when it is all ASCII; false, with
// nothing written, otherwise.
inline bool WidenAsciiBlock(const unsigned char* from, char16_t* to) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  if (_mm_movemask_epi8(bytes) != 0) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
  return true;
}

// Narrows the block at `from` to `to` when it is all ASCII; false, with
// nothing written, otherwise.
inline bool NarrowAsciiBlock(const char16_t* from, char* to) {
  __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
  __m128i other = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(static_cast<short>(0xFF80)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(other, _mm_setzero_si128())) != 0xFFFF) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(low, high));
  return true;
}

#else

// True when no bit of `high` is set in the kAsciiBlock characters at `block`.
template <typename Unit>
bool HasOnlyLowBits(const Unit* block, uint64_t high) {
  uint64_t any = 0;
  for (size_t i = 0; i < kAsciiBlock * sizeof(Unit); i += sizeof any) {
    uint64_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(block) + i, sizeof word);
    any |= word;
  }
  return (any & high) == 0;
}

inline bool WidenAsciiBlock(const unsigned char* from, char16_t* to) {
  if (!HasOnlyLowBits(from, 0x8080808080808080u)) return false;
  for (size_t i = 0; i < kAsciiBlock; ++i) to[i] = from[i];
  return true;
}

inline bool NarrowAsciiBlock(const char16_t* from, char* to) {
  if (!HasOnlyLowBits(from, 0xFF80FF80FF80FF80u)) return false;
  for (size_t i = 0; i < kAsciiBlock; ++i) to[i] = static_cast<char>(from[i]);
  return true;
}

#endif

}  // namespace base2

#endif  // QOR_BASE2_ASCII_BLOCKS_H_
