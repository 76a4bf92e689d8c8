#pragma once
// Measurements on recorded 16-bit audio, for tests that check what arrived where.
#include <cstddef>
#include <cstdint>

#include "src/recording/frame_queue.hpp"

namespace velmor::testing {

// The largest sample magnitude.
int peak_of(const audio::PcmBlock& samples);
// The root mean square.
double rms_of(const audio::PcmBlock& samples);
// One channel of an interleaved block.
audio::PcmBlock channel_of(const audio::PcmBlock& block, std::size_t channel, std::size_t channels);
// A tone's frequency in `samples` taken at `rate`: half the zero crossings per second.
double frequency_of(const audio::PcmBlock& samples, std::uint32_t rate);

}  // namespace velmor::testing
