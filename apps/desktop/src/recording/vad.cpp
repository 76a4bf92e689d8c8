/*
 * Measures the loudness of each block, taking the louder channel when there are two, and decides
 * whether to forward it. The first 40 blocks all pass while their levels are collected; the last
 * of them fixes the threshold for the life of the object. After that a three-state gate decides.
 * Each call advances this state, so blocks must come once each and in recording order.
 */
#include "src/recording/vad.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/log.hpp"

namespace velmor::vad {
namespace {

constexpr std::string_view kTarget = "velmor_lib::vad";

std::int32_t saturating_times4(std::int32_t value) {
  std::int64_t product = static_cast<std::int64_t>(value) * 4;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(product, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t median_i32(std::span<const std::int32_t> values) {
  if (values.empty()) return 0;
  std::vector<std::int32_t> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

std::int32_t channel_rms(std::span<const std::int16_t> block, std::size_t offset, std::size_t stride) {
  std::int64_t sum = 0;
  std::int64_t count = 0;
  for (std::size_t i = offset; i < block.size(); i += stride) {
    // Widened before multiplying and summing: two samples of -32768 already add up to 2^31, past
    // the 32-bit range.
    sum += static_cast<std::int64_t>(block[i]) * block[i];
    ++count;
  }
  if (count == 0) return 0;
  return static_cast<std::int32_t>(std::sqrt(static_cast<double>(sum / count)));
}

EnergyVad::EnergyVad(std::uint16_t channels) : channels_(channels) { calibration_.reserve(kCalibrationBlocks); }

bool EnergyVad::should_forward(std::span<const std::int16_t> block) {
  ++frames_;
  if (channels_ < 2) {
    last_mic_rms_ = channel_rms(block, 0, 1);
    last_sys_rms_ = 0;
  } else {
    last_mic_rms_ = channel_rms(block, 0, 2);
    last_sys_rms_ = channel_rms(block, 1, 2);
  }
  peak_mic_rms_ = std::max(peak_mic_rms_, last_mic_rms_);
  peak_sys_rms_ = std::max(peak_sys_rms_, last_sys_rms_);
  const std::int32_t level = std::max(last_mic_rms_, last_sys_rms_);

  bool forward = true;
  if (calibrating_) {
    calibration_.push_back(level);
    if (++calibration_count_ >= kCalibrationBlocks) {
      std::int32_t median = median_i32(calibration_);
      // A median lets a few loud blocks during calibration shift the result little. A median of 30
      // gives 120, while 5 is raised to 50 and 200 is cut to 500.
      threshold_ = std::clamp(saturating_times4(median), kMinThreshold, kMaxThreshold);
      log::info(kTarget, "vad · calibration done: median_rms={} threshold={} (samples={})", median, threshold_,
                calibration_.size());
      calibration_ = {};
      calibrating_ = false;
    }
  } else {
    forward = gate(level, block.size());
  }
  if (forward) ++forwarded_;
  return forward;
}

bool EnergyVad::gate(std::int32_t level, std::size_t samples) {
  const bool loud = level >= threshold_;
  switch (state_) {
    case State::Silent:
      if (loud) {
        state_ = State::Speech;
        return true;
      }
      // Two bytes per sample; the count covers both channels of an interleaved block.
      bytes_filtered_ += 2 * static_cast<std::uint64_t>(samples);
      return false;
    case State::Speech:
      // The first quiet block is itself forwarded and starts the tail, so with 6 hangover blocks 7
      // quiet blocks in a row go out and the eighth is dropped.
      if (!loud) {
        state_ = State::Hangover;
        hangover_ = kHangoverBlocks;
      }
      return true;
    case State::Hangover:
      if (loud) {
        state_ = State::Speech;
        hangover_ = 0;
        return true;
      }
      // The state changes while this last tail block is still forwarded; a loud block before then
      // returns to speech and the next tail starts at full length.
      if (hangover_ <= 1) state_ = State::Silent;
      if (hangover_ > 0) --hangover_;
      return true;
  }
  return true;
}

}  // namespace velmor::vad
