#include <zlib.h>

#include <algorithm>
#include <memory>

#include "whole_deflate.h"

namespace quicksfs {

// zlib's streams chain, so every file larger than one piece is deflated in
// pieces on several threads, and every entry is inflated as a stream.
const uint64_t kWholeDeflateLimit = 1u << 20;
const uint64_t kWholeInflateLimit = 0;

namespace {

// A stream that `init` set up, or null when zlib refused.
template <typename Init>
z_stream* NewStream(Init init) {
  auto stream = std::make_unique<z_stream>();
  return init(stream.get()) == Z_OK ? stream.release() : nullptr;
}

template <typename End>
void DeleteStream(void* state, End end) {
  auto* stream = static_cast<z_stream*>(state);
  if (!stream) return;
  end(stream);
  delete stream;
}

}  // namespace

WholeDeflater::WholeDeflater()
    : state_(NewStream([](z_stream* s) { return deflateInit2(s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); })) {}
WholeDeflater::~WholeDeflater() { DeleteStream(state_, deflateEnd); }

bool WholeDeflater::Deflate(const char* data, size_t size, std::string* out) {
  auto* stream = static_cast<z_stream*>(state_);
  if (!stream || size > kWholeDeflateLimit) return false;
  deflateReset(stream);
  out->resize(deflateBound(stream, static_cast<uLong>(size)));
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream->avail_in = static_cast<uInt>(size);
  stream->next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
  stream->avail_out = static_cast<uInt>(out->size());
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return false;
  out->resize(out->size() - stream->avail_out);
  return true;
}

WholeInflater::WholeInflater() : state_(NewStream([](z_stream* s) { return inflateInit2(s, -15); })) {}
WholeInflater::~WholeInflater() { DeleteStream(state_, inflateEnd); }

InflateResult WholeInflater::Inflate(const char* data, size_t size, char* out, size_t out_size) {
  auto* stream = static_cast<z_stream*>(state_);
  if (!stream || size > UINT32_MAX || out_size >= UINT32_MAX) return InflateResult::kBadData;
  inflateReset(stream);
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream->avail_in = static_cast<uInt>(size);
  // One byte more room than wanted tells a longer stream from an exact one.
  Bytef spare;
  stream->next_out = reinterpret_cast<Bytef*>(out);
  stream->avail_out = static_cast<uInt>(out_size);
  int status = inflate(stream, Z_FINISH);
  if (status == Z_BUF_ERROR && stream->avail_out == 0) {
    stream->next_out = &spare;
    stream->avail_out = 1;
    status = inflate(stream, Z_FINISH);
    if (status == Z_STREAM_END || stream->avail_out == 0) return InflateResult::kWrongSize;
  }
  if (status != Z_STREAM_END) return InflateResult::kBadData;
  return stream->avail_out == 0 ? InflateResult::kOk : InflateResult::kWrongSize;
}

uint32_t Crc32(uint32_t crc, const char* data, size_t size) {
  // zlib takes at most 4 GiB a call.
  while (size > 0) {
    uInt piece = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), piece));
    data += piece;
    size -= piece;
  }
  return crc;
}

}  // namespace quicksfs
