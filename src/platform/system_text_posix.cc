/*
 * On POSIX the narrow system text is UTF-8, so conversions are plain UTF-8/UTF-16 ones and
 * prefixes end on UTF-8 character boundaries.
 */
#include "platform/system_text.h"

#include "base2/text_convert.h"

namespace platform {

std::u16string SystemToUtf16(std::string_view text) { return base2::Utf8ToUtf16(text); }

std::string Utf16ToSystem(std::u16string_view text) { return base2::Utf16ToUtf8(text); }

size_t SystemTextPrefixLength(std::string_view text, size_t max_bytes) {
  return base2::CutUtf8(text, max_bytes).size();
}

}  // namespace platform
