#include "platform/native_library.h"

#include <dlfcn.h>

namespace platform {

std::string NativeLibrary::Failure::Describe() const {
  return text.compare(0, file.size(), file) == 0 ? text : file + ": " + text;
}

std::unique_ptr<NativeLibrary> NativeLibrary::Load(const SystemPath& path, Failure* why) {
  // Modules are linked with $ORIGIN in their search path, so their own
  // folder is searched first for what they need.
  void* handle = dlopen(path.text.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = dlerror();  // read here: the next dl call replaces it
    if (why) *why = {path.text, 0, text ? text : "dlopen failed"};
    return nullptr;
  }
  return std::unique_ptr<NativeLibrary>(new NativeLibrary(handle, path.text));
}

// Paths are bytes here; UTF-8 ones are as they are.
std::unique_ptr<NativeLibrary> NativeLibrary::Load(const Utf8Path& path, Failure* why) {
  return Load(SystemPath{path.text}, why);
}

NativeLibrary::~NativeLibrary() { dlclose(handle_); }

void* NativeLibrary::GetFunction(const char* name, Failure* why) const {
  dlerror();
  void* function = dlsym(handle_, name);
  if (!function && why) {
    const char* text = dlerror();  // dlsym keeps a text, not a code
    *why = {file_, 0, text ? text : "no such export"};
  }
  return function;
}

void* NativeLibrary::GetOrdinal(int, const char* name) const { return GetFunction(name); }

}  // namespace platform
