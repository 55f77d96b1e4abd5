#ifndef QOR_BASE2_FILE_PATH_H_
#define QOR_BASE2_FILE_PATH_H_

#include <string>
#include <string_view>

namespace base2 {

// '\\' on Windows, '/' elsewhere (file_path_win.cc, file_path_posix.cc).
extern const char kPathSeparator;

// `dir` and `component` joined with this platform's separator, unless `dir`
// is empty or already ends with a separator of either kind.
std::string JoinPath(std::string_view dir, std::string_view component);

// The text after the last slash or backslash.
std::string_view BaseName(std::string_view path);

// Whether `text` is a local file path rather than an address: it starts with
// a separator ("/opt/app", "\\packages\\index.html") or a drive ("C:\\").
bool IsLocalFilePath(std::string_view text);

}  // namespace base2

#endif  // QOR_BASE2_FILE_PATH_H_
