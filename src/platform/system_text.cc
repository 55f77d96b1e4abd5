/*
 * Converts between UTF-8 and the narrow system text by way of UTF-16, on every platform.
 */
#include "platform/system_text.h"

#include "base2/text_convert.h"

namespace platform {

std::string Utf8ToSystem(std::string_view text) { return Utf16ToSystem(base2::Utf8ToUtf16(text)); }

std::string SystemToUtf8(std::string_view text) { return base2::Utf16ToUtf8(SystemToUtf16(text)); }

}  // namespace platform
