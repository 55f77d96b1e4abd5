// The export: read the file, analyse it, judge it. Nothing may throw across
// the C interface.

#include "check_audio.h"

#include "common/native_file.h"
#include "recording_judge.h"
#include "wav_reader.h"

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

extern "C" int check_wav_process(const char* path, float*, float*, float*, double) {
  try {
    FileSource source;
    if (!path || !source.Open(companion::TextFromCaller(path))) return CHECK_AUDIO_E_OPEN;
    check_audio::RecordingStats stats;
    return check_audio::CheckSource(source, &stats);
  } catch (...) {
    return CHECK_AUDIO_E_OPEN;  // out of memory
  }
}
