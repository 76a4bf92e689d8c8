// The own side of the system-audio tap: the callback's downmix, the resampler and the
// ring's cap.
#include <gtest/gtest.h>

#include <limits>

#include "src/recording/system_audio_capture.hpp"

namespace velmor::system_audio_capture {
namespace {

TEST(AudioTap, ResamplerInterpolatesAcrossBuffers) {
  struct Case {
    const char* name;
    double ratio;
    std::vector<float> input;
    audio::PcmBlock output;
    double pos_after;
  };
  // Position 0 is the last sample of the previous buffer (0 at first), and the input starts at
  // position 1. With ratio 1.5, position 1.5 lies halfway between 0.0 and 0.2, and 0.1 * 32767 =
  // 3276.7 is cut to 3276. The next position, 4.5, less the 4 samples consumed, leaves pos at 0.5.
  const std::vector<Case> cases = {
      {"ratio 1 delays by one sample", 1.0, {0.5f, 0.5f, 0.5f}, {0, 16383, 16383}, 0.0},
      {"ratio 1.5 reads positions 0, 1.5 and 3", 1.5, {0.0f, 0.2f, 0.4f, 0.6f}, {0, 3276, 13106}, 0.5},
      {"clamped to ±32767", 1.0, {2.0f, -2.0f, -1.0f}, {0, 32767, -32767}, 0.0},
      {"empty input changes nothing", 1.0, {}, {}, 0.0},
      {"NaN reads as silence", 1.0, {std::numeric_limits<float>::quiet_NaN(), 0.5f}, {0, 0}, 0.0},
  };
  for (const auto& c : cases) {
    Resampler r;
    r.ratio = c.ratio;
    EXPECT_EQ(r.process(c.input), c.output) << c.name;
    EXPECT_DOUBLE_EQ(r.pos, c.pos_after) << c.name;
    // Calling back() on an empty vector is undefined. Otherwise the newest sample must be kept, as
    // it is position 0 of the next buffer.
    if (!c.input.empty()) {
      EXPECT_EQ(r.last, c.input.back()) << c.name;
    }
  }

  Resampler half;
  half.ratio = 2.0;
  // Reads positions 0, 2, up to 478; the next one, 480, falls exactly on the buffer's end, so pos
  // returns to 0.
  EXPECT_EQ(half.process(std::vector<float>(480, 0.1f)).size(), 240u);
  EXPECT_DOUBLE_EQ(half.pos, 0.0);
}

TEST(AudioTap, CallbackDownmixesResamplesAndCaps) {
  TapContext context;
  context.sys_buf = audio::make_ring();
  context.resampler.target_rate = 24000;
  const std::vector<float> stereo = {0.2f, 0.4f, 0.2f, 0.4f, 0.2f, 0.4f, 0.2f, 0.4f};
  tap_audio_cb(&context, stereo.data(), 4, 2, 48000.0);  // ratio 2: 4 frames give 2 samples
  {
    std::lock_guard lock(context.sys_buf->mutex);
    // Position 0 is the initial silence and position 2 the averaged 0.3, where 0.3 * 32767 =
    // 9830.1 is cut to 9830.
    EXPECT_EQ(context.sys_buf->samples.take_all(), (audio::PcmBlock{0, 9830}));  // mono 0.3
  }
  EXPECT_DOUBLE_EQ(context.resampler.ratio, 2.0);

  // An unknown rate keeps the ratio; a flood never exceeds the ring's capacity.
  context.resampler.ratio = 1.0;
  std::vector<float> flood(200'000, 0.1f);
  tap_audio_cb(&context, flood.data(), 200'000, 1, 0.0);
  std::lock_guard lock(context.sys_buf->mutex);
  EXPECT_EQ(context.sys_buf->samples.size(), audio::kRingCapacity);
  tap_audio_cb(nullptr, flood.data(), 1, 1, 0.0);  // ignored
}

}  // namespace
}  // namespace velmor::system_audio_capture
