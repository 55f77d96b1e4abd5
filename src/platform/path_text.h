#ifndef QOR_PLATFORM_PATH_TEXT_H_
#define QOR_PLATFORM_PATH_TEXT_H_

// Which text a path is in, where a call takes either: the narrow system text
// (the ANSI code page on Windows, the bytes the system names a file with
// elsewhere), which the design's narrow calls use, or UTF-8, which pages,
// modules' arguments and the engines use. system_text.h converts.
#include <string>

namespace platform {

struct SystemPath {
  std::string text;
};

struct Utf8Path {
  std::string text;
};

}  // namespace platform

#endif  // QOR_PLATFORM_PATH_TEXT_H_
