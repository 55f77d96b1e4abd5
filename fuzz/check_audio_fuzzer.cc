/*
 * Feeds each input to CheckSource as an in-memory source; the statistics are ignored, and only
 * surviving the input counts.
 */
#include <cstddef>
#include <cstdint>

#include "recording_judge.h"
#include "wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_audio::MemorySource source(data, size);
  check_audio::RecordingStats stats;
  check_audio::CheckSource(source, &stats);
  return 0;
}
