#include "base2/text_convert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "base2/ascii_blocks.h"

#if defined(__has_attribute)
#if __has_attribute(no_sanitize_address)
#define QOR_NOT_ADDRESS_SANITIZED __attribute__((no_sanitize_address))
#endif
#endif
#ifndef QOR_NOT_ADDRESS_SANITIZED
#define QOR_NOT_ADDRESS_SANITIZED
#endif

namespace base2 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// UTF-16 lengths are found a machine word at a time.
using Word = uint64_t;
typedef Word __attribute__((may_alias)) AliasedWord;
constexpr size_t kUnitsPerWord = sizeof(Word) / sizeof(char16_t);

// True when one of the four units in `word` is zero.
bool HasZeroUnit(Word word) { return ((word - 0x0001000100010001u) & ~word & 0x8000800080008000u) != 0; }

// Decodes one character at `pos`, advancing it; returns kReplacement for an
// invalid sequence (consuming one byte) and sets `valid` to false.
char32_t DecodeUtf8(std::string_view text, size_t& pos, bool& valid) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t extra;
  char32_t code;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    valid = false;
    return kReplacement;
  }
  if (text.size() - pos <= extra) {
    ++pos;
    valid = false;
    return kReplacement;
  }
  for (size_t i = 1; i <= extra; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      valid = false;
      return kReplacement;
    }
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++pos;
    valid = false;
    return kReplacement;
  }
  pos += extra + 1;
  return code;
}

// The character at `i` of a UTF-16 text, advancing `i`; a lone surrogate
// reads as kReplacement.
char32_t DecodeUtf16(std::u16string_view text, size_t& i) {
  char32_t unit = text[i++];
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return kReplacement;
}

size_t Utf8Size(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

char* WriteUtf8(char* to, char32_t code) {
  switch (Utf8Size(code)) {
    case 1:
      *to++ = static_cast<char>(code);
      break;
    case 2:
      *to++ = static_cast<char>(0xC0 | (code >> 6));
      *to++ = static_cast<char>(0x80 | (code & 0x3F));
      break;
    case 3:
      *to++ = static_cast<char>(0xE0 | (code >> 12));
      *to++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (code & 0x3F));
      break;
    default:
      *to++ = static_cast<char>(0xF0 | (code >> 18));
      *to++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *to++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return to;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  Utf8ToUtf16Into(text, out);
  return out;
}

void Utf8ToUtf16Into(std::string_view text, std::u16string& out) {
  if (out.size() < text.size()) out.resize(text.size());  // never more code units than bytes
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t units = 0;
  bool valid = true;
  for (size_t pos = 0; pos < text.size();) {
    if (text.size() - pos >= kAsciiBlock && WidenAsciiBlock(bytes + pos, &out[units])) {
      pos += kAsciiBlock;
      units += kAsciiBlock;
      continue;
    }
    char32_t code = DecodeUtf8(text, pos, valid);
    if (code >= 0x10000) {
      code -= 0x10000;
      out[units++] = static_cast<char16_t>(0xD800 + (code >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out[units++] = static_cast<char16_t>(code);
    }
  }
  out.resize(units);
}

namespace {

std::mutex& BuffersLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::vector<std::u16string>& KeptBuffers() {
  static auto* kept = new std::vector<std::u16string>;
  return *kept;
}

}  // namespace

std::u16string Utf16Buffers::Take() {
  std::lock_guard<std::mutex> hold(BuffersLock());
  std::vector<std::u16string>& kept = KeptBuffers();
  if (kept.empty()) return std::u16string();
  std::u16string buffer = std::move(kept.back());
  kept.pop_back();
  return buffer;
}

void Utf16Buffers::Give(std::u16string buffer) {
  if (buffer.capacity() < kLargeUnits) return;
  std::lock_guard<std::mutex> hold(BuffersLock());
  std::vector<std::u16string>& kept = KeptBuffers();
  if (kept.size() < kKept) kept.push_back(std::move(buffer));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Every unit makes at least one byte, so ASCII, the common case, fits at
  // once; `out` always has room for a byte for each unit still to come.
  std::string out(text.size(), '\0');
  size_t at = 0;
  for (size_t i = 0; i < text.size();) {
    if (text.size() - i >= kAsciiBlock && NarrowAsciiBlock(text.data() + i, &out[at])) {
      i += kAsciiBlock;
      at += kAsciiBlock;
      continue;
    }
    char32_t code = DecodeUtf16(text, i);
    size_t needed = at + Utf8Size(code) + (text.size() - i);
    if (needed > out.size()) out.resize(std::max(needed, out.size() + out.size() / 2));
    at = static_cast<size_t>(WriteUtf8(&out[at], code) - out.data());
  }
  out.resize(at);
  return out;
}

// Reads whole aligned words, as the C library's strlen does: the word that
// holds the terminator may reach past it, never past its page. The address
// sanitizer would report those bytes, so this function is not instrumented.
QOR_NOT_ADDRESS_SANITIZED size_t Utf16Length(const char16_t* text) {
  const char16_t* at = text;
  for (; reinterpret_cast<uintptr_t>(at) % sizeof(Word) != 0; ++at) {
    if (*at == 0) return static_cast<size_t>(at - text);
  }
  while (!HasZeroUnit(*reinterpret_cast<const AliasedWord*>(at))) at += kUnitsPerWord;
  while (*at != 0) ++at;
  return static_cast<size_t>(at - text);
}

size_t Utf16LengthWithin(const char16_t* text, size_t limit) {
  size_t length = 0;
  for (; limit - length >= kUnitsPerWord; length += kUnitsPerWord) {
    Word word;
    std::memcpy(&word, text + length, sizeof word);
    if (HasZeroUnit(word)) break;
  }
  while (length < limit && text[length] != 0) ++length;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  bool valid = true;
  for (size_t pos = 0; pos < text.size() && valid;) DecodeUtf8(text, pos, valid);
  return valid;
}

std::string CutUtf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t end = max_bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace base2
