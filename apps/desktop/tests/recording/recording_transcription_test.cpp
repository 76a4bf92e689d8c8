// A whole recording end to end: the virtual microphone of a private PulseAudio daemon,
// the real capture, mixer and gate, and the real streaming client against the fake
// speech-to-text service over TLS, with the service's result reaching the interface.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "src/recording/audio.hpp"
#include "src/transcriber/deepgram.hpp"
#include "support/fake_stt_server.hpp"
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

}  // namespace
}  // namespace velmor
