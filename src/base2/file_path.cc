/*
 * Path helpers that treat slash and backslash alike as separators, working only on the text and
 * never on the file system.
 */
#include "base2/file_path.h"

#include <cctype>

namespace base2 {

std::string JoinPath(std::string_view dir, std::string_view component) {
  std::string joined(dir);
  // A trailing separator of either kind is kept as it is, and an empty dir gives the component
  // alone.
  if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += kPathSeparator;
  joined += component;
  return joined;
}

std::string_view BaseName(std::string_view path) {
  size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool IsLocalFilePath(std::string_view text) {
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) return true;
  // A drive needs a letter, a colon and a separator: "C:\\x" passes, while "C:x" and "C:" do not.
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

}  // namespace base2
