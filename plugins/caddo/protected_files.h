#ifndef QOR_PLUGINS_CADDO_PROTECTED_FILES_H_
#define QOR_PLUGINS_CADDO_PROTECTED_FILES_H_

// The files the shell runs or trusts, which no action may write, replace,
// pack into, unpack into, encrypt or hide: everything directly in the
// program's folder (the program, its libraries, shell.ini), and the folders
// plugins/, webkit-extensions/, upgrade/, logs/ and packages/defaultpage/
// with packages/app.json. Paths are compared after ".." and links are
// resolved, and also by their own name in their folder (a link in the
// program's folder is the program's whatever it points to), without regard
// to case where the file system ignores it.
// Thread-safe.
#include <string>

namespace caddo {

// Whether `path` (narrow system text) is, or is inside, a protected file or
// folder; also when it cannot be resolved. Logs a line naming `action`
// when it is.
bool RefusedAsProtected(const std::string& path, const char* action);

// Whether the folder `path` is protected, lies in a protected folder or holds
// anything protected, however deep (a package unpacked into it could replace
// it). Logs a line when it does.
bool RefusedAsHoldingProtected(const std::string& path, const char* action);

}  // namespace caddo

#endif  // QOR_PLUGINS_CADDO_PROTECTED_FILES_H_
