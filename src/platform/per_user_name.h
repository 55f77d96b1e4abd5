#ifndef QOR_PLATFORM_PER_USER_NAME_H_
#define QOR_PLATFORM_PER_USER_NAME_H_

#include <string>

// Linux only: Windows names these objects in its own namespaces.
namespace platform {

// `base` made unique for this user and this executable file, for names of
// objects all copies of the executable share: "<base>-<uid>-<hash of path>".
std::string PerUserName(const std::string& base);

// The folder for this user's runtime files: $XDG_RUNTIME_DIR, else a folder
// of the user's own in $TMPDIR or /tmp ("qor-shell-<uid>", mode 0700), else one in
// ~/.cache when another account holds that name (said in a log line).
std::string RuntimeDir();

// Whether `path` is a folder (not a link) of this user's that no one else
// may enter: where lock files and sockets of this program may be.
bool IsPrivateFolder(const std::string& path);

}  // namespace platform

#endif  // QOR_PLATFORM_PER_USER_NAME_H_
