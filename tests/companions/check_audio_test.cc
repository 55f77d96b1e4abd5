/*
 * Builds WAV files in memory from a synthetic speech-like signal and runs the loaded
 * check_wav_process export on each one, written to a temporary file with a non-ASCII name. The
 * builders chain together: SpeechLike makes mono floats, Samples encodes them for an Encoding and
 * repeats each value across the channels, FormatChunk and Chunk frame the bytes, and Wav wraps
 * everything in a RIFF header. The first test expects every encoding of one recording to be judged
 * normal. The second covers silence, shortness and clipping, and the third patches header bytes to
 * get the format and support error codes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base2/text_convert.h"
#include "companion_libraries.h"
#include "platform/system_text.h"
#include "support/temp_dir.h"

namespace {

using testsupport::CheckWav;
using testsupport::TempDir;
using testsupport::WriteFile;

// Voiced bursts: 300 ms of a 150 Hz voice-like tone with a soft envelope,
// then 200 ms of near silence, for `seconds`.
std::vector<float> SpeechLike(double seconds, int rate, float level = 0.3f) {
  // The sample count is seconds times rate, truncated; 3.0 s at 16000 Hz gives 48000 samples, and
  // every sample outside a burst stays 0.
  std::vector<float> samples(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < samples.size(); ++i) {
    // phase is the position within each 0.5 s cycle; from 0.3 s on the sample is left silent.
    double t = static_cast<double>(i) / rate, phase = std::fmod(t, 0.5);
    if (phase >= 0.3) continue;
    // The half-sine envelope rises from 0 at the start of a burst to 1 at 0.15 s and falls back to
    // 0 at 0.3 s.
    double envelope = std::sin(3.14159265 * phase / 0.3);
    double voice = std::sin(2 * 3.14159265 * 150 * t) + 0.5 * std::sin(2 * 3.14159265 * 300 * t) +
                   0.25 * std::sin(2 * 3.14159265 * 450 * t);
    // The three harmonic amplitudes add up to 1.75, so dividing by it keeps the peak at or below
    // level; a level of 4 therefore goes past full scale.
    samples[i] = static_cast<float>(level * envelope * voice / 1.75);
  }
  return samples;
}

// Writes the low `bytes` bytes of value, least significant first; 0x1234 with 2 bytes gives 0x34,
// 0x12.
void Put(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct Encoding {
  uint16_t tag;  // 1 PCM, 3 float
  uint16_t bits;
  uint16_t channels;
  uint32_t rate;
  bool extensible;
};

// The size field holds the body's own length, and an odd body is followed by one zero pad byte;
// "abc" is stored with size 3 and 4 body bytes.
std::string Chunk(const char* id, const std::string& body) {
  std::string chunk(id, 4);
  Put(&chunk, body.size(), 4);
  chunk += body;
  if (body.size() % 2) chunk.push_back('\0');
  return chunk;
}

std::string FormatChunk(const Encoding& e) {
  std::string fmt;
  // Bytes per frame across all channels; 24-bit stereo gives 6, so at 16000 Hz the byte rate is
  // 96000.
  uint16_t block = static_cast<uint16_t>(e.channels * e.bits / 8);
  Put(&fmt, e.extensible ? 0xFFFE : e.tag, 2);
  Put(&fmt, e.channels, 2);
  Put(&fmt, e.rate, 4);
  Put(&fmt, e.rate * block, 4);
  Put(&fmt, block, 2);
  Put(&fmt, e.bits, 2);
  // An extensible chunk writes 0xFFFE as its tag and moves the real sample tag into the extension,
  // after the valid bits and a channel mask.
  if (e.extensible) {
    Put(&fmt, 22, 2);
    Put(&fmt, e.bits, 2);
    Put(&fmt, e.channels == 2 ? 3 : 4, 4);
    Put(&fmt, e.tag, 2);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  return Chunk("fmt ", fmt);
}

std::string Samples(const Encoding& e, const std::vector<float>& mono) {
  std::string data;
  for (float value : mono) {
    for (int channel = 0; channel < e.channels; ++channel) {
      // Integer encodings use v, which is clamped to [-1, 1]; the float branches write the
      // unclamped value unchanged.
      double v = std::max(-1.0, std::min(1.0, static_cast<double>(value)));
      if (e.tag == 3 && e.bits == 32) {
        float f = value;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put(&data, bits, 4);
      } else if (e.tag == 3) {
        double d = value;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        Put(&data, bits, 8);
      } else if (e.bits == 8) {
        // 8-bit samples are unsigned and centred on 128: -1 gives 1, 0 gives 128 and 1 gives 255.
        Put(&data, static_cast<uint64_t>(std::lround(v * 127 + 128)), 1);
      } else {
        // Full scale is 2^(bits-1) - 1, which is 32767 for 16 bits. A negative value passes
        // through int64, so its two's-complement low bytes are written; -32767 becomes 0x01, 0x80.
        double full = std::ldexp(1.0, e.bits - 1) - 1;
        Put(&data, static_cast<uint64_t>(static_cast<int64_t>(std::lround(v * full))), e.bits / 8);
      }
    }
  }
  return data;
}

std::string Wav(const Encoding& e, const std::vector<float>& mono, const std::string& extra = "") {
  // Any extra chunks sit between the format and data chunks, where a reader has to skip over them.
  std::string body = "WAVE" + FormatChunk(e) + extra + Chunk("data", Samples(e, mono));
  std::string riff = "RIFF";
  // The RIFF size counts everything after the size field, including the "WAVE" id.
  Put(&riff, body.size(), 4);
  return riff + body;
}

const Encoding kPcm16{1, 16, 1, 16000, false};

int Check(const TempDir& temp, const std::string& bytes, const std::string& name = "录音.wav") {
  std::string path = temp.Child(name);
  WriteFile(path, bytes);
  // Each cell starts at 8, so the sum stays 24 only while the function leaves all three cells
  // untouched.
  float cells[3] = {8.0f, 8.0f, 8.0f};
  int code = CheckWav()(platform::Utf8ToSystem(path).c_str(), &cells[0], &cells[1], &cells[2], -1.0);
  EXPECT_EQ(cells[0] + cells[1] + cells[2], 24.0f) << "the cells are reserved";
  return code;
}

TEST(CheckAudioTest, EveryEncodingOfOneRecordingIsJudgedAlike) {
  const std::vector<float> speech = SpeechLike(3.0, 16000);
  // Both extra chunks have odd sizes, 3 and 7, so each one is followed by a pad byte that the
  // reader must skip.
  const std::string odd = Chunk("LIST", "abc") + Chunk("junk", std::string(7, 'j'));
  struct Case {
    const char* what;
    Encoding encoding;
    std::string extra;
  };
  const Case kCases[] = {
      {"16-bit", kPcm16, ""},
      {"8-bit", {1, 8, 1, 16000, false}, ""},
      {"24-bit", {1, 24, 1, 16000, false}, ""},
      {"32-bit", {1, 32, 1, 16000, false}, ""},
      {"float", {3, 32, 1, 16000, false}, ""},
      {"double", {3, 64, 1, 16000, false}, ""},
      {"stereo", {1, 16, 2, 16000, false}, ""},
      {"extensible 24-bit stereo", {1, 24, 2, 16000, true}, ""},
      {"extensible float", {3, 32, 1, 16000, true}, ""},
      {"odd-sized extra chunks", kPcm16, odd},
  };
  TempDir temp;
  for (const Case& test : kCases) {
    EXPECT_EQ(Check(temp, Wav(test.encoding, speech, test.extra)), CHECK_AUDIO_NORMAL) << test.what;
  }
  // Built at its own rate so that the recording still lasts 3 s.
  EXPECT_EQ(Check(temp, Wav({1, 16, 2, 44100, false}, SpeechLike(3.0, 44100))), CHECK_AUDIO_NORMAL) << "44.1 kHz";
}

TEST(CheckAudioTest, SilenceShortnessAndClipping) {
  TempDir temp;
  EXPECT_EQ(Check(temp, Wav(kPcm16, std::vector<float>(48000, 0.0f))), CHECK_AUDIO_NO_INPUT);
  // An empty data chunk counts as no input, just as digital silence does.
  EXPECT_EQ(Check(temp, Wav(kPcm16, {})), CHECK_AUDIO_NO_INPUT);
  // 0.6 s holds one full 0.3 s burst and the first 0.1 s of the next one.
  EXPECT_EQ(Check(temp, Wav(kPcm16, SpeechLike(0.6, 16000))), CHECK_AUDIO_TOO_SHORT);
  std::vector<float> overdriven = SpeechLike(3.0, 16000, 4.0f);
  // At level 4 the 16-bit encoder clamps every sample whose magnitude passes 1, which flattens the
  // burst peaks.
  EXPECT_EQ(Check(temp, Wav(kPcm16, overdriven)), CHECK_AUDIO_SEVERE_CLIPPING);
}

TEST(CheckAudioTest, MalformedFilesGetAnErrorCode) {
  TempDir temp;
  // In this file the format tag sits at byte 20, the channel count at 22 and the block size at 32.
  // That follows from 12 bytes of RIFF header and 8 bytes of fmt chunk header, then the fields in
  // FormatChunk's order.
  const std::string good = Wav(kPcm16, SpeechLike(1.5, 16000));
  std::string adpcm = good;
  adpcm[20] = 2;
  std::string channels = good;
  channels[22] = 12;
  std::string block = good;
  // 3 disagrees with the 2 bytes that one 16-bit mono frame takes.
  block[32] = 3;
  // Here the data chunk comes before any format chunk.
  std::string data_first = "RIFF" + good.substr(4, 4) + "WAVE" + Chunk("data", "xxxx") + FormatChunk(kPcm16);
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  };
  const Case kCases[] = {
      {"empty", "", CHECK_AUDIO_E_FORMAT},
      {"not RIFF", "RIFX" + good.substr(4), CHECK_AUDIO_E_FORMAT},
      {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12), CHECK_AUDIO_E_FORMAT},
      {"truncated data", good.substr(0, good.size() - 100), CHECK_AUDIO_E_FORMAT},
      {"header only", good.substr(0, 40), CHECK_AUDIO_E_FORMAT},
      {"ADPCM", adpcm, CHECK_AUDIO_E_UNSUPPORTED},
      {"12 channels", channels, CHECK_AUDIO_E_UNSUPPORTED},
      {"block size", block, CHECK_AUDIO_E_FORMAT},
      {"data before format", data_first, CHECK_AUDIO_E_FORMAT},
  };
  for (const Case& test : kCases) {
    EXPECT_EQ(Check(temp, test.bytes), test.code) << test.what;
  }
  // No file exists at this path, and the cell pointers are null.
  EXPECT_EQ(CheckWav()(platform::Utf8ToSystem(temp.Child("missing.wav")).c_str(), nullptr, nullptr, nullptr, -1.0),
            CHECK_AUDIO_E_OPEN);
}

}  // namespace
