// The export: read the file, analyse it, judge it. Nothing may throw across
// the C interface.

#include "check_audio.h"

#include "file_source.h"
#include "recording_judge.h"

extern "C" int check_wav_process(const char* path, float*, float*, float*, double) {
  try {
    check_audio::FileSource source;
    if (!path || !source.Open(companion::TextFromCaller(path))) return CHECK_AUDIO_E_OPEN;
    check_audio::RecordingStats stats;
    return check_audio::CheckSource(source, &stats);
  } catch (...) {
    return CHECK_AUDIO_E_OPEN;  // out of memory
  }
}
