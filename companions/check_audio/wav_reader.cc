/*
 * Parses a RIFF/WAVE file held in any ByteSource and turns its sample data into a stream of
 * per-instant values. ReadWavFormat walks the chunk list, hands the first bytes of the "fmt "
 * chunk to ParseFormat, and stops at the first "data" chunk, recording where it starts and how
 * many whole frames it holds. DecodeSamples takes that WavFormat, reads the data in blocks,
 * converts each sample to float full scale, and calls the sink once per frame with the channels'
 * mean and largest magnitude. ReadWavFormat must therefore succeed before DecodeSamples is called
 * with its result.
 */
#include "wav_reader.h"

#include <cstring>
#include <vector>

#include "check_audio.h"
#include "common/little_endian.h"

namespace check_audio {
namespace {

using companion::Get16;
using companion::Get32;

// Format tags as stored in the fmt chunk; Extensible carries the real tag inside its sub-format.
constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

// Fields sit at fixed offsets: tag 0, channels 2, rate 4, block align 12, bits 14. Encoding is
// checked before channel count, so a 12-channel MP3 reports UNSUPPORTED whichever test fails.
int ParseFormat(const uint8_t* fmt, uint32_t size, WavFormat* format) {
  if (size < 16) return CHECK_AUDIO_E_FORMAT;
  uint16_t tag = Get16(fmt);
  format->channels = Get16(fmt + 2);
  format->sample_rate = Get32(fmt + 4);
  uint16_t block_align = Get16(fmt + 12);
  format->bits = Get16(fmt + 14);
  if (tag == kExtensible) {
    // The sub-format GUID begins with the plain format tag.
    if (size < 40) return CHECK_AUDIO_E_FORMAT;
    tag = Get16(fmt + 24);
  }
  format->encoding = tag;
  bool pcm = tag == kPcm && (format->bits == 8 || format->bits == 16 || format->bits == 24 || format->bits == 32);
  bool ieee = tag == kFloat && (format->bits == 32 || format->bits == 64);
  if (!pcm && !ieee) return CHECK_AUDIO_E_UNSUPPORTED;
  if (format->channels == 0 || format->channels > 8) return CHECK_AUDIO_E_UNSUPPORTED;
  if (format->sample_rate < 1000 || format->sample_rate > 384000) return CHECK_AUDIO_E_FORMAT;
  // Example: stereo 16-bit needs a block align of 2 × 2 = 4 bytes per frame.
  if (block_align != format->channels * (format->bits / 8)) return CHECK_AUDIO_E_FORMAT;
  return 0;
}

}  // namespace

bool MemorySource::ReadAt(uint64_t offset, void* buffer, size_t length) const {
  // `offset > size_` is tested first so that `size_ - offset` cannot wrap around.
  if (offset > size_ || length > size_ - offset) return false;
  std::memcpy(buffer, data_ + offset, length);
  return true;
}

int ReadWavFormat(const ByteSource& source, WavFormat* format) {
  uint8_t riff[12];
  // The first 12 bytes are "RIFF", a size that is ignored, and "WAVE".
  if (!source.ReadAt(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return CHECK_AUDIO_E_FORMAT;
  // Chunks are read up to the file's real end; the RIFF size is not trusted.
  const uint64_t end = source.Size();
  bool have_format = false;
  // The loop runs only while a whole 8-byte chunk header fits before the end, so `body <= end`
  // holds below and `end - body` cannot wrap.
  for (uint64_t at = 12; at + 8 <= end;) {
    uint8_t header[8];
    if (!source.ReadAt(at, header, sizeof header)) return CHECK_AUDIO_E_FORMAT;
    uint32_t size = Get32(header + 4);
    uint64_t body = at + 8;
    if (size > end - body) return CHECK_AUDIO_E_FORMAT;  // truncated
    if (std::memcmp(header, "fmt ", 4) == 0) {
      // At most 64 bytes are read; ParseFormat uses no more than the first 40.
      std::vector<uint8_t> fmt(size < 64 ? size : 64);
      if (!source.ReadAt(body, fmt.data(), fmt.size())) return CHECK_AUDIO_E_FORMAT;
      int code = ParseFormat(fmt.data(), static_cast<uint32_t>(fmt.size()), format);
      if (code != 0) return code;
      have_format = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      // A data chunk before any fmt chunk cannot be decoded.
      if (!have_format) return CHECK_AUDIO_E_FORMAT;
      // Never zero, since ParseFormat rejected zero channels and fewer than 8 bits. Example: frame
      // 4 and chunk size 1003 give a data_size of 1000.
      uint32_t frame = format->channels * (format->bits / 8u);
      format->data_offset = body;
      format->data_size = size - size % frame;
      return 0;
    }
    // Example: a 3-byte chunk is followed by one pad byte, so the next header is at body + 4.
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  return CHECK_AUDIO_E_FORMAT;
}

bool DecodeSamples(const ByteSource& source, const WavFormat& format, const SampleSink& sink) {
  const uint32_t bytes = format.bits / 8u;
  const uint32_t frame = format.channels * bytes;
  // 4096 frames per read, e.g. 16384 bytes for stereo 16-bit; because data_size is whole frames,
  // every block ends on a frame boundary.
  const uint64_t block = frame * uint64_t{4096};
  std::vector<uint8_t> buffer;
  for (uint64_t done = 0; done < format.data_size;) {
    size_t length = static_cast<size_t>(format.data_size - done < block ? format.data_size - done : block);
    buffer.resize(length);
    if (!source.ReadAt(format.data_offset + done, buffer.data(), length)) return false;
    for (size_t at = 0; at < length; at += frame) {
      float sum = 0, peak = 0;
      for (uint32_t channel = 0; channel < format.channels; ++channel) {
        const uint8_t* p = buffer.data() + at + channel * bytes;
        float value;
        if (format.encoding == kFloat && bytes == 4) {
          float f;
          std::memcpy(&f, p, 4);
          value = f;
        } else if (format.encoding == kFloat) {
          double d;
          std::memcpy(&d, p, 8);
          value = static_cast<float>(d);
        } else if (bytes == 1) {
          // 0 maps to -1.0, 128 to 0 and 255 to about 0.992.
          value = (static_cast<int>(p[0]) - 128) / 128.0f;  // 8-bit PCM is unsigned
        } else if (bytes == 2) {
          // 0x8000 maps to -1.0 and 0x7FFF to just under 1.
          value = static_cast<int16_t>(Get16(p)) / 32768.0f;
        } else if (bytes == 3) {
          // The three bytes fill the top of a 32-bit word so the sign comes from p[2]; bytes 00 00
          // 80 give 0x80000000, which is -1.0.
          int32_t v = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                           (static_cast<uint32_t>(p[2]) << 24));
          value = static_cast<float>(v / 2147483648.0);
        } else {
          value = static_cast<float>(static_cast<int32_t>(Get32(p)) / 2147483648.0);
        }
        // Only NaN compares unequal to itself.
        if (value != value) value = 0;  // NaN in a float file
        sum += value;
        float magnitude = value < 0 ? -value : value;
        if (magnitude > peak) peak = magnitude;
      }
      sink(sum / format.channels, peak);
    }
    done += length;
  }
  return true;
}

}  // namespace check_audio
