/*
 * Loads "lib<name>.so" from the executable's folder by full path, so no library search order
 * applies; on failure the loader's description goes to `*why` when given, and null is returned.
 */
#include <string>

#include "platform/paths.h"
#include "shared/companion_library.h"

namespace qor_module {

std::unique_ptr<platform::NativeLibrary> LoadCompanionLibrary(const char* name, std::string* why) {
  platform::NativeLibrary::Failure failure;
  auto library =
      platform::NativeLibrary::Load(platform::SystemPath{platform::ExecutableDir() + "/lib" + name + ".so"}, &failure);
  if (!library && why) *why = failure.Describe();
  return library;
}

}  // namespace qor_module
