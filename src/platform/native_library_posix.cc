#include "platform/native_library.h"

#include <dlfcn.h>

namespace platform {

NativeLibrary* NativeLibrary::Load(const std::string& path, std::string* error) {
  // Modules are linked with $ORIGIN in their search path, so their own
  // folder is searched first for what they need.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();  // read here: the next dl call replaces it
    if (error) *error = why ? why : "dlopen failed";
    return nullptr;
  }
  return new NativeLibrary(handle);
}

void* NativeLibrary::GetFunction(const char* name, LookupError* error) const {
  dlerror();
  void* function = dlsym(handle_, name);
  if (!function && error) {
    const char* why = dlerror();  // dlsym keeps a text, not a code
    *error = {0, why ? why : "no such export"};
  }
  return function;
}

}  // namespace platform
