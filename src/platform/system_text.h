#ifndef QOR_PLATFORM_SYSTEM_TEXT_H_
#define QOR_PLATFORM_SYSTEM_TEXT_H_

#include <string>
#include <string_view>

// The narrow system text: the ANSI code page on Windows (936 on Chinese
// systems), UTF-8 elsewhere. Characters the code page cannot hold become the
// system's default character. Thread-safe.
namespace platform {

std::u16string SystemToUtf16(std::string_view text);
std::string Utf16ToSystem(std::u16string_view text);

// UTF-8 to and from the narrow system text.
std::string Utf8ToSystem(std::string_view text);
std::string SystemToUtf8(std::string_view text);

// The longest prefix of `text` of at most `max_bytes` that ends on a
// character boundary of the system text (never inside a multi-byte
// character).
size_t SystemTextPrefixLength(std::string_view text, size_t max_bytes);

}  // namespace platform

#endif  // QOR_PLATFORM_SYSTEM_TEXT_H_
