// Prints what the recording check measured in each file given, and its
// judgement: the tool behind the thresholds in the library's README.

#include <cstdio>

#include "check_audio.h"
#include "file_source.h"
#include "recording_judge.h"

int main(int argc, char** argv) {
  std::printf("%-28s %8s %8s %8s %8s %7s %8s %7s %s\n", "file", "seconds", "peak", "floor", "active", "speech",
              "clipped%", "snr", "judgement");
  for (int i = 1; i < argc; ++i) {
    check_audio::FileSource source;
    check_audio::RecordingStats stats;
    int code = source.Open(argv[i]) ? check_audio::CheckSource(source, &stats) : CHECK_AUDIO_E_OPEN;
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    std::printf("%-28s %8.2f %8.1f %8.1f %8.1f %7.2f %8.3f %7.1f 0x%04x\n", name.c_str(), stats.duration, stats.peak,
                stats.noise_floor, stats.active_level, stats.speech, stats.clipped * 100, stats.snr(), code);
  }
  return 0;
}
