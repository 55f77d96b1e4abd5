// Judges a 60 s, 16 kHz, 16-bit recording; the figure is the time taken over
// the recording's length (the target is under 1/200).

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "check_audio.h"

namespace {

// Appends `value` little-endian, low byte first, as WAV fields and samples need; with two bytes a
// negative int16 keeps its two's-complement low half.
void Put(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Voice-like bursts with pauses, as in a spoken answer.
std::string SixtySecondRecording() {
  const uint32_t rate = 16000, samples = 60 * rate;
  std::string data;
  for (uint32_t i = 0; i < samples; ++i) {
    double t = static_cast<double>(i) / rate, phase = std::fmod(t, 0.7);
    // Each 0.7 s period holds a 0.45 s burst of a 180 Hz tone under a half-sine envelope peaking
    // at 0.3 of full scale, then near silence.
    double v = phase < 0.45 ? 0.3 * std::sin(3.14159 * phase / 0.45) * std::sin(2 * 3.14159 * 180 * t) : 0.001;
    Put(&data, static_cast<uint32_t>(static_cast<int16_t>(v * 32767)), 2);
  }
  // A 44-byte PCM header: the RIFF size is 36 plus the data, then format 1, one channel, the rate,
  // two bytes per sample and 16 bits.
  std::string wav = "RIFF";
  Put(&wav, 36 + data.size(), 4);
  wav += "WAVEfmt ";
  Put(&wav, 16, 4);
  Put(&wav, 1, 2);
  Put(&wav, 1, 2);
  Put(&wav, rate, 4);
  Put(&wav, rate * 2, 4);
  Put(&wav, 2, 2);
  Put(&wav, 16, 2);
  wav += "data";
  Put(&wav, data.size(), 4);
  return wav + data;
}

}  // namespace

int main() {
  std::string path = (std::filesystem::temp_directory_path() / ("check-audio-bench-" + std::to_string(getpid()) +
                                                                ".wav"))
                         .string();
  std::string wav = SixtySecondRecording();
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(wav.data(), 1, wav.size(), file);
  std::fclose(file);
  std::vector<double> seconds;
  int code = 0;
  // Eleven runs give one middle value; only the last run's judgement is checked.
  for (int run = 0; run < 11; ++run) {
    float cells[3] = {8, 8, 8};
    auto start = bench::Clock::now();
    code = check_wav_process(path.c_str(), &cells[0], &cells[1], &cells[2], -1.0);
    seconds.push_back(bench::MicrosSince(start) / 1e6);
  }
  std::remove(path.c_str());
  if (code != CHECK_AUDIO_NORMAL) {
    std::fprintf(stderr, "unexpected judgement 0x%x\n", code);
    return 1;
  }
  double median = bench::Percentile(seconds, 50);
  bench::PrintFigure("check_audio.seconds_for_60s", median, "s");
  // A 60 s recording judged in 0.2 s gives 0.2 / 60 ≈ 0.0033, under the 1/200 target.
  bench::PrintFigure("check_audio.realtime_factor", median / 60.0, "x");
  return 0;
}
