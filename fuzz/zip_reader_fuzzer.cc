// Packages come from anywhere ("unpack" is given any file): reading the
// central directory and extracting must survive every input, and write
// nothing outside the folder it is given.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "quicksfs.h"
#include "zip_reader.h"

namespace {

// A folder of this run's own, removed when the fuzzer ends.
const std::string& Scratch() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/qor-zip-fuzz-XXXXXX";
    auto* made = new std::string(mkdtemp(pattern));
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Scratch(), ignored);
    });
    return made;
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string package = Scratch() + "/in.zip";
  const std::string out = Scratch() + "/out";
  std::ofstream(package, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  quicksfs::ZipReader reader;
  if (reader.Open(package) == QSFS_OK) {
    uint64_t total = 0;
    for (const auto& entry : reader.entries()) total += entry.size;
    // Extraction is exercised on packages of a sensible size only: a
    // declared gigabyte would fill the disk, not find a fault.
    if (total <= (4u << 20) && reader.entries().size() <= 256) reader.ExtractAll(out);
  }
  std::error_code ignored;
  std::filesystem::remove_all(out, ignored);
  return 0;
}
