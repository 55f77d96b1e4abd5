#ifndef QOR_COMPANIONS_CHECK_AUDIO_RECORDING_JUDGE_H_
#define QOR_COMPANIONS_CHECK_AUDIO_RECORDING_JUDGE_H_

#include <cstdint>
#include <vector>

#include "wav_reader.h"

namespace check_audio {

// What the judgement is made from. Levels are dBFS (0 = full scale).
struct RecordingStats {
  double duration = 0;       // seconds
  double peak = -200;        // the largest sample magnitude
  double noise_floor = -200; // the quiet end of the frame energies
  double active_level = -200;  // mean energy of the frames taken as speech
  double speech = 0;         // seconds of frames taken as speech
  double clipped = 0;        // share of speech samples sitting on the rails
  double snr() const { return active_level - noise_floor; }
};

// Collects 20 ms frame energies (after removing any DC offset) and counts
// samples on the rails, in one pass and constant memory per second.
class RecordingAnalyser {
 public:
  explicit RecordingAnalyser(uint32_t sample_rate);
  void Add(float mean, float peak);
  RecordingStats Finish();

 private:
  void CloseFrame();

  uint32_t sample_rate_;
  uint32_t frame_length_;
  // DC blocker state (a one-pole high-pass near 20 Hz).
  double previous_in_ = 0, previous_out_ = 0, pole_;
  double frame_energy_ = 0;
  uint32_t frame_fill_ = 0;
  uint32_t frame_clipped_ = 0;
  bool previous_on_rail_ = false;
  float peak_ = 0;
  uint64_t samples_ = 0;
  std::vector<float> frame_db_;
  std::vector<uint32_t> frame_clipped_counts_;
};

// The CHECK_AUDIO_* judgement of a recording.
int Judge(const RecordingStats& stats);

// Reads, analyses and judges a WAVE file: a judgement or CHECK_AUDIO_E_*.
int CheckSource(const ByteSource& source, RecordingStats* stats);

}  // namespace check_audio

#endif  // QOR_COMPANIONS_CHECK_AUDIO_RECORDING_JUDGE_H_
