// Recording sessions against a real (private) PulseAudio daemon: the start records the
// virtual microphone at its native rate, blocks reach the frame queue, events go out,
// and the stop answers before the teardown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <future>
#include <latch>
#include <thread>

#include "src/recording/audio.hpp"
#include "src/commands.hpp"
#include "src/recording/mic_monitor.hpp"
#include "support/audio_fakes.hpp"
#include "support/fake_stt_server.hpp"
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
using testing::VirtualMic;

// The token, the keywords and the privacy flag are set to values that the first test looks for
// again in the transcriber's configuration. The echo-cancelling choice and the user are left at
// their defaults, and tests change single fields on the returned copy.
StartRequest request_for(std::string meeting_id) {
  StartRequest request;
  request.meeting_id = std::move(meeting_id);
  request.deepgram_token = "key";
  request.keywords = std::vector<std::string>{"Velmor", "standup"};
  request.privacy_mode = true;
  return request;
}


class AudioSession : public ::testing::TestWithParam<VirtualMic> {};

TEST_P(AudioSession, RecordsTheVirtualMicrophoneAtItsNativeRate) {
  const VirtualMic mic = GetParam();
  // The sound server is declared before the application and the engine, so it is destroyed after
  // them and a recording still being closed has a server to talk to.
  PulseHarness pulse(mic);
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  auto tone = pulse.make_tone(440, 4.0, 0.5);
  ASSERT_FALSE(tone.empty());

  testing::LogCapture logs;
  testing::RecordingApp app;
  CapturingTranscriber engine;
  // A failed assertion returns from the test at once. As the last of these objects the guard is
  // destroyed first, so the recording is stopped while the engine, the application and the log
  // capture still exist.
  testing::StopRecordingAtExit cleanup{app.handle};
  StartRequest request = request_for("meeting-1");
  request.aec_enabled = false;  // the microphone's channel as it was captured
  auto started = start_recording(app.handle, engine, {}, request);
  ASSERT_TRUE(started.ok()) << started.error();
  // The rate follows the microphone, 44,100 or 48,000 depending on the parameter, while the
  // channel count is 2 even for a mono microphone: one channel for the microphone's downmix and
  // one for the system audio.
  EXPECT_EQ(started.value().sample_rate, mic.rate);
  EXPECT_EQ(started.value().channels, 2);
  EXPECT_TRUE(started.value().system_audio);
  EXPECT_TRUE(is_recording());
  EXPECT_EQ(current_session_meeting_id(), "meeting-1");
  // The microphone and the speakers' monitor (the system-audio tap) are recorded.
  EXPECT_EQ(pulse.record_stream_count(PulseHarness::kMic), 1u);
  EXPECT_EQ(pulse.record_stream_count("speakers.monitor"), 1u);

  EXPECT_TRUE(logs.contains(
      fmt::format("[velmor_lib::system_audio_capture][INFO] system-audio capture started · recording the default sink's monitor · target_rate={}Hz", mic.rate)));
  EXPECT_TRUE(logs.contains(fmt::format("audio capture · meeting=meeting-1 mic={}Hz×{} output_channels=2 system_audio=loopback",
                                        mic.rate, mic.channels)));
  EXPECT_FALSE(logs.contains("echo cancellation"));
  EXPECT_TRUE(logs.contains("transcriber · engine=deepgram meeting=meeting-1"));

  // The configuration is what the start handed to the engine, so these checks follow the request
  // through to the transcriber. The keywords arrive there under the name keyterms.
  auto config = engine.config();
  ASSERT_TRUE(config);
  EXPECT_EQ(engine.meeting_id(), "meeting-1");
  EXPECT_EQ(config->sample_rate, mic.rate);
  EXPECT_EQ(config->channels, 2);
  EXPECT_EQ(config->deepgram_token, "key");
  EXPECT_EQ(config->keyterms, (std::vector<std::string>{"Velmor", "standup"}));
  EXPECT_TRUE(config->privacy_mode);

  auto state = app.backend->wait_for("session_state");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->payload.dump(), R"({"active":true,"meeting_id":"meeting-1"})");

  // The tone played into the microphone arrives on channel 0 at the native rate.
  testing::ChildProcess player = pulse.play(tone);
  PcmBlock heard;
  // The predicate is handed the list of blocks and may run more than once, so it rebuilds the
  // result from the start. Appending across calls would count the same block again.
  engine.collect(
      [&](const std::vector<PcmBlock>& blocks) {
        heard.clear();
        for (const auto& block : blocks) {
          PcmBlock microphone = channel_of(block, 0, 2);
          // The tone peaks near 16,384, so a limit of 8000 keeps blocks that contain it and leaves
          // out the silence before it begins.
          if (peak_of(microphone) > 8000) heard.insert(heard.end(), microphone.begin(), microphone.end());
        }
        return heard.size() >= mic.rate;  // a second of tone
      },
      30s);
  ASSERT_GE(heard.size(), mic.rate) << "the tone did not reach the frame queue";
  // Half of full scale is 0.5 × 32768 = 16,384, and the margin of 800 is about five per cent for
  // resampling and level handling in the sound server.
  EXPECT_NEAR(peak_of(heard), 16384, 800);
  // Three per cent of 440 Hz is about 13 Hz. A wrong rate, such as 44,100 taken for 48,000, would
  // shift the pitch by almost nine per cent and fail.
  EXPECT_NEAR(frequency_of(heard, mic.rate), 440.0, 440.0 * 0.03);

  // The loop looks at all level events so far, for up to four seconds. The tone gives a level near
  // 0.5, and a limit of 0.3 still holds after three decays by 0.85, which leave about 0.31.
  bool level_seen = false;
  for (int i = 0; i < 200 && !level_seen; ++i) {
    for (const auto& e : app.backend->events_named("audio_level")) level_seen = level_seen || e.payload.get<double>() > 0.3;
    if (!level_seen) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(level_seen) << "no audio_level reflected the tone";
  player.stop();

  auto stopped = stop_recording_internal(app.handle);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped.value().channels, 2);
  EXPECT_GT(stopped.value().duration_seconds, 1.0);
  EXPECT_FALSE(is_recording());
  EXPECT_FALSE(current_session_meeting_id());

  // The first stop has already taken the session out, so a repeated stop finds nothing and answers
  // with an error instead of starting a second teardown.
  auto second = stop_recording_internal(app.handle);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "no recording in progress");

  // Both sending ends go (the finaliser's and the mixer's), and the microphone is released;
  // buffers that arrived after the stop leave no level behind.
  EXPECT_TRUE(logs.wait_for("finalize · dropped mic stream @ ", 30s));
  // The level is read after the log line about the dropped microphone, because until then the open
  // stream can still raise it.
  EXPECT_EQ(current_level(), 0.0f);
  // The engine's end comes when the frame queue has no sender left, so a sender kept by the
  // finaliser or the mixer would make this wait run out.
  EXPECT_TRUE(engine.wait_for_end(30s));
  EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
  auto states = app.backend->events_named("session_state");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1].payload.dump(), R"({"active":false,"meeting_id":null})");
}

// A 32-bit integer microphone (common on USB and PipeWire) is recorded as float.
INSTANTIATE_TEST_SUITE_P(Formats, AudioSession,
                         ::testing::Values(VirtualMic{48000, 1, "s16le", "Virtual Microphone"},
                                           VirtualMic{44100, 2, "float32le", "Virtual Microphone"},
                                           VirtualMic{48000, 2, "s32le", "Virtual Microphone"}),
                         [](const auto& info) {
                           // The name is part of the test's identifier, where only letters, digits
                           // and underscores are allowed, for example 48000Hz_1ch_s16le.
                           return fmt::format("{}Hz_{}ch_{}", info.param.rate, info.param.channels, info.param.format);
                         });

// Spoken words after a silent start: the gate calibrates on the silence, forwards the
// speech and drops the silence after its tail.
TEST(AudioSessionRules, GateForwardsSpeechAndDropsTheSilenceAround) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  auto speech = pulse.make_speech("Let's review the quarterly numbers before the call ends.");
  ASSERT_FALSE(speech.empty());
  testing::LogCapture logs;
  testing::RecordingApp app;
  CapturingTranscriber engine;
  testing::StopRecordingAtExit cleanup{app.handle};
  ASSERT_TRUE(start_recording(app.handle, engine, {}, request_for("meeting-1")).ok());
  ASSERT_TRUE(logs.wait_for("vad · calibration done: median_rms=0 threshold=50 (samples=40)", 30s));
  // The predicate never accepts and the timeout is zero, so this takes what has arrived by now
  // without waiting for more.
  engine.collect([](const auto&) { return false; }, 0ms);  // the calibration blocks

  // The speech starts after the calibration has been logged. Played earlier, it would be measured
  // as background and could raise the threshold above the 50 that pure silence gives.
  testing::ChildProcess player = pulse.play(speech);
  ASSERT_EQ(player.wait(30s), 0);
  // Forty more ticks of silence: the hangover's seven blocks, then only drops.
  const auto levels = app.backend->events_named("audio_level").size();
  // A level event goes out on every second tick, so twenty more events stand for forty ticks.
  // Counting events instead of sleeping ties the wait to the mixer's own progress on a slow
  // machine.
  ASSERT_TRUE(app.backend->wait_for("audio_level", levels + 20, 30s));
  PcmBlock heard;
  for (const auto& block : engine.collect([](const auto&) { return false; }, 0ms)) {
    heard.insert(heard.end(), block.begin(), block.end());
  }
  EXPECT_GT(peak_of(heard), 3000) << "no speech reached the queue";
  EXPECT_GT(heard.size(), 48000u / 2) << "less than half a second of speech was forwarded";

  ASSERT_TRUE(stop_recording_internal(app.handle).ok());
  ASSERT_TRUE(logs.wait_for("vad summary · ", 30s));
  // The search yields the position of the line, which is then used to fetch the whole text. The
  // wait before it guarantees that there is a match.
  auto summary = logs.lines()[*logs.find("vad summary · ")];
  // A filtered count of zero would mean that the gate let everything through, so its absence shows
  // that some silence was dropped.
  EXPECT_EQ(summary.find("bytes_filtered=0 "), std::string::npos) << summary;
  EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
}

TEST(AudioSessionRules, SameMeetingAnswersTheRunningSessionAndAnotherIsRefused) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::RecordingApp app;
  CapturingTranscriber engine;
  testing::StopRecordingAtExit cleanup{app.handle};

  auto first = start_recording(app.handle, engine, {}, request_for("meeting-1"));
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(app.backend->wait_for("session_state"));
  // The start time in the answer is in milliseconds, so the pause makes sure that a newly created
  // session would carry a different time and fail the comparison below.
  std::this_thread::sleep_for(20ms);

  // The time is taken before the call, so a grace period set during the call has to end at or
  // after this moment plus the full grace. An older grace from the first start would fall short.
  auto before = std::chrono::steady_clock::now();
  StartRequest again = request_for("meeting-1");
  again.deepgram_token.reset();  // ignored for the running meeting
  auto same = start_recording(app.handle, engine, {}, again);
  ASSERT_TRUE(same.ok()) << same.error();
  // Comparing the JSON covers the start time as well, which shows that the running session's own
  // answer was returned.
  EXPECT_EQ(to_json(same.value()), to_json(first.value()));
  EXPECT_GE(*mic_monitor::grace_until(), before + mic_monitor::kStartGrace);

  before = std::chrono::steady_clock::now();
  // The clock was read again just above, because a refused start has to extend the grace period
  // too and the extension by the previous call must not satisfy the check.
  auto other = start_recording(app.handle, engine, {}, request_for("meeting-2"));
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), "recording is already in progress");
  EXPECT_GE(*mic_monitor::grace_until(), before + mic_monitor::kStartGrace);

  // One spawn, one microphone stream and one event after three starts show that neither the
  // repeated start nor the refused one touched the running recording.
  EXPECT_EQ(engine.spawns(), 1);
  EXPECT_EQ(pulse.record_stream_count(PulseHarness::kMic), 1u);
  EXPECT_EQ(app.backend->events_named("session_state").size(), 1u);
  EXPECT_EQ(current_session_meeting_id(), "meeting-1");

  ASSERT_TRUE(stop_recording_internal(app.handle).ok());
  EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
}

TEST(AudioSessionRules, StopAnswersBeforeTheTeardown) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::LogCapture logs;
  testing::RecordingApp app;
  CapturingTranscriber engine;

  // The finaliser's first step (closing the pill) waits until the test has checked.
  std::latch checked(1);
  // The counters are atomic because the hide callbacks run on the finaliser's side while the test
  // reads from its own thread. The callbacks hold references to these locals, so the test has to
  // see the finaliser through before it returns.
  std::atomic<int> pill_syncs{0}, pill_hides{0}, popout_hides{0};
  CompanionWindows windows;
  windows.sync_pill_visibility = [&](const shell::AppHandle&) { ++pill_syncs; };
  windows.hide_recording_pill = [&](const shell::AppHandle&) {
    checked.wait();
    ++pill_hides;
  };
  windows.hide_copilot_popout = [&](const shell::AppHandle&) { ++popout_hides; };

  auto started = start_recording(app.handle, engine, windows, request_for("meeting-1"));
  ASSERT_TRUE(started.ok()) << started.error();
  // The pill is brought up to date once, and this has already happened when the start returns.
  EXPECT_EQ(pill_syncs, 1);

  // A tone is playing into the microphone when the stop comes.
  auto tone = pulse.make_tone(440, 10.0, 0.5);
  ASSERT_FALSE(tone.empty());
  testing::ChildProcess player = pulse.play(tone);
  // The helper polls for up to 30 seconds, 1500 times 20 ms, and then reads the level once more.
  // That last reading decides, so a level that has just decayed again can count as not reached.
  auto level_above = [](float level) {
    for (int i = 0; i < 1500 && current_level() <= level; ++i) std::this_thread::sleep_for(20ms);
    return current_level() > level;
  };
  ASSERT_TRUE(level_above(0.3f));

  auto stopped = stop_recording_internal(app.handle);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  // The interface is told that the session is over before the answer comes back, although the
  // devices are still open at this point.
  EXPECT_EQ(app.backend->events_named("session_state").back().payload.dump(), R"({"active":false,"meeting_id":null})");
  EXPECT_EQ(pulse.record_stream_count(PulseHarness::kMic), 1u);  // the microphone is still open
  // The finaliser writes its entry line after hiding the pill, and it is still held there by the
  // latch.
  EXPECT_FALSE(logs.contains("finalize · entering"));
  EXPECT_TRUE(logs.contains("stop_recording · returning result to the interface @ "));
  // Until the finaliser releases it, the open microphone moves the meter again.
  EXPECT_TRUE(level_above(0.3f));
  checked.count_down();

  // This is the last of the teardown lines compared below, so once it has been seen the earlier
  // ones can be looked up without waiting.
  ASSERT_TRUE(logs.wait_for("finalize · dropped system capture @ ", 30s));
  // The meter was moving again during the teardown, so a reset at the stop alone would not be
  // enough. It has to be cleared once the microphone is closed.
  EXPECT_EQ(current_level(), 0.0f) << "the meter kept a level after the microphone was closed";
  EXPECT_EQ(pill_hides, 1);
  EXPECT_EQ(popout_hides, 1);
  auto entering = logs.find("finalize · entering");
  auto drained = logs.find("finalize · final drain done @ ");
  auto mic_dropped = logs.find("finalize · dropped mic stream @ ");
  auto system_dropped = logs.find("finalize · dropped system capture @ ");
  ASSERT_TRUE(entering && drained && mic_dropped && system_dropped);
  // The last drain has to come before the microphone is dropped, and the system capture goes after
  // it. The positions in the log stand for that order.
  EXPECT_LT(*entering, *drained);
  EXPECT_LT(*drained, *mic_dropped);
  EXPECT_LT(*mic_dropped, *system_dropped);
  EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
  EXPECT_TRUE(engine.wait_for_end(30s));
}

// A transcriber whose start launches a stop while the start still holds the registry:
// the stop is already waiting for the lock when the start lets go of it.
class StopRacingTranscriber : public CapturingTranscriber {
 public:
  StopRacingTranscriber(const shell::AppHandle& app, testing::LogCapture& logs) : app_(app), logs_(logs) {}
  // Destroying a thread that is still joinable ends the process, so it is joined here when the
  // test left before calling the join itself.
  ~StopRacingTranscriber() override {
    if (stopper_.joinable()) stopper_.join();
  }

  Status spawn(shell::AppHandle app, std::string meeting_id, transcriber::TranscriberConfig config,
               FrameReceiver audio) override {
    // The stop needs a thread of its own: it has to wait for a lock that the calling start holds,
    // so running it here directly would block both for good.
    stopper_ = std::thread([this] { stopped_ = stop_recording_internal(app_).ok(); });
    EXPECT_TRUE(logs_.wait_for("stop_recording · entered", 10s));
    // Waiting for the lock leaves no trace in the log, so after the entry line a short pause gives
    // the other thread time to get there.
    std::this_thread::sleep_for(50ms);  // the stop is now blocked on the registry lock
    // The start then goes on normally, so the waiting stop finds a complete session to end and not
    // a failed one.
    return CapturingTranscriber::spawn(std::move(app), std::move(meeting_id), std::move(config), std::move(audio));
  }

  // The result is written by the other thread without a lock, so it may be read only after the
  // join. A second call would throw, because the thread is no longer joinable.
  bool join_stop() {
    stopper_.join();
    return stopped_;
  }

 private:
  shell::AppHandle app_;
  testing::LogCapture& logs_;
  std::thread stopper_;
  bool stopped_ = false;
};

TEST(AudioSessionRules, StopRacingAStartLeavesTheFlagAndTheLastEventOff) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  // The outcome depends on thread timing, so it is tried three times. Each round has its own log
  // and application, which makes the event count start from zero, while the sound server is
  // shared.
  for (int round = 0; round < 3; ++round) {
    testing::LogCapture logs;
    testing::RecordingApp app;
    StopRacingTranscriber engine(app.handle, logs);
    testing::StopRecordingAtExit cleanup{app.handle};

    auto started = start_recording(app.handle, engine, {}, request_for("meeting-1"));
    ASSERT_TRUE(started.ok()) << started.error();
    // True means that the stop found a session, so it really waited for the start instead of
    // answering that nothing was being recorded.
    ASSERT_TRUE(engine.join_stop()) << "the stop did not find the started session";

    EXPECT_FALSE(is_recording()) << "round " << round;
    EXPECT_EQ(current_session_meeting_id(), std::nullopt);
    auto states = app.backend->events_named("session_state");
    // The order matters as much as the count. If the start announced the session after letting go
    // of the registry, the stop's event could come first and the interface would be left believing
    // that a recording is running.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].payload["active"], true);
    EXPECT_EQ(states[1].payload.dump(), R"({"active":false,"meeting_id":null})") << "round " << round;
    // The next round must not begin while streams of this one are still open.
    EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
  }
}

TEST(AudioSessionRules, FailedTranscriberStartUndoesEverything) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::RecordingApp app;
  CapturingTranscriber engine;
  engine.fail_with("no key");

  auto started = start_recording(app.handle, engine, {}, request_for("meeting-1"));
  ASSERT_FALSE(started.ok());
  // The engine's own reason is kept and given a prefix, so the interface can show both what failed
  // and why.
  EXPECT_EQ(started.error(), "Couldn't start transcriber: no key");
  EXPECT_FALSE(is_recording());
  EXPECT_FALSE(current_session_meeting_id());
  // The session is announced only after the transcriber has started, so a failed start needs no
  // second event to take the first one back.
  EXPECT_TRUE(app.backend->events_named("session_state").empty());
  // Streams that the start had opened have to be closed again on the failure path, since there is
  // no session left through which a stop could reach them.
  EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
}

// Standard error redirected to a file while it exists, readable at any time.
class StderrCapture {
 public:
  StderrCapture() : path_(dir_.path() / "stderr") {
    // Text still buffered is written out first, so that it goes to the old destination and not
    // into the file.
    std::fflush(stderr);
    saved_ = dup(2);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // After this call descriptor 2 refers to the file by itself, so the descriptor from the open
    // can be closed without ending the redirection.
    dup2(fd, 2);
    close(fd);
  }
  // Flushing before the switch back puts the last output into the file. The directory is a member
  // and goes away after this body, when descriptor 2 no longer points into it.
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The file is read from the beginning on each pass, so text that arrives in pieces is still
    // found. The check comes before the clock, which gives at least one look even with a zero
    // timeout.
    do {
      std::ifstream in(path_);
      std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (contents.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

 private:
  // The directory has to be declared before the path, because members are initialised in this
  // order and the path is built from it.
  testing::TempDir dir_;
  std::filesystem::path path_;
  int saved_ = -1;
};

// A sound server that goes away for good: the loss is logged, and once the microphone
// has stayed lost past the limit the interface is told that no words are captured. The
// recording itself stays, so that ending it still saves what was captured.
TEST(AudioSessionRules, LostSoundServerIsReportedAndTheInterfaceLearnsWhenItStaysAway) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::LogCapture logs;
  testing::RecordingApp app;
  CapturingTranscriber engine;
  testing::StopRecordingAtExit cleanup{app.handle};
  ASSERT_TRUE(start_recording(app.handle, engine, {}, request_for("meeting-1")).ok());
  // The microphone hears a tone when the server goes.
  auto tone = pulse.make_tone(440, 30.0, 0.5);
  ASSERT_FALSE(tone.empty());
  testing::ChildProcess player = pulse.play(tone);
  // The meter must show a sound before the server goes, otherwise the later check for zero would
  // also pass if the loss had not reset anything.
  for (int i = 0; i < 1500 && current_level() <= 0.3f; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_GT(current_level(), 0.3f);

  {
    // The redirection covers just the loss itself, so output from later failures reaches the
    // normal error stream again.
    StderrCapture errors;
    pulse.stop_daemon();
    EXPECT_TRUE(errors.wait_for("audio stream error: ", 30s));
  }
  // Nothing is captured any more: the meter reads silence, not the last sound heard.
  EXPECT_EQ(current_level(), 0.0f);
  EXPECT_TRUE(logs.wait_for("[audio_device][WARN] system-audio tap stopped delivering: ", 30s));
  EXPECT_TRUE(logs.wait_for("[velmor_lib::audio][WARN] audio · capture lost (microphone", 30s));

  // The microphone is given ten seconds to come back before the interface is told, so the wait has
  // to be well above that.
  auto told = app.backend->wait_for("transcript_error", 1, 60s);
  ASSERT_TRUE(told) << "the interface never learnt that the microphone is gone";
  EXPECT_EQ(told->payload["meeting_id"], "meeting-1");
  const std::string message = told->payload["message"].get<std::string>();
  // The part in brackets is a reason that depends on the system, so only the fixed beginning is
  // compared.
  EXPECT_TRUE(message.starts_with("The microphone was lost and could not be reopened (")) << message;
  EXPECT_TRUE(logs.contains("[velmor_lib::audio][WARN] audio · microphone not back after 10s: "));
  EXPECT_EQ(app.backend->events_named("transcript_error").size(), 1u);

  // The stop still succeeds, which shows that the loss of the device did not end the session by
  // itself.
  ASSERT_TRUE(stop_recording_internal(app.handle).ok());
  EXPECT_TRUE(logs.wait_for("finalize · dropped system capture @ ", 30s));
  EXPECT_TRUE(engine.wait_for_end(30s));
}

// With no sound server at all there is no input device; a start without a key never
// gets as far as asking for one.
TEST(AudioSessionRules, NoDeviceAndNoKey) {
  // The object has to live for the whole test, because the starts and the device list below all
  // depend on there being no server.
  testing::NoSoundServer none;
  testing::RecordingApp app;
  CapturingTranscriber engine;

  StartRequest keyless = request_for("meeting-1");
  keyless.deepgram_token.reset();
  const auto before = std::chrono::steady_clock::now();
  // There is no device either, so getting the error about the key proves that the key is checked
  // first.
  auto refused = start_recording(app.handle, engine, {}, keyless);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kNoTranscriptionKey);
  // Even a start refused this early extends the grace period.
  EXPECT_GE(*mic_monitor::grace_until(), before + mic_monitor::kStartGrace);

  auto no_device = start_recording(app.handle, engine, {}, request_for("meeting-1"));
  ASSERT_FALSE(no_device.ok());
  EXPECT_EQ(no_device.error(), "no input device available");

  auto listed = list_audio_devices();
  ASSERT_FALSE(listed.ok());
  EXPECT_TRUE(listed.error().starts_with("could not list devices: ")) << listed.error();
  // The failed starts report through their return values and send no event, so the interface does
  // not see a session that never began.
  EXPECT_TRUE(app.backend->events().empty());
}

TEST(AudioDevices, ListsMicrophonesWithTheDefaultMarked) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  ASSERT_TRUE(pulse.add_microphone("usb_mic", VirtualMic{16000, 1, "s16le", "USB Headset"}));

  auto devices = list_audio_devices();
  ASSERT_TRUE(devices.ok()) << devices.error();
  // Monitors of the sinks are not microphones and are not listed.
  Json listed = Json::array();
  for (const auto& d : devices.value()) listed.push_back(to_json(d));
  // The text comparison fixes the order of the devices along with their names and marks. The mark
  // comes from the server's default source.
  EXPECT_EQ(listed.dump(),
            R"([{"name":"Virtual Microphone","is_default":true},{"name":"USB Headset","is_default":false}])");

  // Changing the default moves the mark but not the devices, so the same positions can be compared
  // again.
  ASSERT_TRUE(pulse.set_default_source("usb_mic"));
  devices = list_audio_devices();
  ASSERT_TRUE(devices.ok()) << devices.error();
  ASSERT_EQ(devices.value().size(), 2u);
  EXPECT_FALSE(devices.value()[0].is_default);
  EXPECT_TRUE(devices.value()[1].is_default);
}

// The recording commands through the dispatcher, as the interface calls them.
TEST(AudioCommands, RecordingCommandsAnswerTheirForms) {
  PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  ControlServerState control;
  testing::RecordingApp app;
  testing::FakeSttServer service;
  service.trust_in_this_process();
  // The context carries the address of the local speech service, so recordings started through the
  // dispatcher connect there.
  CommandContext context{app.handle, control, {service.host(), service.port()}};
  auto call = [&](const std::string& name, Json args = Json::object()) -> Result<Json> {
    // The promise is shared with the callback because an answer may come after the 30 seconds are
    // over. By then this function has returned, and the callback still needs something valid to
    // write to.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    shell::Invocation invocation{name, std::move(args), "main",
                                 [promise](Result<Json> answer) { promise->set_value(std::move(answer)); }};
    // A command the dispatcher does not know and one that never answers get different errors, so a
    // failing check tells the two apart.
    if (!dispatch(context, invocation)) return Err{"not handled"};
    if (future.wait_for(30s) != std::future_status::ready) return Err{"no answer"};
    return future.get();
  };

  EXPECT_EQ(call("current_session_meeting_id").value(), nullptr);
  EXPECT_EQ(call("stop_recording").error(), "no recording in progress");
  EXPECT_EQ(call("probe_mic").value(), "authorized");
  EXPECT_EQ(call("list_audio_devices").value().dump(), R"([{"name":"Virtual Microphone","is_default":true}])");

  // Null optional arguments read as absent.
  auto started = call("start_recording", {{"meetingId", "m-1"},
                                          {"deepgramToken", "key"},
                                          {"keywords", nullptr},
                                          {"privacyMode", nullptr},
                                          {"aecEnabled", nullptr}});
  ASSERT_TRUE(started.ok()) << started.error();
  std::vector<std::string> started_keys;
  for (const auto& [key, value] : started.value().items()) started_keys.push_back(key);
  // The keys are compared in sequence, so their order in the answer is fixed as well as their
  // names.
  EXPECT_EQ(started_keys, (std::vector<std::string>{"sample_rate", "channels", "started_at_unix_ms", "system_audio"}));
  EXPECT_EQ(started.value()["sample_rate"], 48000);
  EXPECT_EQ(call("current_session_meeting_id").value(), "m-1");
  auto stopped = call("stop_recording");
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_TRUE(stopped.value().contains("duration_seconds"));
  EXPECT_EQ(stopped.value()["channels"], started.value()["channels"]);
  EXPECT_EQ(call("current_session_meeting_id").value(), nullptr);
  // The streams are closed after the stop has answered, so the test waits for them before it goes
  // on to further starts.
  EXPECT_TRUE(pulse.wait_for_no_record_streams(10s));

  auto keyless = call("start_recording", {{"meetingId", "m-1"}});
  EXPECT_EQ(keyless.error(), kNoTranscriptionKey);
  // This call has no key either, yet the complaint is about the argument's type. Arguments are
  // therefore parsed before the start looks at the key.
  auto wrong = call("start_recording", {{"meetingId", "m-1"}, {"aecEnabled", "yes"}});
  EXPECT_EQ(wrong.error(), R"(invalid args `aecEnabled` for command `start_recording`: invalid type: string "yes", expected a boolean)");
  EXPECT_EQ(call("start_recording").error(), "command start_recording missing required key meetingId");

  // The recording carries the user who started it: another user's start of the same
  // meeting is refused instead of being handed the running session.
  EXPECT_EQ(call("current_session_owner").value(), nullptr);
  ASSERT_TRUE(call("start_recording", {{"meetingId", "m-2"}, {"userId", "user-a"}, {"deepgramToken", "key"}}).ok());
  EXPECT_EQ(call("current_session_owner").value(), (Json{{"meeting_id", "m-2"}, {"user_id", "user-a"}}));
  // The same user starting the same meeting again is answered with success, so the refusal that
  // follows can be due only to the different user.
  EXPECT_TRUE(call("start_recording", {{"meetingId", "m-2"}, {"userId", "user-a"}, {"deepgramToken", "key"}}).ok());
  EXPECT_EQ(call("start_recording", {{"meetingId", "m-2"}, {"userId", "user-b"}, {"deepgramToken", "key"}}).error(),
            "recording is already in progress");
  ASSERT_TRUE(call("stop_recording").ok());
  // The owner is cleared by the time the stop answers, without waiting for the teardown.
  EXPECT_EQ(call("current_session_owner").value(), nullptr);

  // The probe measures for at least a second, which is well within the 30 seconds that the helper
  // allows for an answer.
  auto probe = call("run_hardware_probe");
  ASSERT_TRUE(probe.ok());
  std::vector<std::string> keys;
  for (const auto& [key, value] : probe.value().items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"os", "arch", "compute_score", "whisper_realtime_estimate",
                                            "probed_at_unix_ms", "probe_version"}));
  // The second recording's streams may still be closing, so they are waited for while the server
  // and the application exist.
  EXPECT_TRUE(pulse.wait_for_no_record_streams(30s));
}

}  // namespace
}  // namespace velmor::audio
