#ifndef QOR_PLATFORM_SYSTEM_ERROR_H_
#define QOR_PLATFORM_SYSTEM_ERROR_H_

// The system's own words for an error code, for a log line: errno's text on
// Linux; on Windows the system's message for a GetLastError() code or an
// HRESULT, in the user's language. UTF-8, one line, never empty ("error
// <code>" when the system has no text). Thread-safe.
#include <string>

namespace platform {

std::string SystemErrorText(unsigned long code);

}  // namespace platform

#endif  // QOR_PLATFORM_SYSTEM_ERROR_H_
