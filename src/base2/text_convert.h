#ifndef QOR_BASE2_TEXT_CONVERT_H_
#define QOR_BASE2_TEXT_CONVERT_H_

#include <string>
#include <string_view>

// Conversions between UTF-8 and UTF-16 (those to and from the narrow system
// text are platform/system_text.h's). Invalid input never fails: bad
// sequences become U+FFFD. Thread-safe.
namespace base2 {

std::u16string Utf8ToUtf16(std::string_view text);
// The same into `out`, whose memory is used again: only units past its
// present size are cleared first, and its capacity is kept.
void Utf8ToUtf16Into(std::string_view text, std::u16string& out);
std::string Utf16ToUtf8(std::u16string_view text);
bool IsValidUtf8(std::string_view text);

// The length in units of a zero-terminated UTF-16 text, as
// std::char_traits<char16_t>::length but a word at a time: texts that cross
// the C interfaces can be megabytes long.
size_t Utf16Length(const char16_t* text);
// The same for a text that may lack its terminator: at most `limit`.
size_t Utf16LengthWithin(const char16_t* text, size_t limit);
// A zero-terminated UTF-16 text handed over a C interface; null reads as "".
inline std::u16string_view Utf16View(const char16_t* text) {
  return text ? std::u16string_view(text, Utf16Length(text)) : std::u16string_view();
}

// A few large UTF-16 buffers kept for the next conversion: a page's
// megabytes of arguments would otherwise be converted into a new block
// each call, which the system maps and faults in page by page and unmaps
// when the call ends. Take gives a kept buffer (contents unspecified) or an
// empty one; Give keeps one whose capacity is large (at most kKept of them).
// Thread-safe.
class Utf16Buffers {
 public:
  static constexpr size_t kKept = 2;
  static constexpr size_t kLargeUnits = size_t{64} << 10;
  static std::u16string Take();
  static void Give(std::u16string buffer);
};

// The longest prefix of at most `max_bytes` bytes that does not split a
// UTF-8 character.
std::string CutUtf8(std::string_view text, size_t max_bytes);

}  // namespace base2

#endif  // QOR_BASE2_TEXT_CONVERT_H_
