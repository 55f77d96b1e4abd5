#include "recording_judge.h"

#include <algorithm>
#include <cmath>

#include "check_audio.h"

namespace check_audio {
namespace {

// Thresholds; the README gives the reasons for each.
constexpr double kFrameSeconds = 0.02;
constexpr double kNoInputPeak = -70;          // dBFS: about 10 steps of 16-bit audio
constexpr double kShortestRecording = 1.0;    // seconds
constexpr double kFloorPercentile = 0.10;
constexpr double kSpeechAboveFloor = 9;       // dB above the noise floor ...
constexpr double kAudibleFloor = -50;         // dBFS: a floor this loud is steady noise ...
constexpr double kSpeechAboveLoudFloor = 4;   // ... over which speech rises only a few dB
constexpr double kSpeechAbsolute = -60;       // ... and above this level
constexpr double kLeastSpeech = 0.15;         // seconds: less is no speech at all
constexpr double kQuietestSpeech = -42;       // dBFS, mean level of the speech frames
constexpr double kShortestSpeech = 0.8;       // seconds
constexpr double kClipping = 0.001;           // share of speech samples on the rails
constexpr double kSevereClipping = 0.01;
constexpr double kLowSnr = 22;                // dB
constexpr double kSevereSnr = 14;
constexpr float kRail = 0.99f;

double Decibels(double power) { return power > 1e-20 ? 10 * std::log10(power) : -200; }

}  // namespace

RecordingAnalyser::RecordingAnalyser(uint32_t sample_rate)
    : sample_rate_(sample_rate),
      frame_length_(std::max<uint32_t>(1, static_cast<uint32_t>(sample_rate * kFrameSeconds))),
      pole_(1.0 - 2 * 3.14159265358979 * 20.0 / sample_rate) {}

void RecordingAnalyser::Add(float mean, float peak) {
  ++samples_;
  peak_ = std::max(peak_, peak);
  double out = mean - previous_in_ + pole_ * previous_out_;
  previous_in_ = mean;
  previous_out_ = out;
  frame_energy_ += out * out;
  // A sample on the rail next to another one is a flattened peak, not a
  // loud but intact one.
  bool on_rail = peak >= kRail;
  if (on_rail && previous_on_rail_) frame_clipped_ += frame_clipped_ == 0 ? 2 : 1;
  previous_on_rail_ = on_rail;
  if (++frame_fill_ == frame_length_) CloseFrame();
}

void RecordingAnalyser::CloseFrame() {
  frame_db_.push_back(static_cast<float>(Decibels(frame_energy_ / frame_length_)));
  frame_clipped_counts_.push_back(frame_clipped_);
  frame_energy_ = 0;
  frame_fill_ = 0;
  frame_clipped_ = 0;
}

RecordingStats RecordingAnalyser::Finish() {
  RecordingStats stats;
  stats.duration = static_cast<double>(samples_) / sample_rate_;
  stats.peak = Decibels(static_cast<double>(peak_) * peak_);
  if (frame_db_.empty()) return stats;

  std::vector<float> sorted = frame_db_;
  size_t floor_index = static_cast<size_t>(kFloorPercentile * (sorted.size() - 1));
  std::nth_element(sorted.begin(), sorted.begin() + floor_index, sorted.end());
  stats.noise_floor = std::max(-120.0, static_cast<double>(sorted[floor_index]));

  // Over loud steady noise most syllables are not 9 dB above it: with that
  // margin a sentence in noise would read as too short, or as no speech.
  double margin = stats.noise_floor >= kAudibleFloor ? kSpeechAboveLoudFloor : kSpeechAboveFloor;
  double threshold = std::max(stats.noise_floor + margin, kSpeechAbsolute);
  double speech_power = 0;
  uint64_t speech_frames = 0, clipped = 0;
  for (size_t i = 0; i < frame_db_.size(); ++i) {
    if (frame_db_[i] < threshold) continue;
    ++speech_frames;
    speech_power += std::pow(10.0, frame_db_[i] / 10.0);
    clipped += frame_clipped_counts_[i];
  }
  stats.speech = speech_frames * static_cast<double>(frame_length_) / sample_rate_;
  if (speech_frames > 0) {
    stats.active_level = Decibels(speech_power / speech_frames);
    stats.clipped = static_cast<double>(clipped) / (speech_frames * static_cast<double>(frame_length_));
  }
  return stats;
}

int Judge(const RecordingStats& stats) {
  if (stats.peak < kNoInputPeak) return CHECK_AUDIO_NO_INPUT;
  if (stats.duration < kShortestRecording) return CHECK_AUDIO_TOO_SHORT;
  if (stats.speech < kLeastSpeech || stats.active_level < kQuietestSpeech) return CHECK_AUDIO_NO_SPEECH;
  if (stats.clipped >= kSevereClipping) return CHECK_AUDIO_SEVERE_CLIPPING;
  if (stats.clipped >= kClipping) return CHECK_AUDIO_CLIPPING;
  // In loud noise only the loudest syllables stand out of it: how long the
  // speech lasts cannot be told, and the noise is what the user must hear
  // about.
  if (stats.noise_floor >= kAudibleFloor && stats.snr() < kSevereSnr) return CHECK_AUDIO_SEVERELY_LOW_SNR;
  if (stats.speech < kShortestSpeech) return CHECK_AUDIO_SPEECH_TOO_SHORT;
  if (stats.snr() < kSevereSnr) return CHECK_AUDIO_SEVERELY_LOW_SNR;
  if (stats.snr() < kLowSnr) return CHECK_AUDIO_LOW_SNR;
  return CHECK_AUDIO_NORMAL;
}

int CheckSource(const ByteSource& source, RecordingStats* stats) {
  WavFormat format;
  int code = ReadWavFormat(source, &format);
  if (code != 0) return code;
  RecordingAnalyser analyser(format.sample_rate);
  if (!DecodeSamples(source, format, [&](float mean, float peak) { analyser.Add(mean, peak); }))
    return CHECK_AUDIO_E_FORMAT;
  *stats = analyser.Finish();
  return Judge(*stats);
}

}  // namespace check_audio
