#ifndef QOR_PLATFORM_NATIVE_LIBRARY_H_
#define QOR_PLATFORM_NATIVE_LIBRARY_H_

#include <string>

namespace platform {

// A loaded dynamic library. Libraries are never unloaded: the program keeps
// its modules until the process ends. Thread-safe.
class NativeLibrary {
 public:
  // Loads `path` (narrow system text); the library's own folder is searched
  // first for its dependencies. Null on failure, with the system's own text
  // for it (UTF-8: the loader's message, or the error code's) in `*error`.
  static NativeLibrary* Load(const std::string& path, std::string* error);

  // Why an export was not found, taken at the failed call: the system's
  // error code (0 where the system keeps none) and its text (UTF-8).
  struct LookupError {
    unsigned long code = 0;
    std::string text;
  };
  // Null when the library has no such export, with why in `*error` when given.
  void* GetFunction(const char* name, LookupError* error = nullptr) const;

 private:
  explicit NativeLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace platform

#endif  // QOR_PLATFORM_NATIVE_LIBRARY_H_
