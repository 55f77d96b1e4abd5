#include "platform/native_library.h"

#include <windows.h>

#include "base2/text_convert.h"
#include "platform/system_error.h"

namespace platform {
NativeLibrary* NativeLibrary::Load(const std::string& path, std::string* error) {
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    DWORD code = GetLastError();  // read here, before anything else can change it
    if (error) *error = SystemErrorText(code);
    return nullptr;
  }
  return new NativeLibrary(module);
}

void* NativeLibrary::GetFunction(const char* name, LookupError* error) const {
  void* function = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
  if (!function && error) {
    DWORD code = GetLastError();
    *error = {code, SystemErrorText(code)};
  }
  return function;
}

}  // namespace platform
