#include <libdeflate.h>

#include "whole_deflate.h"

namespace quicksfs {

// A text file of 16 MiB takes about a third of a second on one core.
// Packing holds at most DeflatePipeline::kInFlightBytes of input and about
// as much of output: about 80 MiB at the peak on two cores, measured.
const uint64_t kWholeDeflateLimit = 16u << 20;
const uint64_t kWholeInflateLimit = 8u << 20;

namespace {
constexpr int kLevel = 6;  // Info-ZIP's default; about 5 % larger than zlib's 6 on text
}  // namespace

WholeDeflater::WholeDeflater() : state_(libdeflate_alloc_compressor(kLevel)) {}
WholeDeflater::~WholeDeflater() { libdeflate_free_compressor(static_cast<libdeflate_compressor*>(state_)); }

bool WholeDeflater::Deflate(const char* data, size_t size, std::string* out) {
  auto* compressor = static_cast<libdeflate_compressor*>(state_);
  if (!compressor) return false;
  out->resize(libdeflate_deflate_compress_bound(compressor, size));
  size_t made = libdeflate_deflate_compress(compressor, data, size, &(*out)[0], out->size());
  out->resize(made);
  return made > 0;
}

WholeInflater::WholeInflater() : state_(libdeflate_alloc_decompressor()) {}
WholeInflater::~WholeInflater() { libdeflate_free_decompressor(static_cast<libdeflate_decompressor*>(state_)); }

InflateResult WholeInflater::Inflate(const char* data, size_t size, char* out, size_t out_size) {
  auto* decompressor = static_cast<libdeflate_decompressor*>(state_);
  if (!decompressor) return InflateResult::kBadData;
  switch (libdeflate_deflate_decompress(decompressor, data, size, out, out_size, nullptr)) {
    case LIBDEFLATE_SUCCESS:
      return InflateResult::kOk;
    case LIBDEFLATE_SHORT_OUTPUT:
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return InflateResult::kWrongSize;
    default:
      return InflateResult::kBadData;
  }
}

uint32_t Crc32(uint32_t crc, const char* data, size_t size) { return libdeflate_crc32(crc, data, size); }

}  // namespace quicksfs
