// The mixer: both drains with uneven rings, the tick sequence, the watchdogs and the
// task on the runtime.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "src/recording/audio.hpp"
#include "src/recording/mixer.hpp"
#include "support/audio_fakes.hpp"
#include "support/recording_app.hpp"

namespace velmor::audio {
namespace {

using namespace std::chrono_literals;

// Consecutive values make each position recognisable, so a sample that was lost, repeated or moved
// to the other channel shows up in a comparison.
PcmBlock ramp(std::size_t n, std::int16_t from) {
  PcmBlock block(n);
  std::iota(block.begin(), block.end(), from);
  return block;
}

// The lock covers just the reading of the size, so the answer is a snapshot that a running mixer
// could change straight afterwards.
std::size_t ring_size(SampleRing& ring) {
  std::lock_guard lock(ring.mutex);
  return ring.samples.size();
}

TEST(AudioMixerDrain, InterleavesUnevenRings) {
  struct Case {
    const char* name;
    std::size_t mic;
    std::size_t sys;
    bool system_audio;
    std::size_t block;     // samples in the block (0: none)
    std::size_t sys_left;  // system samples left in the ring
  };
  // The microphone sets the length of a block. With 480 microphone samples the interleaved block
  // has 960, and of 900 system samples 480 are used and 420 stay behind. With no microphone
  // samples there is no length to fill, so the system ring is left alone.
  const std::vector<Case> cases = {
      {"fewer system samples are zero-filled", 480, 300, true, 960, 0},
      {"extra system samples stay for the next drain", 480, 900, true, 960, 420},
      {"empty microphone: no block, system untouched", 0, 900, true, 0, 900},
      {"without system audio only the microphone", 480, 900, false, 480, 900},
  };
  for (const auto& c : cases) {
    auto mic = make_ring();
    auto sys = make_ring();
    // The microphone ramp starts at 1 and the system ramp runs upwards from -1000 without reaching
    // zero, so the two share no value and swapped channels cannot pass.
    append_to_ring(*mic, ramp(c.mic, 1));
    append_to_ring(*sys, ramp(c.sys, -1000));
    auto block = drain_pcm(*mic, *sys, c.system_audio);
    EXPECT_EQ(block ? block->size() : 0, c.block) << c.name;
    EXPECT_EQ(ring_size(*sys), c.sys_left) << c.name;
    EXPECT_EQ(ring_size(*mic), 0u) << c.name;
    // Without a block, or with a microphone-only block, there are no channel pairs to compare.
    if (!block || !c.system_audio) continue;
    for (std::size_t i = 0; i < c.mic; ++i) {
      ASSERT_EQ((*block)[2 * i], static_cast<std::int16_t>(1 + i)) << c.name;
      ASSERT_EQ((*block)[2 * i + 1], i < c.sys ? static_cast<std::int16_t>(-1000 + static_cast<int>(i)) : 0) << c.name;
    }
  }
}

TEST(AudioMixerDrain, EchoCancellingDrainTakesBothRingsWhole) {
  // The canceller works on whole frames and keeps what is left of the microphone samples between
  // drains, so the same instance has to serve the calls that follow.
  auto canceller = aec::EchoCanceller::create(48000);
  ASSERT_TRUE(canceller);
  auto mic = make_ring();
  auto sys = make_ring();
  EXPECT_FALSE(drain_pcm_aec(*mic, *sys, *canceller));  // nothing from the microphone

  append_to_ring(*mic, PcmBlock(1000, 100));
  append_to_ring(*sys, ramp(1000, 1));
  auto block = drain_pcm_aec(*mic, *sys, *canceller);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->size(), 1920u);  // two whole frames per channel
  // The system channel comes through unchanged and in step with the microphone, and only the
  // microphone's side is processed. Its first 960 values are therefore still the ramp.
  for (std::size_t i = 0; i < 960; ++i) ASSERT_EQ((*block)[2 * i + 1], static_cast<std::int16_t>(1 + i));
  EXPECT_EQ(ring_size(*sys), 0u);
  // Two frames of 480 use 960 of the 1000 microphone samples. The other 40 wait inside the
  // canceller, not in the ring.
  EXPECT_EQ(canceller->queued_mic(), 40u);

  // Less than a frame queued in all: no block this tick.
  append_to_ring(*mic, PcmBlock(100, 1));
  // The 40 samples left over and these 100 make 140, which is short of a frame of 480.
  EXPECT_FALSE(drain_pcm_aec(*mic, *sys, *canceller));
}

// A mixer driven tick by tick, without its timer.
struct MixerRig {
  testing::RecordingApp app;
  SharedRing mic = make_ring();
  SharedRing sys = make_ring();
  FrameQueue queue = make_frame_queue();
  StopFlag stop = std::make_shared<std::atomic<bool>>(false);
  // The mixer is built in the constructor body because it needs the queue's sender. As the last
  // member it is also destroyed first, before the rings, the queue and the application it was
  // given.
  std::optional<Mixer> mixer;

  explicit MixerRig(bool system_audio) {
    mixer.emplace(MixerInputs{app.handle, mic, sys, queue.sender.clone(), stop, system_audio, std::nullopt});
    // If the rig kept its own sender, the receiver would still count one after the mixer had
    // finished, and the check that all senders are gone would fail.
    queue.sender.release();  // only the mixer's sending end is left
  }
  std::size_t count(std::string_view event) const { return app.backend->events_named(event).size(); }
  // Counting takes the blocks out of the queue, so each call reports what was sent since the
  // previous one.
  std::size_t queued() {
    std::size_t n = 0;
    while (queue.receiver.try_recv()) ++n;
    return n;
  }
};

TEST(AudioMixer, LevelEveryOtherTickAndAFinalDrainOnStop) {
  testing::LogCapture logs;
  MixerRig rig(false);
  // The value 0.5 is exact in both float and double, so the event's payload can be compared for
  // equality.
  set_current_level(0.5f);
  ASSERT_TRUE(rig.mixer->tick());
  EXPECT_EQ(rig.count("audio_level"), 0u);  // the first comes with the second tick
  ASSERT_TRUE(rig.mixer->tick());
  ASSERT_EQ(rig.count("audio_level"), 1u);
  EXPECT_EQ(rig.app.backend->events_named("audio_level")[0].payload, 0.5);

  // Samples arrive, then the stop flag rises between ticks: that tick still drains and sends.
  append_to_ring(*rig.mic, PcmBlock(2400, 1000));
  rig.stop->store(true);
  // The return value says whether another tick should follow, so false here goes together with a
  // last block having been sent.
  EXPECT_FALSE(rig.mixer->tick());
  EXPECT_EQ(rig.queued(), 1u);
  EXPECT_TRUE(rig.queue.receiver.senders_gone());  // the mixer released its sending end
  auto levels = rig.app.backend->events_named("audio_level");
  ASSERT_EQ(levels.size(), 2u);
  // The level in force is still 0.5, yet the last event carries zero, so the interface is not left
  // showing a frozen level.
  EXPECT_EQ(levels.back().payload, 0.0);
  // A block of 2400 samples that all equal 1000 has an RMS of exactly 1000, and one block
  // forwarded out of one gives the ratio 1.00.
  EXPECT_TRUE(logs.contains(
      "vad summary · frames=1 forwarded=1 bytes_filtered=0 filter_ratio=1.00 peak_mic_rms=1000 peak_sys_rms=0"));
  EXPECT_FALSE(rig.mixer->tick());  // no tick follows
  set_current_level(0.0f);
}

TEST(AudioMixer, SummaryOfAMixerThatSawNoBlock) {
  testing::LogCapture logs;
  MixerRig rig(true);
  rig.stop->store(true);
  EXPECT_FALSE(rig.mixer->tick());
  // With no blocks the ratio would be zero divided by zero, and it has to be printed as 0.00.
  EXPECT_TRUE(logs.contains("frames=0 forwarded=0 bytes_filtered=0 filter_ratio=0.00 peak_mic_rms=0 peak_sys_rms=0"));
}

TEST(AudioMixer, ProlongedSilenceIsReportedOncePerRecording) {
  MixerRig rig(false);
  // Counting from 1 runs one tick fewer than the limit, so the next call is the one that reaches
  // it. The rings are empty, and ticks without a block count as silent.
  for (std::uint32_t i = 1; i < Mixer::kProlongedSilenceTicks; ++i) rig.mixer->tick();
  EXPECT_EQ(rig.count("prolonged_silence_detected"), 0u);
  rig.mixer->tick();  // the 12,000th silent tick
  ASSERT_EQ(rig.count("prolonged_silence_detected"), 1u);
  EXPECT_TRUE(rig.app.backend->events_named("prolonged_silence_detected")[0].payload.is_null());

  // A forwarded block resets the count but the event never comes again.
  append_to_ring(*rig.mic, PcmBlock(800, 500));
  rig.mixer->tick();
  EXPECT_EQ(rig.mixer->silent_ticks(), 0u);
  // This goes ten ticks beyond a second full limit, so an event that fired once per silent stretch
  // would be seen here.
  for (std::uint32_t i = 0; i < Mixer::kProlongedSilenceTicks + 10; ++i) rig.mixer->tick();
  EXPECT_EQ(rig.count("prolonged_silence_detected"), 1u);
}

TEST(AudioMixer, SystemAudioSilentAfterThirtySecondsOfLocalSpeech) {
  struct Case {
    const char* name;
    bool system_audio;
    std::int16_t system_level_once;  // system level of the first block; 0 elsewhere
    std::size_t events;
  };
  // A system level of 120 counts as heard and 119 does not. Hearing it in the first block alone is
  // enough to end the watch for the whole recording.
  const std::vector<Case> cases = {
      {"silent system channel is reported", true, 0, 1},
      {"a system channel heard once is never reported", true, 120, 0},
      {"just below the hearing level still counts as silent", true, 119, 1},
      {"without system audio nothing is watched", false, 0, 0},
  };
  for (const auto& c : cases) {
    MixerRig rig(c.system_audio);
    // The 50 ticks past the limit show that the event is not repeated while the condition lasts.
    for (std::uint32_t tick = 1; tick <= Mixer::kSystemSilenceSpeechTicks + 50; ++tick) {
      append_to_ring(*rig.mic, PcmBlock(100, 300));
      append_to_ring(*rig.sys, PcmBlock(100, tick == 1 ? c.system_level_once : 0));
      rig.mixer->tick();
      // One tick before the limit nothing may have been reported yet, which pins the event to the
      // limit itself.
      if (c.events == 1 && tick == Mixer::kSystemSilenceSpeechTicks - 1) {
        ASSERT_EQ(rig.count("system_audio_silent"), 0u) << c.name;
      }
    }
    EXPECT_EQ(rig.count("system_audio_silent"), c.events) << c.name;
  }
}

TEST(AudioMixer, TaskTicksOnTheRuntimeAndEndsAfterTheStopFlag) {
  testing::RecordingApp app;
  auto mic = make_ring();
  auto sys = make_ring();
  FrameQueue queue = make_frame_queue();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // The samples are in the ring before the task starts, so its first drain takes all 2400 as one
  // block.
  append_to_ring(*mic, PcmBlock(2400, 700));
  spawn_mixer_task(app.handle, mic, sys, queue.sender.clone(), stop, false, std::nullopt);
  // The mixer's clone has to be the last sender, otherwise the second receive below would wait for
  // ever instead of ending with nothing.
  queue.sender.release();

  auto first = rt::block_on(queue.receiver.recv());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 2400u);
  // A level goes out on every second tick, so two of them prove that the timer keeps running after
  // the first block.
  EXPECT_TRUE(app.backend->wait_for("audio_level", 2, 10s));

  stop->store(true);
  auto end = rt::block_on(queue.receiver.recv());  // none once the mixer has released its end
  EXPECT_FALSE(end);
  EXPECT_TRUE(app.backend->wait_for("audio_level", 1, 10s));
  EXPECT_EQ(app.backend->events_named("audio_level").back().payload, 0.0);
}

}  // namespace
}  // namespace velmor::audio
