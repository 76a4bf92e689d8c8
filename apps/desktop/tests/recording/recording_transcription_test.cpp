// A whole recording end to end: the virtual microphone of a private PulseAudio daemon,
// the real capture, mixer and gate, and the real streaming client against the fake
// speech-to-text service over TLS, with the service's result reaching the interface.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstring>

#include "src/recording/audio.hpp"
#include "src/transcriber/deepgram.hpp"
#include "support/fake_stt_server.hpp"
#include "support/log_lines.hpp"
#include "support/pcm_signal.hpp"
#include "support/pulse_harness.hpp"
#include "support/recording_app.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
namespace stt = testing::stt;

TEST(RecordingTranscription, SpeechOnTheMicrophoneStreamsToTheServiceAndItsResultReachesTheInterface) {
  testing::PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  const std::string result =
      R"({"type":"Results","is_final":true,"start":0.5,"duration":1.25,"channel":{"alternatives":[{"transcript":"hello there","confidence":0.97}]}})";
  testing::FakeSttServer service({{stt::wait_for_binary_frames(3), stt::send_text(result)}});
  service.trust_in_this_process();

  auto speech = pulse.make_speech("hello there, this is the recording path speaking for a few seconds");
  auto player = pulse.play(speech);

  testing::RecordingApp app;
  transcriber::deepgram::DeepgramTranscriber engine({service.host(), service.port()});
  audio::StartRequest request;
  request.meeting_id = "meeting-e2e";
  request.deepgram_token = "test-key";
  request.keywords = std::vector<std::string>{"Velmor"};
  auto started = audio::start_recording(app.handle, engine, {}, request);
  ASSERT_TRUE(started.ok()) << started.error();

  auto final_event = app.backend->wait_for("transcript_final", 1, 30s);
  ASSERT_TRUE(final_event) << "no transcript_final reached the interface";
  EXPECT_EQ(final_event->payload.dump(),
            R"({"meeting_id":"meeting-e2e","is_final":true,"transcript":"hello there","start_ms":500,"end_ms":1750})");

  auto stopped = audio::stop_recording_internal(app.handle);
  ASSERT_TRUE(stopped.ok()) << stopped.error();

  // The stop ends the stream: the finish request, then our close frame.
  ASSERT_TRUE(service.wait_until([](const auto& c) { return !c.empty() && c[0].ended; }, 20s));
  auto connection = service.connections().at(0);
  EXPECT_NE(connection.target.find(fmt::format("sample_rate={}", started.value().sample_rate)), std::string::npos)
      << connection.target;
  EXPECT_NE(connection.target.find("keyterm=Velmor"), std::string::npos) << connection.target;
  EXPECT_EQ(connection.headers["sec-websocket-protocol"], "token, test-key");
  EXPECT_GE(connection.binary_count(), 3u);
  auto texts = connection.frames_of(testing::ReceivedFrame::Kind::Text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().data, R"({"type":"CloseStream"})");
  EXPECT_TRUE(pulse.wait_for_no_record_streams(10s));
}

// The microphone channel of one binary frame sent to the service (interleaved 16-bit
// samples, `channels` of them per frame).
audio::PcmBlock microphone_of(const std::string& frame, std::size_t channels) {
  audio::PcmBlock samples(frame.size() / sizeof(std::int16_t));
  std::memcpy(samples.data(), frame.data(), samples.size() * sizeof(std::int16_t));
  return testing::channel_of(samples, 0, channels);
}

// The sound server dies mid-recording and comes back (as PipeWire does when it is
// restarted): the microphone and the tap are reopened on the new server, and words spoken
// after the restart still reach the service over the same recording.
TEST(RecordingTranscription, SpeechAfterTheSoundServerRestartsStillReachesTheService) {
  testing::PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::FakeSttServer service;
  service.trust_in_this_process();
  auto speech = pulse.make_speech("the sound server came back and the words go on");
  ASSERT_FALSE(speech.empty());

  testing::LogCapture logs;
  testing::RecordingApp app;
  transcriber::deepgram::DeepgramTranscriber engine({service.host(), service.port()});
  audio::StartRequest request;
  request.meeting_id = "meeting-restart";
  request.deepgram_token = "test-key";
  auto started = audio::start_recording(app.handle, engine, {}, request);
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_TRUE(started.value().system_audio);
  ASSERT_TRUE(service.wait_until([](const auto& c) { return !c.empty() && c[0].upgraded; }, 20s));

  pulse.stop_daemon();
  EXPECT_TRUE(logs.wait_for("[velmor_lib::audio][WARN] audio · capture lost (", 30s));
  const auto restarted_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(pulse.start_daemon()) << pulse.error();
  EXPECT_TRUE(pulse.wait_for_record_streams(testing::PulseHarness::kMic, 1, 30s));
  EXPECT_TRUE(pulse.wait_for_record_streams("speakers.monitor", 1, 30s));
  EXPECT_TRUE(logs.wait_for("audio · microphone reopened · meeting=meeting-restart", 30s));

  auto player = pulse.play(speech);
  auto spoken_after_restart = [&](const std::vector<testing::SttConnection>& connections) {
    std::size_t heard = 0;
    for (const auto& connection : connections) {
      for (const auto& frame : connection.frames_of(testing::ReceivedFrame::Kind::Binary)) {
        if (frame.at > restarted_at && testing::peak_of(microphone_of(frame.data, 2)) > 2000) ++heard;
      }
    }
    return heard >= 5;  // a quarter of a second of words
  };
  EXPECT_TRUE(service.wait_until(spoken_after_restart, 30s)) << "no words reached the service after the restart";
  EXPECT_TRUE(audio::is_recording());

  auto stopped = audio::stop_recording_internal(app.handle);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_TRUE(service.wait_until([](const auto& c) { return !c.empty() && c.back().ended; }, 20s));
  EXPECT_TRUE(pulse.wait_for_no_record_streams(10s));
}

}  // namespace
}  // namespace velmor
