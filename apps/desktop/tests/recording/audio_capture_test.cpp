// The microphone path: sample conversion, downmix, the peak-hold level and the ring cap.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <random>

#include "src/recording/audio.hpp"

namespace velmor::audio {
namespace {

// Each test starts from a silent meter.
class AudioCapture : public ::testing::Test {
 protected:
  // The meter is one value for the whole process, reached through free functions, so a level left
  // by an earlier test would become the peak that the first buffer here decays from.
  void SetUp() override { set_current_level(0.0f); }
  void TearDown() override { set_current_level(0.0f); }
};

TEST_F(AudioCapture, ConvertsEachSampleFormatToSigned16) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct FloatCase {
    float in;
    std::int16_t out;
  };
  // The expected values imply a scale of 32768 with clamping: 0.5 gives 16384 exactly, while 1.0
  // would give 32768 and is held at 32767. NaN has no order, so clamping alone would not settle
  // it, and it has to come out as silence.
  for (auto [in, out] : std::vector<FloatCase>{{1.0f, 32767},
                                               {-1.0f, -32768},
                                               {2.0f, 32767},
                                               {-2.0f, -32768},
                                               {nan, 0},
                                               {0.5f, 16384},
                                               {-0.5f, -16384},
                                               {0.00002f, 0},     // 0.655 truncates toward zero
                                               {-0.00002f, 0}}) {
    EXPECT_EQ(to_i16(in), out) << "float " << in;
  }
  // Unsigned samples have their zero at 32768, so the conversion is a shift: 0 becomes -32768 and
  // 65535 becomes 32767.
  EXPECT_EQ(to_i16(std::uint16_t{0}), -32768);
  EXPECT_EQ(to_i16(std::uint16_t{65535}), 32767);
  EXPECT_EQ(to_i16(std::uint16_t{32768}), 0);
  EXPECT_EQ(to_i16(std::int16_t{-32768}), -32768);
}

TEST_F(AudioCapture, DownmixesWholeFramesToTheirIntegerMean) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::uint16_t channels;
    PcmBlock mono;
  };
  // In the three-channel case the samples convert to -1, -1 and 1, whose sum of -1 divided by 3
  // truncates to 0, where rounding down would give -1. A channel count of zero must not reach the
  // division, so such input is converted and passed on like mono.
  const std::vector<Case> cases = {
      {"opposite stereo cancels", {0.5f, -0.5f, 0.5f, -0.5f}, 2, {0, 0}},
      {"equal stereo", {0.5f, 0.5f}, 2, {16384}},
      {"odd stereo drops the partial frame", {0.5f, 0.5f, 0.25f}, 2, {16384}},
      {"mean truncates toward zero", {-1.0f / 32768, -1.0f / 32768, 1.0f / 32768}, 3, {0}},
      {"mono as is", {0.25f, -0.25f, 1.0f}, 1, {8192, -8192, 32767}},
      {"zero channels as is", {0.25f}, 0, {8192}},
  };
  for (const auto& c : cases) EXPECT_EQ(to_mono(std::span<const float>(c.samples), c.channels), c.mono) << c.name;

  // The first frame converts to -32768 and 32767, whose sum of -1 halves to 0. The second sums to
  // 65534, which no longer fits 16 bits, so the sum has to be kept in a wider type to give 32767.
  const std::vector<std::uint16_t> unsigned_stereo = {0, 65535, 65535, 65535};
  EXPECT_EQ(to_mono(std::span<const std::uint16_t>(unsigned_stereo), 2), (PcmBlock{0, 32767}));
}

TEST_F(AudioCapture, LevelIsTakenFromTheMonoBlockAndDecaysBy085) {
  MicCallback mic{make_ring(), 2};

  // Both channels convert to 16384, so the mono peak is 16384, and the level is that peak divided
  // by 32767.
  const std::vector<float> equal = {0.5f, 0.5f};
  on_mic_buffer(mic, std::span<const float>(equal));
  EXPECT_FLOAT_EQ(current_level(), 16384.0f / 32767.0f);

  // Opposite channels cancel in the mono block, so this buffer only decays the meter.
  const std::vector<float> opposite = {0.5f, -0.5f};
  on_mic_buffer(mic, std::span<const float>(opposite));
  EXPECT_FLOAT_EQ(current_level(), 0.85f * (16384.0f / 32767.0f));

  MicCallback mono{make_ring(), 1};
  // Taking 32768 as the magnitude would put the level at 32768/32767, just above full scale.
  const std::vector<std::int16_t> loudest = {0, -32768, 5};  // -32768 counts as 32767
  on_mic_buffer(mono, std::span<const std::int16_t>(loudest));
  EXPECT_FLOAT_EQ(current_level(), 1.0f);
  const std::vector<std::int16_t> silence(480, 0);
  on_mic_buffer(mono, std::span<const std::int16_t>(silence));
  EXPECT_FLOAT_EQ(current_level(), 0.85f);
  on_mic_buffer(mono, std::span<const std::int16_t>());  // an empty buffer decays too
  EXPECT_FLOAT_EQ(current_level(), 0.85f * 0.85f);
  EXPECT_NEAR(current_level(), 0.7225f, 1e-6);
}

TEST_F(AudioCapture, RingKeepsTheNewest144000Samples) {
  MicCallback mic{make_ring(), 1};
  std::vector<std::int16_t> buffer(48'000);
  // Five rounds bring 240,000 samples into a ring of 144,000, so the first 96,000, which are
  // rounds 0 and 1, have to be pushed out.
  for (int round = 0; round < 5; ++round) {
    std::iota(buffer.begin(), buffer.end(), static_cast<std::int16_t>(round * 1000));
    on_mic_buffer(mic, std::span<const std::int16_t>(buffer));
    // The guard ends with the loop body, so the lock is not held while the next round feeds its
    // buffer.
    std::lock_guard lock(mic.ring->mutex);
    EXPECT_LE(mic.ring->samples.size(), kRingCapacity);
  }
  std::lock_guard lock(mic.ring->mutex);
  ASSERT_EQ(mic.ring->samples.size(), kRingCapacity);
  PcmBlock all = mic.ring->samples.take_all();
  // The last three buffers (rounds 2, 3, 4) survive, oldest first.
  EXPECT_EQ(all.front(), 2000);
  // The ramp runs past the 16-bit range and wraps: 4000 + 47,999 is 51,999, which as a signed
  // sample is -13,537.
  EXPECT_EQ(all.back(), static_cast<std::int16_t>(4000 + 47'999));
  EXPECT_TRUE(mic.ring->samples.empty());
}

// The circular FIFO against a plain deque, through random pushes and takes that wrap.
TEST_F(AudioCapture, RingBehavesLikeABoundedQueue) {
  // Chunks go up to 49 samples and takes up to 44, so a single push can exceed the whole capacity
  // and a take can ask for more than is stored.
  constexpr std::size_t kCapacity = 37;
  SampleFifo fifo(kCapacity);
  std::deque<std::int16_t> model;
  // The fixed seed repeats the same sequence in each run, so a failing step number can be
  // reproduced.
  std::mt19937 random(7);
  std::int16_t next = 0;
  for (int step = 0; step < 2000; ++step) {
    if (random() % 3 != 0) {
      PcmBlock chunk(random() % 50);
      for (auto& s : chunk) s = next++;
      fifo.push(chunk);
      model.insert(model.end(), chunk.begin(), chunk.end());
      while (model.size() > kCapacity) model.pop_front();
    } else {
      std::size_t n = random() % 45;
      PcmBlock taken = fifo.take(n);
      // A take larger than the content returns what there is instead of padding or failing, hence
      // the minimum.
      PcmBlock expected(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(std::min(n, model.size())));
      model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(expected.size()));
      ASSERT_EQ(taken, expected) << "step " << step;
    }
    ASSERT_EQ(fifo.size(), model.size());
  }
}

}  // namespace
}  // namespace velmor::audio
