#ifndef QOR_COMPANIONS_QUICKSFS_WHOLE_DEFLATE_H_
#define QOR_COMPANIONS_QUICKSFS_WHOLE_DEFLATE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace quicksfs {

// Raw deflate (level 6) and inflate of whole buffers, and ZIP's CRC-32. The
// build picks the library: libdeflate where it has one (about twice as fast
// as zlib compressing and three times inflating, but it cannot continue a
// stream, so it serves whole files only), zlib elsewhere.

// Files up to this size are deflated in one piece; larger ones in pieces
// that zlib chains into one stream (see DeflatePipeline).
extern const uint64_t kWholeDeflateLimit;
// Entries up to this size are inflated in memory; larger ones streamed. The
// buffers cost twice this size per extracting thread.
extern const uint64_t kWholeInflateLimit;

class WholeDeflater {
 public:
  WholeDeflater();
  ~WholeDeflater();
  WholeDeflater(const WholeDeflater&) = delete;
  WholeDeflater& operator=(const WholeDeflater&) = delete;

  // One complete raw deflate stream of `size` bytes into `out`.
  bool Deflate(const char* data, size_t size, std::string* out);

 private:
  void* state_;
};

enum class InflateResult { kOk, kBadData, kWrongSize };

class WholeInflater {
 public:
  WholeInflater();
  ~WholeInflater();
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // kOk only when the stream in `data` is complete and holds exactly
  // `out_size` bytes; bytes after the stream's end are ignored.
  InflateResult Inflate(const char* data, size_t size, char* out, size_t out_size);

 private:
  void* state_;
};

uint32_t Crc32(uint32_t crc, const char* data, size_t size);

}  // namespace quicksfs

#endif  // QOR_COMPANIONS_QUICKSFS_WHOLE_DEFLATE_H_
