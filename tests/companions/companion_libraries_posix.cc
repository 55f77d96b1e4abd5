/*
 * Linux names each library lib<base>.so and looks up Data's two functions by name.
 */
#include "companion_libraries.h"
#include "platform/native_library.h"

namespace testsupport {

std::string CompanionFileName(const std::string& base) { return "lib" + base + ".so"; }

void* DataExport(platform::NativeLibrary* native, bool encrypt) {
  return native ? native->GetFunction(encrypt ? "DATA_EncryptFile" : "DATA_DecryptFile") : nullptr;
}

}  // namespace testsupport
