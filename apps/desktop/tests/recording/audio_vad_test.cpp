// The energy voice-activity gate: RMS per channel, calibration, threshold and hangover.
#include <gtest/gtest.h>

#include "src/recording/frame_queue.hpp"
#include "src/recording/vad.hpp"

namespace velmor::vad {
namespace {

// A mono block of `samples` samples, all at `level` (so its RMS is `level`).
audio::PcmBlock flat(std::int16_t level, std::size_t samples = 800) { return audio::PcmBlock(samples, level); }

// Takes a fresh gate through calibration with equal blocks, so the median of their RMS is `level`.
// A failing ASSERT leaves only this helper, not the calling test.
void calibrate(EnergyVad& vad, std::int16_t level) {
  for (std::uint32_t i = 0; i < EnergyVad::kCalibrationBlocks; ++i) ASSERT_TRUE(vad.should_forward(flat(level)));
}

TEST(AudioVad, RmsPerChannelUsesAnIntegerMeanOfSquares) {
  struct Case {
    const char* name;
    audio::PcmBlock block;
    std::uint16_t channels;
    // 32 bits wide because a full-scale block has an RMS of 32768, one more than a signed 16-bit
    // value can hold.
    std::int32_t mic;
    std::int32_t sys;
  };
  const std::vector<Case> cases = {
      {"integer mean: (1 + 4) / 2 = 2, root 1", {1, 2}, 1, 1, 0},
      {"stereo: microphone 100, system silent", {100, 0, 100, 0, -100, 0}, 2, 100, 0},
      {"stereo: system louder", {3, 400, -3, -400}, 2, 3, 400},
      {"stereo: odd length gives the microphone one more sample", {100, 50, 100}, 2, 100, 50},
      {"empty block", {}, 2, 0, 0},
      {"full scale", {-32768, -32768}, 1, 32768, 0},
  };
  for (const auto& c : cases) {
    EnergyVad vad(c.channels);
    vad.should_forward(c.block);
    EXPECT_EQ(vad.last_mic_rms(), c.mic) << c.name;
    EXPECT_EQ(vad.last_sys_rms(), c.sys) << c.name;
  }
}

// Four times the median is held between 50 and 500: level 10 gives 40, raised to 50; 200 gives
// 800, lowered to 500; 30 gives 120 and stays.
TEST(AudioVad, CalibrationSetsFourTimesTheMedianWithinBounds) {
  struct Case {
    std::int16_t level;
    std::int32_t threshold;
  };
  for (auto [level, threshold] : std::vector<Case>{{10, 50}, {200, 500}, {30, 120}, {0, 50}}) {
    EnergyVad vad(1);
    calibrate(vad, level);
    EXPECT_FALSE(vad.calibrating());
    EXPECT_EQ(vad.threshold(), threshold) << "level " << level;
    EXPECT_EQ(vad.frames(), 40u);
    EXPECT_EQ(vad.forwarded(), 40u);
  }
}

// The result is the element at index n / 2 once sorted: 4, 1, 3, 2 become 1, 2, 3, 4, and index 2
// holds 3. An empty list gives 0.
TEST(AudioVad, MedianIsTheUpperMiddleElement) {
  EXPECT_EQ(median_i32(std::vector<std::int32_t>{}), 0);
  EXPECT_EQ(median_i32(std::vector<std::int32_t>{5}), 5);
  EXPECT_EQ(median_i32(std::vector<std::int32_t>{4, 1, 3, 2}), 3);
  EXPECT_EQ(median_i32(std::vector<std::int32_t>{9, 1, 5}), 5);
}

TEST(AudioVad, FirstFortyBlocksAreForwardedWhateverTheirEnergy) {
  EnergyVad vad(2);
  // Stops one block short of the 40, so that the end of calibration can be observed.
  for (int i = 0; i < 39; ++i) ASSERT_TRUE(vad.should_forward(flat(i % 2 == 0 ? 0 : 20000)));
  EXPECT_TRUE(vad.calibrating());
  EXPECT_TRUE(vad.should_forward(flat(0)));  // the 40th ends calibration and is forwarded too
  EXPECT_FALSE(vad.calibrating());
  EXPECT_EQ(vad.bytes_filtered(), 0u);
}

TEST(AudioVad, SpeechIsFollowedBySixHangoverBlocks) {
  EnergyVad vad(1);
  calibrate(vad, 10);
  ASSERT_EQ(vad.threshold(), 50);
  // 60 opens; 40 starts the hangover; six more quiet blocks still go; the eighth quiet is dropped.
  const std::vector<std::int16_t> levels = {60, 40, 40, 40, 40, 40, 40, 40, 40};
  const std::vector<bool> forwarded = {true, true, true, true, true, true, true, true, false};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(vad.should_forward(flat(levels[i])), forwarded[i]) << "block " << i + 1;
  }
  EXPECT_EQ(vad.bytes_filtered(), 1600u);  // one dropped block of 800 samples
  // 40 calibration blocks and the 8 forwarded here; `frames` also counts the dropped one.
  EXPECT_EQ(vad.forwarded(), 48u);
  EXPECT_EQ(vad.frames(), 49u);
}

TEST(AudioVad, LoudBlockDuringHangoverReturnsToSpeech) {
  EnergyVad vad(1);
  calibrate(vad, 10);
  for (std::int16_t level : {60, 40, 40, 40}) ASSERT_TRUE(vad.should_forward(flat(level)));
  ASSERT_TRUE(vad.should_forward(flat(70)));  // back to speech, hangover cleared
  // A fresh hangover of six after the next quiet block.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(vad.should_forward(flat(40))) << "quiet block " << i + 1;
  EXPECT_FALSE(vad.should_forward(flat(40)));
}

TEST(AudioVad, SilenceIsDroppedAndCountedWithPeaksKept) {
  EnergyVad vad(2);
  audio::PcmBlock loud = {1000, 200, 1000, 200};
  // One loud block among 40 leaves the median at 0, so the threshold is the lower bound.
  for (int i = 0; i < 40; ++i) vad.should_forward(i == 3 ? loud : audio::PcmBlock(800, 0));
  EXPECT_EQ(vad.threshold(), 50);
  // The loud block fell within calibration and leaves no hangover behind, so the first silent
  // block after calibration is dropped.
  EXPECT_FALSE(vad.should_forward(audio::PcmBlock(800, 0)));
  EXPECT_EQ(vad.bytes_filtered(), 1600u);
  EXPECT_EQ(vad.peak_mic_rms(), 1000);
  EXPECT_EQ(vad.peak_sys_rms(), 200);
  EXPECT_EQ(vad.last_mic_rms(), 0);
}

}  // namespace
}  // namespace velmor::vad
