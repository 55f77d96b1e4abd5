// The header of an encrypted file is the first thing read from any file
// "extract" is given: decoding it must survive every input and accept only
// the costs the library writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size < data::kHeaderSize ? size : data::kHeaderSize);
  data::Header header;
  if (data::DecodeHeader(bytes, &header)) {
    if (header.passes > data::kMaxPasses || header.memory_kib > data::kMaxMemoryKib || header.lanes > data::kMaxLanes)
      std::abort();
    uint8_t nonce[data::kNonceSize];
    data::ChunkNonce(header, 0, false, nonce);
    data::ChunkNonce(header, ~uint64_t{0} >> 1, true, nonce);
    if (data::EncodeHeader(header) != bytes) std::abort();  // what was read is what would be written
  }
  return 0;
}
