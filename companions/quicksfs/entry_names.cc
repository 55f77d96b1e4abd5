/*
 * Checks the names and link targets in a package before anything is extracted. ParseEntryName
 * turns backslashes into slashes and rejects absolute names, drive letters and embedded NULs. It
 * then drops empty and "." parts and refuses ".." and any part that IsSafeNamePart rejects.
 * IsContainedLinkTarget accepts a relative target only when its ".." parts come first and do not
 * climb higher than the link is deep.
 */
#include "entry_names.h"

#include <cctype>

namespace quicksfs {
namespace {

// "a//b/" gives "a", "", "b" and "", so callers must skip empty parts.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

bool HasDriveLetter(const std::string& name) {
  return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

}  // namespace

bool ParseEntryName(const std::string& utf8_name, EntryPath* path) {
  std::string name = utf8_name;
  for (char& c : name) {
    if (c == '\\') c = '/';  // made on Windows by tools that keep its separator
  }
  if (name.empty() || name[0] == '/' || HasDriveLetter(name) || name.find('\0') != std::string::npos) return false;
  path->parts.clear();
  path->is_folder = name.back() == '/';
  for (const std::string& part : Split(name)) {
    if (part.empty() || part == ".") continue;
    if (part == ".." || !IsSafeNamePart(part)) return false;
    path->parts.push_back(part);
  }
  // "./" is accepted as a folder with no parts, the target folder itself; "." alone has neither
  // parts nor a trailing slash, so it is refused.
  return !path->parts.empty() || path->is_folder;
}

bool IsContainedLinkTarget(const EntryPath& link, const std::string& target) {
  if (target.empty() || target[0] == '/' || HasDriveLetter(target) || link.parts.empty()) return false;
  // A link at "a/b/l" has depth 2: "../../x" stays inside the folder, while a third ".." is
  // refused.
  size_t depth = link.parts.size() - 1;  // folders between the target folder and the link
  size_t ups = 0;
  bool descending = false;
  for (const std::string& part : Split(target)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." after a normal part is refused even where it would stay inside the folder, since
      // that part could itself be a link.
      if (descending || ++ups > depth) return false;
    } else {
      descending = true;
    }
  }
  return true;
}

}  // namespace quicksfs
