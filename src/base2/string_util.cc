/*
 * Small ASCII-only text helpers: digit formatting into a caller's buffer, white-space trimming,
 * case folding and comparison, and a lenient leading-integer parser. Bytes at or above 0x80 are
 * never treated as letters or spaces.
 */
#include "base2/string_util.h"

#include <climits>

namespace base2 {

size_t FormatUnsigned(unsigned long long value, unsigned base, char* out) {
  char digits[64];
  size_t count = 0;
  // The do-while writes one digit even for zero, so 0 gives "0" and a count of 1. Digits come out
  // least significant first, and the loop below reverses them.
  do {
    digits[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value);
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  out[count] = '\0';
  return count;
}
namespace {

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view TrimWhitespace(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

int ParseLeadingInt(std::string_view text, int fallback) {
  size_t pos = 0;
  while (pos < text.size() && IsAsciiSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos == text.size() || text[pos] < '0' || text[pos] > '9') return fallback;
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    // Stopping just past INT_MAX keeps a long digit run from overflowing and still lets
    // "-2147483648" through. "+2147483648" passes this check and is refused once the sign is
    // applied.
    if (value > static_cast<long long>(INT_MAX) + 1) return fallback;
  }
  value = negative ? -value : value;
  if (value > INT_MAX || value < INT_MIN) return fallback;
  return static_cast<int>(value);
}

}  // namespace base2
