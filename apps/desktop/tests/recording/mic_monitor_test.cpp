// The microphone-in-use monitor: the filter's rules at given instants, and against a real
// (private) PulseAudio daemon another application opening the microphone, the recorder's
// own start, a change of the default microphone and the monitor's stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

#include "platform/linux/velmor_platform.h"
#include "src/recording/audio.hpp"
#include "src/recording/capture_recovery.hpp"
#include "src/recording/mic_monitor.hpp"
#include "support/audio_fakes.hpp"
#include "support/pulse_harness.hpp"
#include "support/recording_app.hpp"

namespace velmor::mic_monitor {
namespace {

using namespace std::chrono_literals;
using testing::PulseHarness;

// Waits until neither the grace deadline nor the 2 s limit can hold an event back, so a
// test's first rising edge is reported whatever ran before it in this process.
void wait_until_monitor_may_speak() {
  auto until = std::chrono::steady_clock::now();
  if (auto grace = grace_until()) until = std::max(until, *grace);
  if (auto last = last_emit()) until = std::max(until, *last + kMinEmitInterval + 100ms);
  std::this_thread::sleep_until(until);
}

std::size_t mic_on_events(const testing::RecordingApp& app) { return app.backend->events_named("system_mic_on").size(); }

// The monitor runs while this exists.
struct MonitorRunning {
  explicit MonitorRunning(const shell::AppHandle& app) { start(app); }
  ~MonitorRunning() { stop(); }
};

TEST(MicMonitor, FilterHoldsBackDuringGraceWhileRecordingAndWithinTwoSeconds) {
  testing::LogCapture logs;
  testing::RecordingApp app;
  auto base = std::chrono::steady_clock::now();
  if (auto last = last_emit()) base = std::max(base, *last + 10s);
  set_grace_until(base + 1500ms);

  struct Step {
    const char* name;
    std::chrono::milliseconds at;
    bool recording;
    bool emits;
  };
  const std::vector<Step> steps = {
      {"within the grace period", 1000ms, false, false},
      {"at the grace deadline", 1500ms, false, true},
      {"half a second later", 2000ms, false, false},
      {"1.99 s later: one whole second", 3490ms, false, false},
      {"while recording, 2 s later", 3500ms, true, false},
      {"2 s later, recording over", 3500ms, false, true},
      {"an edge 1.5 s later", 5000ms, false, false},
      {"an edge 2.5 s later", 6000ms, false, true},
  };
  std::size_t expected = 0;
  for (const auto& step : steps) {
    audio::IS_RECORDING = step.recording;
    const auto before = last_emit();
    maybe_emit(app.handle, base + step.at);
    audio::IS_RECORDING = false;
    if (step.emits) {
      ++expected;
      EXPECT_EQ(last_emit(), base + step.at) << step.name;
    } else {
      EXPECT_EQ(last_emit(), before) << step.name << ": a held-back edge moved the last-emit instant";
    }
    EXPECT_EQ(mic_on_events(app), expected) << step.name;
  }
  EXPECT_EQ(app.backend->events_named("system_mic_on").back().payload, nullptr);
  auto lines = logs.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.ends_with(
                                "[velmor_lib::mic_monitor][INFO] mic_monitor · system mic turned on (not Velmor) — "
                                "nudging renderer");
                          }),
            3);

  // A failed emit is ignored, and counts as the last event.
  app.backend->fail_emits_with("window gone");
  maybe_emit(app.handle, base + 9000ms);
  EXPECT_EQ(last_emit(), base + 9000ms);
  mic_on_trampoline(nullptr);  // no context: nothing
}

TEST(MicMonitor, AnotherApplicationOpeningTheMicrophoneIsReportedOncePerRisingEdge) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::LogCapture logs;
  testing::RecordingApp app;
  MonitorRunning running(app.handle);
  start(app.handle);  // already running: nothing
  auto lines = logs.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.ends_with(
                                "[velmor_lib::mic_monitor::platform][INFO] mic_monitor · PulseAudio source-output subscription started");
                          }),
            1);
  wait_until_monitor_may_speak();

  testing::ChildProcess first = pulse.record();
  ASSERT_TRUE(app.backend->wait_for("system_mic_on", 1, 30s));
  EXPECT_EQ(app.backend->events_named("system_mic_on")[0].payload, nullptr);

  // More recorders while the microphone stays in use, past the 2 s limit: no new edge.
  wait_until_monitor_may_speak();
  testing::ChildProcess second = pulse.record();
  ASSERT_TRUE(pulse.wait_for_record_streams(PulseHarness::kMic, 2, 30s));
  second.stop();
  ASSERT_TRUE(pulse.wait_for_record_streams(PulseHarness::kMic, 1, 30s));
  first.stop();
  ASSERT_TRUE(pulse.wait_for_record_streams(PulseHarness::kMic, 0, 30s));

  EXPECT_EQ(mic_on_events(app), 1u) << "a recorder joining a microphone in use was reported";

  // Unused, then used again: the next rising edge.
  wait_until_monitor_may_speak();
  testing::ChildProcess third = pulse.record();
  ASSERT_TRUE(app.backend->wait_for("system_mic_on", 2, 30s));
  third.stop();
  ASSERT_TRUE(pulse.wait_for_record_streams(PulseHarness::kMic, 0, 30s));

  // After the stop nothing is reported any more.
  stop();
  wait_until_monitor_may_speak();
  testing::ChildProcess after = pulse.record();
  ASSERT_TRUE(pulse.wait_for_record_streams(PulseHarness::kMic, 1, 30s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(mic_on_events(app), 2u);
}

TEST(MicMonitor, RecordersOwnStartIsNotReported) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::RecordingApp app;
  testing::CapturingTranscriber engine;
  MonitorRunning running(app.handle);
  wait_until_monitor_may_speak();

  audio::StartRequest request;
  request.meeting_id = "meeting-1";
  request.deepgram_token = "key";
  auto started = audio::start_recording(app.handle, engine, {}, request);
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_EQ(pulse.record_stream_count(PulseHarness::kMic), 1u);
  // Another application joining while recording finds the microphone already in use.
  testing::ChildProcess joiner = pulse.record();
  ASSERT_TRUE(pulse.wait_for_record_streams(PulseHarness::kMic, 2, 30s));
  joiner.stop();
  ASSERT_TRUE(audio::stop_recording_internal(app.handle).ok());
  ASSERT_TRUE(pulse.wait_for_record_streams(PulseHarness::kMic, 0, 30s));
  EXPECT_EQ(mic_on_events(app), 0u) << "the recorder's own start was reported";

  // The first event is the next application's, after the recording.
  wait_until_monitor_may_speak();
  testing::ChildProcess next = pulse.record();
  ASSERT_TRUE(app.backend->wait_for("system_mic_on", 1, 30s));
  EXPECT_EQ(mic_on_events(app), 1u);
  EXPECT_TRUE(engine.wait_for_end(30s));
}

TEST(MicMonitor, ChangeOfTheDefaultMicrophoneIsFollowedSilently) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  ASSERT_TRUE(pulse.add_microphone("usb_mic", {16000, 1, "s16le", "USB Headset"}));
  testing::RecordingApp app;
  MonitorRunning running(app.handle);
  wait_until_monitor_may_speak();

  // In use, but not the default: not watched.
  testing::ChildProcess other = pulse.record("usb_mic");
  ASSERT_TRUE(pulse.wait_for_record_streams("usb_mic", 1, 30s));
  // Becoming the default while in use is no rising edge, and the old default is no
  // longer watched.
  ASSERT_TRUE(pulse.set_default_source("usb_mic"));
  testing::ChildProcess old_default = pulse.record(PulseHarness::kMic);
  ASSERT_TRUE(pulse.wait_for_record_streams(PulseHarness::kMic, 1, 30s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(mic_on_events(app), 0u);

  // The new default's next rising edge is reported.
  other.stop();
  ASSERT_TRUE(pulse.wait_for_record_streams("usb_mic", 0, 30s));
  wait_until_monitor_may_speak();
  testing::ChildProcess again = pulse.record("usb_mic");
  ASSERT_TRUE(app.backend->wait_for("system_mic_on", 1, 30s));
  EXPECT_EQ(mic_on_events(app), 1u);
}

// The sound server restarts (it crashed, or PipeWire was updated): the monitor connects
// again once it is back and reports the next application that opens the microphone.
TEST(MicMonitor, ReconnectsWhenTheSoundServerComesBack) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::LogCapture logs;
  testing::RecordingApp app;
  MonitorRunning running(app.handle);
  const std::string started = "mic_monitor · PulseAudio source-output subscription started";
  ASSERT_EQ(logs.containing(started).size(), 1u);

  pulse.stop_daemon();
  ASSERT_TRUE(logs.wait_for("[audio_device][WARN] microphone monitor lost the sound server: ", 30s));
  ASSERT_TRUE(pulse.start_daemon()) << pulse.error();
  for (int i = 0; i < 1500 && logs.containing(started).size() < 2; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(logs.containing(started).size(), 2u) << "the monitor did not reconnect";

  wait_until_monitor_may_speak();
  testing::ChildProcess recorder = pulse.record();
  ASSERT_TRUE(app.backend->wait_for("system_mic_on", 1, 30s));
  recorder.stop();
}

// Stopped while its sound server is away, the monitor stays stopped when the server is
// back.
TEST(MicMonitor, StaysStoppedWhenStoppedWhileTheServerWasAway) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::LogCapture logs;
  testing::RecordingApp app;
  start(app.handle);
  pulse.stop_daemon();
  ASSERT_TRUE(logs.wait_for("[audio_device][WARN] microphone monitor lost the sound server: ", 30s));
  stop();
  ASSERT_TRUE(pulse.start_daemon()) << pulse.error();
  std::this_thread::sleep_for(3 * audio::kCaptureReopenInterval);
  EXPECT_EQ(logs.containing("mic_monitor · PulseAudio source-output subscription started").size(), 1u);
}

TEST(MicMonitor, StartWithoutASoundServerIsLoggedAndLeavesNoMonitor) {
  testing::NoSoundServer none;
  testing::LogCapture logs;
  testing::RecordingApp app;

  std::array<char, 256> error{};
  std::strcpy(error.data(), "stale");
  EXPECT_EQ(velmor_mic_monitor_start(&mic_on_trampoline, nullptr, error.data(), error.size()), nullptr);
  EXPECT_EQ(std::string(error.data()), "failed to install PulseAudio mic listeners (Connection refused)");
  velmor_mic_monitor_stop(nullptr);  // does nothing

  start(app.handle);
  EXPECT_TRUE(logs.contains(
      "[velmor_lib::mic_monitor][WARN] mic_monitor · failed to start: failed to install PulseAudio mic listeners "
      "(Connection refused)"));
  EXPECT_FALSE(logs.contains("listener started"));
  stop();  // nothing held: nothing to do
}

}  // namespace
}  // namespace velmor::mic_monitor
