// System audio against a real (private) PulseAudio daemon: the native tap records what
// the speakers play, a recording carries it on channel 1 at the microphone's rate, the
// echo canceller removes the speakers from the microphone, and a recording without a tap
// goes on with the microphone alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/linux/velmor_platform.h"
#include "src/recording/audio.hpp"
#include "src/recording/system_audio_capture.hpp"
#include "support/audio_fakes.hpp"
#include "support/pcm_signal.hpp"
#include "support/pulse_harness.hpp"
#include "support/recording_app.hpp"

namespace velmor::audio {
namespace {

using namespace std::chrono_literals;
using testing::CapturingTranscriber;
using testing::channel_of;
using testing::frequency_of;
using testing::peak_of;
using testing::PulseHarness;
using testing::rms_of;

// What the native tap hands its callback.
struct TapRecorder {
  std::mutex mutex;
  PcmBlock first_channel;  // as 16-bit, for the signal helpers
  std::uint32_t channels = 0;
  double rate = 0;
  std::size_t calls = 0;

  // `context` carries the recorder, since a plain function pointer cannot capture it; the recorder
  // must outlive the tap. With noexcept, an exception from the growing block would end the
  // process.
  static void callback(void* context, const float* samples, std::uint32_t frames, std::uint32_t channels,
                       double rate) noexcept {
    auto* self = static_cast<TapRecorder*>(context);
    std::lock_guard lock(self->mutex);
    ++self->calls;
    self->channels = channels;
    self->rate = rate;
    for (std::uint32_t f = 0; f < frames; ++f) {
      // Samples are interleaved, so f * channels is the first channel of frame f. The scaling
      // assumes samples within -1 to 1; 0.5 becomes 16383.
      self->first_channel.push_back(static_cast<std::int16_t>(samples[f * channels] * 32767.0f));
    }
  }

  // Takes the lock itself, and std::mutex is not recursive, so a caller must not already hold it.
  std::size_t call_count() {
    std::lock_guard lock(mutex);
    return calls;
  }
};


// A failed start has to return null, leave the callback uncalled and put its reason into the
// caller's buffer. The same failure is then checked through start_system_capture, which must give
// the full message.
TEST(AudioSystemTap, StartThatCannotConnectFailsCleanly) {
  testing::NoSoundServer none;
  TapRecorder recorder;
  struct Case {
    const char* name;
    std::size_t length;
    std::string expected;
  };
  // The length counts the terminator: 10 bytes hold the nine characters of "pa_contex" and a zero.
  for (const auto& c : std::vector<Case>{{"full text", 256, "pa_context_connect failed (Connection refused)"},
                                         {"truncated to the buffer", 10, "pa_contex"},
                                         {"no length: buffer untouched", 0, "untouched"}}) {
    std::array<char, 256> error{};
    // Marks the buffer before each start, so that the zero-length case can tell an unwritten
    // buffer from an emptied one.
    std::strcpy(error.data(), "untouched");
    void* handle = velmor_system_tap_start(&TapRecorder::callback, &recorder, error.data(), c.length);
    EXPECT_EQ(handle, nullptr) << c.name;
    EXPECT_EQ(std::string(error.data()), c.expected) << c.name;
  }
  EXPECT_EQ(velmor_system_tap_start(&TapRecorder::callback, &recorder, nullptr, 256), nullptr);
  velmor_system_tap_stop(nullptr);  // does nothing
  EXPECT_EQ(recorder.call_count(), 0u);

  auto capture = system_audio_capture::start_system_capture(make_ring(), 48000);
  ASSERT_FALSE(capture.ok());
  EXPECT_EQ(capture.error(), "pa_context_connect failed (Connection refused)");
}

TEST(AudioSystemTap, NativeTapRecordsWhatTheSpeakersPlay) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  auto tone = pulse.make_tone(1000, 4.0, 0.5, 44100);
  ASSERT_FALSE(tone.empty());

  TapRecorder recorder;
  std::array<char, 256> error{};
  void* handle = velmor_system_tap_start(&TapRecorder::callback, &recorder, error.data(), error.size());
  ASSERT_NE(handle, nullptr) << error.data();
  EXPECT_EQ(std::string(error.data()), "");
  // Playback begins only once the tap's stream is attached to the speakers' monitor, so the start
  // of the tone is not lost.
  EXPECT_TRUE(pulse.wait_for_record_streams("speakers.monitor", 1, 30s));

  testing::ChildProcess player = pulse.play(tone, PulseHarness::kSpeakers);
  PcmBlock heard;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Each pass rebuilds `heard` from everything recorded so far, in 441-sample chunks (10 ms at
  // 44.1 kHz). Chunks peaking at 8000 or less, about half the tone's 16384, count as silence and
  // are left out. 100 loud chunks, one second, end the loop; otherwise the deadline does.
  while (heard.size() < 44100 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    std::lock_guard lock(recorder.mutex);
    heard.clear();
    for (std::size_t i = 0; i + 441 <= recorder.first_channel.size(); i += 441) {
      PcmBlock chunk(recorder.first_channel.begin() + i, recorder.first_channel.begin() + i + 441);
      if (peak_of(chunk) > 8000) heard.insert(heard.end(), chunk.begin(), chunk.end());
    }
  }
  {
    // The speakers' own layout and rate, untouched by the server.
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.channels, 2u);
    EXPECT_EQ(recorder.rate, 44100.0);
  }
  ASSERT_GE(heard.size(), 44100u) << "the tone did not reach the tap";
  EXPECT_NEAR(peak_of(heard), 16384, 800);
  EXPECT_NEAR(frequency_of(heard, 44100), 1000.0, 1000.0 * 0.02);

  velmor_system_tap_stop(handle);
  // Read after the stop has returned: callbacks that finish during it are allowed, later ones are
  // not, because `context` points to a recorder on this stack. The pause below gives a late
  // callback time to show up.
  const std::size_t calls = recorder.call_count();
  EXPECT_TRUE(pulse.wait_for_record_streams("speakers.monitor", 0, 30s));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.call_count(), calls) << "a callback ran after the stop";
}

StartRequest request_with_aec(bool aec_enabled) {
  StartRequest request;
  request.meeting_id = "meeting-1";
  request.deepgram_token = "key";
  request.aec_enabled = aec_enabled;
  return request;
}


// A tone on the speakers (44.1 kHz) reaches channel 1 at the microphone's 48 kHz, while
// the microphone's own sound stays on channel 0.
TEST(AudioSystemSession, SpeakersOnChannelOneMicrophoneOnChannelZero) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  auto tone = pulse.make_tone(1000, 10.0, 0.5, 44100);
  auto speech = pulse.make_speech("Can everyone hear me? Let's start with the roadmap.");
  ASSERT_FALSE(tone.empty());
  ASSERT_FALSE(speech.empty());

  testing::RecordingApp app;
  CapturingTranscriber engine;
  // Declared after the app and the engine, so it is destroyed before them, also when a failed
  // ASSERT leaves the test early.
  testing::StopRecordingAtExit cleanup{app.handle};
  // The canceller stays off here: with it on, a quiet channel 0 could be its work and would not
  // show that the channels are kept apart.
  auto started = start_recording(app.handle, engine, {}, request_with_aec(false));
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_EQ(started.value().channels, 2);
  ASSERT_TRUE(started.value().system_audio);

  testing::ChildProcess speakers = pulse.play(tone, PulseHarness::kSpeakers);
  PcmBlock system, microphone_meanwhile;
  engine.collect(
      [&](const std::vector<PcmBlock>& blocks) {
        system.clear();
        microphone_meanwhile.clear();
        for (const auto& block : blocks) {
          PcmBlock ch1 = channel_of(block, 1, 2);
          // Skips both channels of a block without the tone, so that `microphone_meanwhile` covers
          // exactly the blocks in which the speakers were playing.
          if (peak_of(ch1) < 8000) continue;
          PcmBlock ch0 = channel_of(block, 0, 2);
          system.insert(system.end(), ch1.begin(), ch1.end());
          microphone_meanwhile.insert(microphone_meanwhile.end(), ch0.begin(), ch0.end());
        }
        return system.size() >= 48000;
      },
      30s);
  ASSERT_GE(system.size(), 48000u) << "the speakers' tone did not reach channel 1";
  // Samples at 44.1 kHz passed on unconverted would read as 1000 * 48000 / 44100, about 1088 Hz,
  // well outside the allowed 980 to 1020.
  EXPECT_NEAR(frequency_of(system, 48000), 1000.0, 1000.0 * 0.02) << "not resampled to the microphone's rate";
  EXPECT_NEAR(peak_of(system), 16384, 800);
  EXPECT_LT(peak_of(microphone_meanwhile), 100) << "the speakers leaked onto the microphone's channel";

  testing::ChildProcess talker = pulse.play(speech);
  PcmBlock spoken;
  engine.collect(
      [&](const std::vector<PcmBlock>& blocks) {
        for (const auto& block : blocks) {
          PcmBlock ch0 = channel_of(block, 0, 2);
          // The tone may still be playing, but its leak was checked against a limit of 100 above,
          // so a peak over 3000 on channel 0 points to the speech.
          if (peak_of(ch0) > 3000) spoken.insert(spoken.end(), ch0.begin(), ch0.end());
        }
        return !spoken.empty();
      },
      30s);
  EXPECT_FALSE(spoken.empty()) << "the speech did not reach channel 0";

  ASSERT_TRUE(stop_recording_internal(app.handle).ok());
  EXPECT_TRUE(engine.wait_for_end(30s));
  EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
}

// The two channels of one recording of `speech` played on the speakers.
struct Channels {
  // Both members are filled from the same interleaved blocks, so an index stands for the same
  // moment in each; the RMS measurement below depends on that.
  PcmBlock microphone;
  PcmBlock system;
};

// Makes one complete recording with its own app and engine. It checks with EXPECT because
// googletest's ASSERT macros need a function returning void, so a failed start has to return empty
// channels explicitly.
Channels record_speakers(PulseHarness& pulse, const std::filesystem::path& speech, bool aec_enabled) {
  testing::LogCapture logs;
  testing::RecordingApp app;
  CapturingTranscriber engine;
  testing::StopRecordingAtExit cleanup{app.handle};
  auto started = start_recording(app.handle, engine, {}, request_with_aec(aec_enabled));
  EXPECT_TRUE(started.ok()) << started.error();
  if (!started.ok()) return {};
  EXPECT_EQ(logs.contains("echo cancellation: ON (48000Hz)"), aec_enabled);
  // The gate learns the silence first, so the speech is judged by its threshold.
  EXPECT_TRUE(logs.wait_for("vad · calibration done", 30s));

  testing::ChildProcess player = pulse.play(speech, PulseHarness::kSpeakers);
  EXPECT_EQ(player.wait(60s), 0);
  std::this_thread::sleep_for(500ms);  // the echo's tail
  EXPECT_TRUE(stop_recording_internal(app.handle).ok());
  Channels channels;
  // The predicate never accepts, so it cannot end the collection early and cut off the tail.
  for (const auto& block : engine.collect([](const auto&) { return false; }, 30s)) {
    PcmBlock ch0 = channel_of(block, 0, 2), ch1 = channel_of(block, 1, 2);
    channels.microphone.insert(channels.microphone.end(), ch0.begin(), ch0.end());
    channels.system.insert(channels.system.end(), ch1.begin(), ch1.end());
  }
  EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
  return channels;
}

// The microphone's RMS over the 10 ms frames in which the speakers play (system RMS
// of 300 or more), from `skip` frames of those on.
double microphone_rms_while_speakers_play(const Channels& c, std::size_t skip = 0) {
  // 480 samples are 10 ms at 48 kHz; an incomplete frame at the end is left out.
  constexpr std::size_t kFrame = 480;
  PcmBlock selected;
  std::size_t active = 0;
  for (std::size_t i = 0; i + kFrame <= c.system.size(); i += kFrame) {
    PcmBlock system(c.system.begin() + i, c.system.begin() + i + kFrame);
    // The || short-circuits, so `active` counts only frames in which the speakers play, and pauses
    // do not use up `skip`. With a skip of 2, the first two loud frames see 0 and 1 and are
    // dropped; the third sees 2 and is kept.
    if (rms_of(system) < 300 || active++ < skip) continue;
    selected.insert(selected.end(), c.microphone.begin() + i, c.microphone.begin() + i + kFrame);
  }
  return rms_of(selected);
}

// The speakers are heard by the microphone 30 ms later; with the canceller on, that echo
// is removed from channel 0. Measured against the same recording without the canceller.
TEST(AudioSystemSession, EchoCancellerRemovesTheSpeakersFromTheMicrophone) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  ASSERT_TRUE(pulse.echo_speakers_into_mic(30ms));
  auto speech = pulse.make_speech(
      "Thanks for joining. Today we will go through the launch plan, the open hiring positions and the budget "
      "for the next quarter. Please keep your questions until the end of each section.");
  ASSERT_FALSE(speech.empty());

  Channels raw = record_speakers(pulse, speech, false);
  Channels cancelled = record_speakers(pulse, speech, true);
  const double echo = microphone_rms_while_speakers_play(raw);
  const double residual = microphone_rms_while_speakers_play(cancelled);
  // Without a real echo the ratio below would mean nothing, so the test stops here.
  ASSERT_GT(echo, 300) << "the speakers did not echo into the microphone";
  // The floor of 1 keeps a silent residual from dividing by zero. An echo of 1000 with a residual
  // of 100 gives 20 dB; the 10 dB demanded below means a residual under about 32% of the echo.
  const double attenuation_db = 20 * std::log10(echo / std::max(residual, 1.0));
  // After the first 2 s of speech, once the canceller has adapted.
  const double adapted_db = 20 * std::log10(microphone_rms_while_speakers_play(raw, 200) /
                                            std::max(microphone_rms_while_speakers_play(cancelled, 200), 1.0));
  std::cout << "echo attenuation: " << attenuation_db << " dB overall, " << adapted_db << " dB after adapting (echo RMS "
            << echo << ", residual RMS " << residual << ")\n";
  RecordProperty("echo_attenuation_db", std::to_string(attenuation_db));
  RecordProperty("echo_attenuation_adapted_db", std::to_string(adapted_db));
  EXPECT_GT(attenuation_db, 10.0);
}

// Without any sink there is no system audio to tap: the start says why and records the
// microphone alone, without a canceller.
TEST(AudioSystemSession, FailedTapLeavesAOneChannelRecording) {
  PulseHarness pulse({48000, 1, "s16le", "Virtual Microphone"}, testing::Outputs::None);
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::LogCapture logs;
  testing::RecordingApp app;
  CapturingTranscriber engine;
  testing::StopRecordingAtExit cleanup{app.handle};

  // The canceller is requested although there will be no speakers' signal to cancel; the log must
  // then not mention it.
  auto started = start_recording(app.handle, engine, {}, request_with_aec(true));
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(started.value().channels, 1);
  EXPECT_FALSE(started.value().system_audio);
  // The engine must be told of one channel too, or it would take the mono samples for interleaved
  // pairs.
  EXPECT_EQ(engine.config()->channels, 1);
  EXPECT_TRUE(logs.contains("[WARN] system-audio capture unavailable: read default sink failed (No such entity)"));
  EXPECT_TRUE(logs.contains("output_channels=1 system_audio=off"));
  EXPECT_FALSE(logs.contains("echo cancellation"));

  // The sine microphone's blocks come through as one channel.
  PcmBlock heard;
  engine.collect(
      [&](const std::vector<PcmBlock>& blocks) {
        heard.clear();
        for (const auto& block : blocks) heard.insert(heard.end(), block.begin(), block.end());
        return heard.size() >= 48000;
      },
      30s);
  ASSERT_GE(heard.size(), 48000u);
  // Whole blocks are measured without splitting channels: were each sample still written twice, as
  // for stereo, the 440 Hz tone would read as 220.
  EXPECT_NEAR(frequency_of(heard, 48000), 440.0, 440.0 * 0.03);

  auto stopped = stop_recording_internal(app.handle);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped.value().channels, 1);
  EXPECT_TRUE(engine.wait_for_end(30s));
}

}  // namespace
}  // namespace velmor::audio
