/*
 * Loads and unloads dynamic libraries through the Windows loader and looks up their exports by
 * name or ordinal. Both Load overloads pick search flags by whether the path holds a separator,
 * read GetLastError at once on failure, and keep the file name in UTF-8 for later lookup failures.
 * The narrow overload takes system text and converts it only for the record; the UTF-8 overload
 * widens the path for the wide loader call.
 */
#include "platform/native_library.h"

#include <windows.h>

#include "platform/system_error.h"
#include "platform/system_text.h"
#include "platform/wide_text_win.h"

namespace platform {

namespace {

// A full path: its folder is searched first for the library's own
// dependencies. A bare name: the usual order (the flag's behaviour is
// undefined for one).
DWORD SearchFlags(bool has_folder) { return has_folder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0; }

}  // namespace

// Always prefixes the file, unlike the POSIX Describe, which leaves it out when the system's text
// already starts with it.
std::string NativeLibrary::Failure::Describe() const { return file + ": " + text; }

std::unique_ptr<NativeLibrary> NativeLibrary::Load(const SystemPath& path, Failure* why) {
  // Either separator counts: "dir/x.dll" and "dir\x.dll" get the altered search path, a bare
  // "x.dll" the default order.
  bool has_folder = path.text.find_first_of("\\/") != std::string::npos;
  HMODULE module = LoadLibraryExA(path.text.c_str(), nullptr, SearchFlags(has_folder));
  if (!module) {
    DWORD code = GetLastError();  // read here, before anything else can change it
    if (why) *why = {SystemToUtf8(path.text), code, SystemErrorText(code)};
    return nullptr;
  }
  return std::unique_ptr<NativeLibrary>(new NativeLibrary(module, SystemToUtf8(path.text)));
}

std::unique_ptr<NativeLibrary> NativeLibrary::Load(const Utf8Path& path, Failure* why) {
  bool has_folder = path.text.find_first_of("\\/") != std::string::npos;
  HMODULE module = LoadLibraryExW(Utf8ToWide(path.text).c_str(), nullptr, SearchFlags(has_folder));
  if (!module) {
    DWORD code = GetLastError();
    if (why) *why = {path.text, code, SystemErrorText(code)};
    return nullptr;
  }
  return std::unique_ptr<NativeLibrary>(new NativeLibrary(module, path.text));
}

// Each successful load holds one loader reference, so loading a file twice gives two objects, and
// the module leaves memory only when the last is destroyed.
NativeLibrary::~NativeLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* NativeLibrary::GetFunction(const char* name, Failure* why) const {
  void* function = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
  if (!function && why) {
    DWORD code = GetLastError();
    *why = {file_, code, SystemErrorText(code)};
  }
  return function;
}

void* NativeLibrary::GetOrdinal(int ordinal, const char*) const {
  // MAKEINTRESOURCEA puts the ordinal in the low word of the name pointer, which GetProcAddress
  // takes as an ordinal lookup; no Failure is filled here.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

}  // namespace platform
