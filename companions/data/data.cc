// The two exports. Nothing here may throw across the C interface.

#include "data.h"

#include "common/native_file.h"
#include "file_cipher.h"

namespace {

template <typename Operation>
int Run(Operation operation, const char* path, const char* password, const char* code) {
  if (!path || !*path) return DATA_E_ARGUMENT;
  try {
    // Password and code as UTF-8, so that a file encrypted on one platform
    // opens on the other with the same words.
    return operation(companion::TextFromCaller(path), companion::TextFromCaller(password),
                     companion::TextFromCaller(code));
  } catch (...) {
    return DATA_E_CRYPTO;  // out of memory
  }
}

}  // namespace

extern "C" {

int DATA_DecryptFile(const char* path, int, const char* password, const char* code, int, int, int) {
  return Run(data::DecryptFile, path, password, code);
}

int DATA_EncryptFile(const char* path, int, const char* password, const char* code, int, int, int) {
  return Run(data::EncryptFile, path, password, code);
}

}  // extern "C"
