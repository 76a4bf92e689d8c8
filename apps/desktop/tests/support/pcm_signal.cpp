/*
 * Measures blocks of samples so that tests can check loudness, channel layout and pitch by number.
 */
#include "support/pcm_signal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmor::testing {

int peak_of(const audio::PcmBlock& samples) {
  int peak = 0;
  // The magnitude is taken as an int, so a sample of -32768 gives 32768.
  for (auto s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

double rms_of(const audio::PcmBlock& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (auto s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

audio::PcmBlock channel_of(const audio::PcmBlock& block, std::size_t channel, std::size_t channels) {
  audio::PcmBlock out;
  out.reserve(block.size() / channels + 1);
  // For channel 1 of 2 this picks indices 1, 3, 5 and so on; `channels` must not be zero.
  for (std::size_t i = channel; i < block.size(); i += channels) out.push_back(block[i]);
  return out;
}

double frequency_of(const audio::PcmBlock& samples, std::uint32_t rate) {
  if (samples.size() < 2) return 0;
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  // A full wave changes sign twice: 880 crossings in 16000 samples at rate 16000 give 880 / 2 / 1
  // s = 440 Hz. Zero counts as positive.
  return static_cast<double>(crossings) / 2.0 / (static_cast<double>(samples.size()) / rate);
}

}  // namespace velmor::testing
