#include "protected_files.h"

#include <vector>

#include "base2/text_convert.h"
#include "caddo_common.h"
#include "file_system.h"
#include "platform/paths.h"
#include "platform/system_text.h"

namespace caddo {

std::string NamedPath(const std::string& path);

namespace {

struct ProtectedSet {
  std::string program_folder;
  std::vector<std::string> within;  // protected with everything below
};

// Resolved at every call: a protected name may be a link (the development
// run links packages/app.json to the app's source), made or changed at any
// time. Both the name and where it points are protected.
ProtectedSet Protected() {
  ProtectedSet set;
  std::string folder = platform::Utf8ToSystem(platform::ExecutableDir());
  set.program_folder = ComparablePath(folder);
  for (const char* name : {"plugins", "webkit-extensions", "upgrade", "logs", "packages/defaultpage",
                           "packages/app.json"}) {
    std::string child = folder + kSeparator;
    for (const char* c = name; *c; ++c) child += *c == '/' ? kSeparator : *c;
    set.within.push_back(ComparablePath(child));
    std::string named = NamedPath(child);
    if (!named.empty() && named != set.within.back()) set.within.push_back(named);
  }
  return set;
}

std::string ParentOf(const std::string& path) {
  size_t separator = path.find_last_of(kSeparator);
  return separator == std::string::npos ? "" : path.substr(0, separator == 0 ? 1 : separator);
}

void LogRefusal(const std::string& path, const char* action) {
  LogTagged(std::string(kActionPrefix) + action + ".  refused: " + Shown(path) +
            " is one of the program's own files");
}

}  // namespace

// Whether `resolved` (a comparable path) is a protected file or lies in a protected folder.
bool IsProtected(const ProtectedSet& set, const std::string& resolved) {
  bool found = resolved.empty() || resolved == set.program_folder || ParentOf(resolved) == set.program_folder;
  for (const std::string& root : set.within) found = found || IsWithin(resolved, root);
  return found;
}

// `path` with its folder resolved but its own name kept: a link in the
// program's folder (as an installed program's per-user folder has) is
// judged by its name there, not only by where it points.
std::string NamedPath(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == kSeparator)) trimmed.pop_back();
  size_t separator = trimmed.find_last_of(std::string("/") + kSeparator);
  if (separator == std::string::npos) return "";
  std::string name = trimmed.substr(separator + 1);
  if (name.empty() || name == "." || name == "..") return "";
  std::string folder = ComparablePath(separator == 0 ? trimmed.substr(0, 1) : trimmed.substr(0, separator));
  if (folder.empty()) return "";
  return folder + (folder.back() == kSeparator ? "" : std::string(1, kSeparator)) + name;
}

bool RefusedAsProtected(const std::string& path, const char* action) {
  const ProtectedSet set = Protected();
  std::string named = NamedPath(path);
  bool refused = IsProtected(set, ComparablePath(path)) || (!named.empty() && IsProtected(set, named));
  if (refused) LogRefusal(path, action);
  return refused;
}

bool RefusedAsHoldingProtected(const std::string& path, const char* action) {
  const ProtectedSet set = Protected();
  std::string resolved = ComparablePath(path);
  bool refused = resolved.empty() || IsWithin(set.program_folder, resolved);
  // A protected folder inside the destination, or the destination inside
  // one: a package's entries could land on what the program trusts
  // (packages/ holds the error page and app.json).
  for (const std::string& root : set.within) refused = refused || IsWithin(resolved, root) || IsWithin(root, resolved);
  if (refused) LogRefusal(path, action);
  return refused;
}

}  // namespace caddo
