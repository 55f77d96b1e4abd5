#include "base2/text_convert.h"

#include <cstdint>
#include <cstring>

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

// Texts are scanned a machine word at a time; ASCII is converted in blocks
// of 16 characters, a size every vector unit handles in one or two steps.
using Word = uint64_t;
typedef Word __attribute__((may_alias)) AliasedWord;
constexpr size_t kUnitsPerWord = sizeof(Word) / sizeof(char16_t);
constexpr size_t kBlock = 16;
constexpr Word kAsciiBytes = 0x8080808080808080u;  // set in any byte not ASCII
constexpr Word kAsciiUnits = 0xFF80FF80FF80FF80u;  // set in any unit not ASCII

// True when one of the four units in `word` is zero.
bool HasZeroUnit(Word word) { return ((word - 0x0001000100010001u) & ~word & 0x8000800080008000u) != 0; }

// True when the kBlock characters at `block` are all ASCII; `high` has the
// bits that only other characters set.
template <typename Unit>
bool IsAsciiBlock(const Unit* block, Word high) {
  Word any = 0;
  for (size_t i = 0; i < kBlock * sizeof(Unit) / sizeof(Word); ++i) {
    Word word;
    std::memcpy(&word, block + i * sizeof(Word) / sizeof(Unit), sizeof word);
    any |= word;
  }
  return (any & high) == 0;
}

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

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');  // never more code units than bytes
  char16_t* units_out = &out[0];
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t units = 0;
  bool valid = true;
  for (size_t pos = 0; pos < text.size();) {
    // Runs of ASCII, the common case (large payloads): checked a block at a
    // time and widened in a loop the compiler vectorises.
    while (text.size() - pos >= kBlock && IsAsciiBlock(bytes + pos, kAsciiBytes)) {
      for (size_t i = 0; i < kBlock; ++i) units_out[units + i] = bytes[pos + i];
      units += kBlock;
      pos += kBlock;
    }
    for (; pos < text.size() && bytes[pos] < 0x80; ++pos) units_out[units++] = bytes[pos];
    if (pos == text.size()) break;
    char32_t code = DecodeUtf8(text, pos, valid);
    if (code >= 0x10000) {
      code -= 0x10000;
      units_out[units++] = static_cast<char16_t>(0xD800 + (code >> 10));
      units_out[units++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      units_out[units++] = static_cast<char16_t>(code);
    }
  }
  out.resize(units);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  const char16_t* units = text.data();
  for (size_t i = 0; i < text.size();) {
    size_t run = i;
    while (text.size() - run >= kBlock && IsAsciiBlock(units + run, kAsciiUnits)) run += kBlock;
    while (run < text.size() && units[run] < 0x80) ++run;
    if (run > i) {
      size_t at = out.size();
      out.resize(at + (run - i));
      char* to = &out[at];
      for (size_t k = 0; k < run - i; ++k) to[k] = static_cast<char>(units[i + k]);
      i = run;
      continue;
    }
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      i += 2;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
      ++i;
    } else {
      AppendUtf8(out, unit);
      ++i;
    }
  }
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
