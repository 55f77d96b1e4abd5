#ifndef QOR_PLUGINS_SHARED_COMPANION_LIBRARY_H_
#define QOR_PLUGINS_SHARED_COMPANION_LIBRARY_H_

// An outside library (QuickSfs, Data, check_audio), loaded by name for one
// call and released at its end. Windows loads "<name>.dll" in the system's
// usual order (the program's folder first); Linux loads "lib<name>.so" from
// the program's folder.
#include <memory>
#include <string>

#include "platform/native_library.h"

namespace qor_module {

// Null when the library cannot be loaded, with the file and the system's
// reason (UTF-8) in `*why` when given.
std::unique_ptr<platform::NativeLibrary> LoadCompanionLibrary(const char* name, std::string* why = nullptr);

}  // namespace qor_module

#endif  // QOR_PLUGINS_SHARED_COMPANION_LIBRARY_H_
