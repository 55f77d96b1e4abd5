#include <windows.h>

#include "companion_libraries.h"
#include "platform/native_library.h"

namespace testsupport {

std::string CompanionFileName(const std::string& base) { return base + ".dll"; }

// By ordinal only: the names must not be exported at all.
void* DataExport(platform::NativeLibrary* native, bool encrypt) {
  if (!native || native->GetFunction("DATA_EncryptFile") || native->GetFunction("DATA_DecryptFile")) return nullptr;
  return native->GetFunction(MAKEINTRESOURCEA(encrypt ? DATA_ORDINAL_ENCRYPT : DATA_ORDINAL_DECRYPT));
}

}  // namespace testsupport
