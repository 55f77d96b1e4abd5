#ifndef QOR_COMPANIONS_CHECK_AUDIO_WAV_READER_H_
#define QOR_COMPANIONS_CHECK_AUDIO_WAV_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace check_audio {

// Where the file's bytes come from: the file, or memory in the fuzz target.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly `length` bytes at `offset`, or false.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t length) const = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

struct WavFormat {
  uint16_t encoding = 0;  // 1 integer PCM, 3 IEEE float
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint16_t bits = 0;
  uint64_t data_offset = 0;
  uint64_t data_size = 0;  // whole frames only
};

// Reads the RIFF chunk list; returns 0 or a CHECK_AUDIO_E_* code.
int ReadWavFormat(const ByteSource& source, WavFormat* format);

// One sample instant: the channels' mean, and the largest magnitude among
// them (clipping shows on one channel), both in [-1, 1] full scale (float
// files may go beyond).
using SampleSink = std::function<void(float mean, float peak)>;

// Decodes the data chunk block by block; false when a read fails.
bool DecodeSamples(const ByteSource& source, const WavFormat& format, const SampleSink& sink);

}  // namespace check_audio

#endif  // QOR_COMPANIONS_CHECK_AUDIO_WAV_READER_H_
