// The echo canceller: sizes per rate, framing across calls, the queue caps, and that
// an echo of the reference is actually removed from the microphone.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "src/recording/aec.hpp"

namespace velmor::aec {
namespace {

double rms(std::span<const std::int16_t> samples) {
  double sum = 0;
  for (auto s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(AudioAec, FrameAndFilterFollowTheRate) {
  EXPECT_FALSE(EchoCanceller::create(7999));
  EXPECT_FALSE(EchoCanceller::create(0));
  struct Case {
    std::uint32_t rate;
    std::size_t frame;
    std::size_t filter;
  };
  for (auto [rate, frame, filter] : std::vector<Case>{{8000, 80, 1600}, {16000, 160, 3200}, {48000, 480, 9600}}) {
    auto canceller = EchoCanceller::create(rate);
    ASSERT_TRUE(canceller) << rate;
    EXPECT_EQ(canceller->frame_size(), frame);
    EXPECT_EQ(canceller->filter_length(), filter);
  }
}

TEST(AudioAec, ProcessesWholeFramesAndKeepsTheRestQueued) {
  auto canceller = EchoCanceller::create(48000);
  ASSERT_TRUE(canceller);
  std::vector<std::int16_t> mic(1000, 100), ref(1000, 50);
  auto out = canceller->process(mic, ref);
  EXPECT_EQ(out.cleaned.size(), 960u);
  EXPECT_EQ(out.reference.size(), 960u);
  EXPECT_EQ(canceller->queued_mic(), 40u);
  EXPECT_EQ(canceller->queued_reference(), 40u);

  // Short of a frame: nothing comes out, everything waits.
  auto small = canceller->process(std::vector<std::int16_t>(400, 1), std::vector<std::int16_t>(10, 1));
  EXPECT_TRUE(small.cleaned.empty());
  EXPECT_TRUE(small.reference.empty());
  EXPECT_EQ(canceller->queued_mic(), 440u);
  EXPECT_EQ(canceller->queued_reference(), 50u);

  // 40 more make a frame of 480; the 50 queued reference samples are used, the rest is 0.
  auto next = canceller->process(std::vector<std::int16_t>(40, 1), {});
  ASSERT_EQ(next.cleaned.size(), 480u);
  ASSERT_EQ(next.reference.size(), 480u);
  EXPECT_EQ(next.reference[0], 50);   // the oldest queued reference sample (from the first call)
  EXPECT_EQ(next.reference[39], 50);
  EXPECT_EQ(next.reference[40], 1);   // then the ten from the second call
  EXPECT_EQ(next.reference[49], 1);
  EXPECT_EQ(next.reference[50], 0);   // then silence
  EXPECT_EQ(next.reference[479], 0);
  EXPECT_EQ(canceller->queued_reference(), 0u);
}

TEST(AudioAec, QueuesKeepOnlyTheNewestSecond) {
  auto canceller = EchoCanceller::create(48000);
  ASSERT_TRUE(canceller);
  auto out = canceller->process(std::vector<std::int16_t>(50'000, 10), std::vector<std::int16_t>(60'000, 20));
  // 48,000 microphone samples are exactly 100 frames; 2,000 were dropped before framing.
  EXPECT_EQ(out.cleaned.size(), 48'000u);
  EXPECT_EQ(canceller->queued_mic(), 0u);
  EXPECT_EQ(canceller->queued_reference(), 0u);

  // A reference running ahead while the microphone is silent is trimmed from its old end.
  canceller->process({}, std::vector<std::int16_t>(70'000, 5));
  EXPECT_EQ(canceller->queued_reference(), 48'000u);
}

TEST(AudioAec, RemovesAnEchoOfTheReference) {
  auto canceller = EchoCanceller::create(16000);
  ASSERT_TRUE(canceller);
  std::mt19937 random(42);
  std::normal_distribution<double> noise(0.0, 3000.0);
  // The far side (white noise) comes back through the "room" delayed by 5 ms at half level.
  constexpr std::size_t kDelay = 80;
  std::vector<std::int16_t> far(16000 * 6);
  for (auto& s : far) s = static_cast<std::int16_t>(std::clamp(noise(random), -32000.0, 32000.0));
  std::vector<std::int16_t> near(far.size(), 0);
  for (std::size_t i = kDelay; i < far.size(); ++i) near[i] = static_cast<std::int16_t>(far[i - kDelay] / 2);

  std::vector<std::int16_t> cleaned;
  for (std::size_t at = 0; at < far.size(); at += 800) {  // 50 ms ticks
    auto out = canceller->process(std::span(near).subspan(at, 800), std::span(far).subspan(at, 800));
    cleaned.insert(cleaned.end(), out.cleaned.begin(), out.cleaned.end());
  }
  ASSERT_EQ(cleaned.size(), far.size());
  const auto last_second = std::span(cleaned).last(16000);
  const auto echo_last_second = std::span(near).last(16000);
  // After converging, the echo is reduced by far more than 10 dB.
  EXPECT_LT(rms(last_second), rms(echo_last_second) / 3.0);
}

}  // namespace
}  // namespace velmor::aec
