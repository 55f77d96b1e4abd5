// Prints what the recording check measured in each file given, and its
// judgement: the tool behind the thresholds in the library's README.

#include <cstdio>

#include "check_audio.h"
#include "common/native_file.h"
#include "recording_judge.h"

namespace {

class FileSource : public check_audio::ByteSource {
 public:
  bool Open(const std::string& path) { return file_.OpenRead(path) && file_.Size(&size_); }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override {
    size_t got = 0;
    return file_.ReadAt(offset, buffer, length, &got) && got == length;
  }

 private:
  companion::File file_;
  uint64_t size_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::printf("%-28s %8s %8s %8s %8s %7s %8s %7s %s\n", "file", "seconds", "peak", "floor", "active", "speech",
              "clipped%", "snr", "judgement");
  for (int i = 1; i < argc; ++i) {
    FileSource source;
    check_audio::RecordingStats stats;
    int code = source.Open(argv[i]) ? check_audio::CheckSource(source, &stats) : CHECK_AUDIO_E_OPEN;
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    std::printf("%-28s %8.2f %8.1f %8.1f %8.1f %7.2f %8.3f %7.1f 0x%04x\n", name.c_str(), stats.duration, stats.peak,
                stats.noise_floor, stats.active_level, stats.speech, stats.clipped * 100, stats.snr(), code);
  }
  return 0;
}
