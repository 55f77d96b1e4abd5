#ifndef QOR_PLATFORM_PATHS_H_
#define QOR_PLATFORM_PATHS_H_

#include <string>

#include "base2/file_path.h"

// These paths are UTF-8; the platform files convert at the system boundary.
// Paths kept in the narrow system text (the core's module paths, caddo's)
// say so where they are kept (platform/system_text.h converts). Thread-safe.
namespace platform {

using base2::kPathSeparator;
// What program file names end in: ".exe" on Windows, nothing elsewhere.
extern const char kExecutableSuffix[];
// What this build runs on, in words ("Linux x86_64", "Windows 32-bit").
extern const char kPlatformName[];

// The running executable's full path and its folder (no trailing separator).
std::string ExecutablePath();
std::string ExecutableDir();

// A path written with Windows separators, in this platform's form: unchanged
// on Windows, backslashes turned into slashes elsewhere.
std::string FromWindowsSeparators(std::string path);

// What two names of one file compare equal by on this platform's file
// system: ASCII case folded on Windows, the bytes as they are elsewhere.
std::string FileNameKey(std::string path);

}  // namespace platform

#endif  // QOR_PLATFORM_PATHS_H_
