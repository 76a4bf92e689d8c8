#pragma once
// The energy voice-activity gate: decides block by block whether the mixer sends a PCM
// block to the speech-to-text service. It learns a noise threshold from the first
// blocks of a recording and then forwards loud blocks plus a short tail after speech, so
// long silences cost no upload.
#include <cstdint>
#include <span>
#include <vector>

namespace velmor::vad {

class EnergyVad {
 public:
  static constexpr std::uint32_t kCalibrationBlocks = 40;
  static constexpr std::int32_t kMinThreshold = 50;
  static constexpr std::int32_t kMaxThreshold = 500;
  static constexpr std::uint32_t kHangoverBlocks = 6;

  // `channels`: 1 (microphone), or 2 (interleaved microphone, system audio).
  explicit EnergyVad(std::uint16_t channels);

  // True to forward the block, false to drop it. Updates every counter.
  bool should_forward(std::span<const std::int16_t> block);

  bool calibrating() const { return calibrating_; }
  std::int32_t threshold() const { return threshold_; }
  std::uint64_t frames() const { return frames_; }
  std::uint64_t forwarded() const { return forwarded_; }
  std::uint64_t bytes_filtered() const { return bytes_filtered_; }
  std::int32_t peak_mic_rms() const { return peak_mic_rms_; }
  std::int32_t peak_sys_rms() const { return peak_sys_rms_; }
  std::int32_t last_mic_rms() const { return last_mic_rms_; }
  std::int32_t last_sys_rms() const { return last_sys_rms_; }

 private:
  enum class State { Silent, Speech, Hangover };

  bool gate(std::int32_t level, std::size_t samples);

  std::uint16_t channels_;
  bool calibrating_ = true;
  std::vector<std::int32_t> calibration_;
  std::uint32_t calibration_count_ = 0;
  std::int32_t threshold_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t forwarded_ = 0;
  std::uint64_t bytes_filtered_ = 0;
  std::int32_t peak_mic_rms_ = 0;
  std::int32_t peak_sys_rms_ = 0;
  std::uint32_t hangover_ = 0;
  std::int32_t last_mic_rms_ = 0;
  std::int32_t last_sys_rms_ = 0;
  State state_ = State::Silent;
};

// The upper median: element length / 2 of the sorted values; 0 for none.
std::int32_t median_i32(std::span<const std::int32_t> values);

// Root-mean-square of every `stride`-th sample from `offset`, with an integer mean of
// squares, truncated; 0 when the channel has no samples.
std::int32_t channel_rms(std::span<const std::int16_t> block, std::size_t offset, std::size_t stride);

}  // namespace velmor::vad
