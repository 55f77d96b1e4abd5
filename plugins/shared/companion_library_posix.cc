#include <dlfcn.h>

#include <string>

#include "shared/companion_library.h"
#include "platform/paths.h"

namespace qor_module {

std::unique_ptr<CompanionLibrary> CompanionLibrary::Load(const char* name, std::string* why) {
  std::string path = platform::ExecutableDir() + "/lib" + name + ".so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();  // the loader's own words: the file, and what is wrong with it
    if (why) *why = reason ? reason : path + ": not loaded";
    return nullptr;
  }
  return std::unique_ptr<CompanionLibrary>(new CompanionLibrary(handle));
}

CompanionLibrary::~CompanionLibrary() { dlclose(handle_); }

void* CompanionLibrary::Find(const char* export_name) const { return dlsym(handle_, export_name); }

void* CompanionLibrary::FindOrdinal(int, const char* export_name) const { return Find(export_name); }

}  // namespace qor_module
