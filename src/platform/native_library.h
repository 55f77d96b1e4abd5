#ifndef QOR_PLATFORM_NATIVE_LIBRARY_H_
#define QOR_PLATFORM_NATIVE_LIBRARY_H_

#include <memory>
#include <string>
#include <utility>

#include "platform/path_text.h"

namespace platform {

// A loaded dynamic library, unloaded with its object (the program's modules
// are released and kept until the process ends). The one loader of the
// program: its modules, the modules' outside libraries, the browser engine's
// loader. Thread-safe.
class NativeLibrary {
 public:
  // Why a load or a lookup failed, taken at the failed call: the file, the
  // system's error code (0 where the system keeps none) and its own text
  // for it (UTF-8).
  struct Failure {
    std::string file;
    unsigned long code = 0;
    std::string text;
    // The file and the system's text, the file once (Linux's text names it).
    std::string Describe() const;
  };

  // Loads `path`. A path with a folder: the library's own folder is searched
  // first for its dependencies; a bare file name: the system's usual order.
  // Null on failure, with why in `*why` when given.
  static std::unique_ptr<NativeLibrary> Load(const SystemPath& path, Failure* why = nullptr);
  static std::unique_ptr<NativeLibrary> Load(const Utf8Path& path, Failure* why = nullptr);
  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  // Null when the library has no such export, with why in `*why` when given.
  void* GetFunction(const char* name, Failure* why = nullptr) const;
  // Windows looks the export up by `ordinal`; Linux, which has none, by `name`.
  void* GetOrdinal(int ordinal, const char* name) const;

 private:
  NativeLibrary(void* handle, std::string file) : handle_(handle), file_(std::move(file)) {}
  void* handle_;
  std::string file_;  // for lookups' failures
};

}  // namespace platform

#endif  // QOR_PLATFORM_NATIVE_LIBRARY_H_
