// shell.ini may be written by anyone, in any encoding: the reader that
// decodes it (byte-order marks, UTF-16 without one, GBK or UTF-8) and the
// INI rules must survive every input.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/profile_reader.h"

namespace {

// A file in a folder of this run's own, removed when the fuzzer ends.
const std::string& Scratch() {
  static const std::string* file = [] {
    char pattern[] = "/tmp/qor-ini-fuzz-XXXXXX";
    auto* made = new std::string(std::string(mkdtemp(pattern)) + "/shell.ini");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(Scratch()).parent_path(), ignored);
    });
    return made;
  }();
  return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(Scratch(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  platform::ProfileReader reader(Scratch());
  reader.Read("HomeUrl", "URL", "about:blank");
  reader.Read("ShellConfig", "BridgeOrigins", "", platform::ProfileReader::kMaxLongValueBytes);
  for (const auto& [section, key] : reader.Keys()) reader.Read(section.c_str(), key.c_str(), "");
  return 0;
}
