#ifndef QOR_PLUGINS_SHARED_COMPANION_LIBRARY_H_
#define QOR_PLUGINS_SHARED_COMPANION_LIBRARY_H_

// An outside library (QuickSfs, Data, check_audio), loaded by name for one call and
// released at its end. Windows loads "<name>.dll" in the system's usual
// order (the program's folder first); Linux loads "lib<name>.so" from the
// program's folder.
#include <memory>
#include <string>

namespace qor_module {

class CompanionLibrary {
 public:
  // Null when the library cannot be loaded, with the system's reason (UTF-8)
  // in `*why` when given.
  static std::unique_ptr<CompanionLibrary> Load(const char* name, std::string* why = nullptr);
  ~CompanionLibrary();
  CompanionLibrary(const CompanionLibrary&) = delete;
  CompanionLibrary& operator=(const CompanionLibrary&) = delete;

  void* Find(const char* export_name) const;
  // Windows looks the export up by `ordinal`; Linux, which has none, by `export_name`.
  void* FindOrdinal(int ordinal, const char* export_name) const;

 private:
  explicit CompanionLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace qor_module

#endif  // QOR_PLUGINS_SHARED_COMPANION_LIBRARY_H_
