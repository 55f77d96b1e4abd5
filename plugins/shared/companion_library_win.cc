/*
 * Windows side of the companion library: LoadLibraryA loads "<name>.dll", the destructor frees the
 * module, and lookups go through GetProcAddress either by export name or by ordinal.
 */
#include <windows.h>

#include <string>

#include "platform/system_error.h"
#include "shared/companion_library.h"

namespace qor_module {

std::unique_ptr<CompanionLibrary> CompanionLibrary::Load(const char* name, std::string* why) {
  std::string file = std::string(name) + ".dll";
  HMODULE handle = LoadLibraryA(file.c_str());
  if (!handle) {
    unsigned long code = GetLastError();  // read here, before anything else can change it
    if (why) *why = file + ": " + platform::SystemErrorText(code);
    return nullptr;
  }
  return std::unique_ptr<CompanionLibrary>(new CompanionLibrary(handle));
}

CompanionLibrary::~CompanionLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* CompanionLibrary::Find(const char* export_name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), export_name));
}

// The name parameter is ignored; MAKEINTRESOURCEA passes the ordinal in place of a name.
void* CompanionLibrary::FindOrdinal(int ordinal, const char*) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

}  // namespace qor_module
