// The live-transcription client against a fake speech-to-text service over real TLS:
// opening, the wire format, the keep-alive, the closing drain, the service's refusals
// and drops, and the stream task's reconnection budget.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <fstream>
#include <mutex>
#include <thread>

#include "shell/log.hpp"
#include "src/transcriber/deepgram.hpp"
#include "support/fake_stt_server.hpp"
#include "support/log_lines.hpp"
#include "support/recording_app.hpp"
#include "support/temp_dir.hpp"
#include "support/test_tls.hpp"

namespace velmor::transcriber::deepgram {
namespace {

using namespace std::chrono_literals;
using audio::PcmBlock;
using testing::FakeSttServer;
using testing::ReceivedFrame;
using testing::SttConnection;
namespace stt = testing::stt;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Both control messages are compared byte for byte with what the service receives, so key order
// and spacing count. The fake service's scripts also wait on this exact text: if the client's
// wording changed, those steps would go on waiting.
const std::string kCloseStream = R"({"type":"CloseStream"})";
const std::string kKeepAlive = R"({"type":"KeepAlive"})";

// The token set here reaches the client through DeepgramTranscriber::spawn. Tests that call
// connect_and_run or run_with_reconnect directly hand over the key as a separate argument, so this
// one plays no part in the header they check.
TranscriberConfig make_config(std::uint32_t rate, std::uint16_t channels, std::vector<std::string> keyterms = {},
                              bool privacy = false) {
  return TranscriberConfig{.keyterms = std::move(keyterms),
                           .deepgram_token = "key",
                           .sample_rate = rate,
                           .channels = channels,
                           .privacy_mode = privacy};
}

// Spells out the expected wire bytes independently of the client and of the machine's own byte
// order. The cast to unsigned comes first so that the shift brings in no sign bits: -2 becomes
// 0xFFFE and goes out as FE FF, -32768 becomes 0x8000 and goes out as 00 80.
std::string little_endian_bytes(const PcmBlock& block) {
  std::string bytes;
  for (std::int16_t sample : block) {
    auto value = static_cast<std::uint16_t>(sample);
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

std::string final_result(std::string_view text, double start, double duration) {
  return fmt::format(
      R"({{"type":"Results","is_final":true,"start":{},"duration":{},"channel":{{"alternatives":[{{"transcript":"{}","confidence":0.93}}]}}}})",
      start, duration, text);
}

// Members are destroyed in reverse order, so app goes before logs, and lines written while app
// shuts down still have a capture to go to. Events pile up in app.backend for the whole test,
// which matters where one test runs two streams.
class DeepgramSession : public ::testing::Test {
 protected:
  // A fake service whose CA this process trusts (and nothing else).
  static std::unique_ptr<FakeSttServer> start_service(std::vector<testing::SttScript> scripts) {
    // Each connection plays the next script in the list, so the order of the scripts is the order
    // in which a test must connect. Trust is set for the whole process, which is why it is set
    // again for each new service.
    auto server = std::make_unique<FakeSttServer>(std::move(scripts));
    server->trust_in_this_process();
    return server;
  }

  // Leaves the step time limit at its default; a test that needs a short one sets step_timeout on
  // its own copy.
  static DeepgramEndpoint endpoint_of(const FakeSttServer& server) { return {server.host(), server.port()}; }

  // Blocks the test thread until the session is over. Something must therefore be arranged
  // beforehand to end it: a released sender, a script that closes or drops, or a failure to
  // connect. The receiver is lent by reference, so the caller can still look at the queue
  // afterwards.
  SessionEnd run_session(const DeepgramEndpoint& endpoint, const TranscriberConfig& config,
                         audio::FrameReceiver& receiver, std::int64_t offset_ms = 0, std::string key = "key") {
    return rt::block_on(connect_and_run(endpoint, app.handle, config, receiver, "m1", key, offset_ms));
  }

  testing::LogCapture logs;
  testing::RecordingApp app;
};

TEST_F(DeepgramSession, OpensWithTheListenUrlAndKeyThenStreamsTheQueuedSamplesInOrder) {
  // The metadata is sent after CloseStream has arrived, so the client reads it while draining;
  // that is why the log line expected below carries "(drain)". Close code 1000 is the WebSocket
  // code for a normal end.
  auto server = start_service({{stt::wait_for_text(kCloseStream),
                                stt::send_text(R"({"type":"Metadata","request_id":"req-1","duration":0.25,"channels":2})"),
                                stt::close(1000, "")}});
  auto [sender, receiver] = audio::make_frame_queue();
  // The values cover both ends of the 16-bit range and a sign change. The empty block checks that
  // nothing is sent for it, not even an empty message.
  const std::vector<PcmBlock> blocks = {{1, -2, 3, -32768, 32767, 0}, {256, -256}, {}, {7, 8, 9, 10}};
  for (const auto& block : blocks) sender.send(block);
  sender.release();  // the recording stopped: the session streams what is queued, then closes

  // The key given here differs from the config's token, so the header check below shows which of
  // the two is used.
  auto end = run_session(endpoint_of(*server), make_config(48000, 2, {" Orion ", "", "Q3 plan"}, true), receiver, 0,
                         "secret-key-123");

  ASSERT_TRUE(end.outcome.ok()) << end.outcome.error();
  // 6 + 2 + 0 + 4 = 12 samples of two bytes each.
  EXPECT_EQ(end.bytes_sent, 24u);
  // The client can return before the service's thread has recorded the end of the connection.
  // Reading the connections without this wait would race with that thread.
  ASSERT_TRUE(server->wait_until([](const auto& c) { return c.size() == 1 && c[0].ended; }));
  const SttConnection connection = server->connections().at(0);
  // The blank key term leaves no parameter behind and " Orion " is trimmed, so three configured
  // terms give two in the URL.
  EXPECT_EQ(connection.target,
            "/v1/listen?model=nova-3-general&encoding=linear16&sample_rate=48000&channels=2&multichannel=true"
            "&keyterm=Orion&keyterm=Q3%20plan&interim_results=true&punctuate=true&smart_format=true&endpointing=800"
            "&utterances=true&no_logging=true&mip_opt_out=true");
  // The key travels as the second entry of the subprotocol list; the service answers with the
  // first, "token", as the log line below shows.
  EXPECT_EQ(connection.headers.at("sec-websocket-protocol"), "token, secret-key-123");
  EXPECT_EQ(connection.headers.at("host"), "localhost:" + std::to_string(server->port()));

  // One binary message per non-empty block, little-endian, in queue order.
  std::vector<std::string> received;
  for (const auto& frame : connection.frames_of(ReceivedFrame::Kind::Binary)) received.push_back(frame.data);
  EXPECT_EQ(received, (std::vector<std::string>{little_endian_bytes(blocks[0]), little_endian_bytes(blocks[1]),
                                                little_endian_bytes(blocks[3])}));

  auto connected = app.backend->events_named("transcript_connected");
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_EQ(connected[0].payload.dump(), R"({"meeting_id":"m1"})");
  auto metadata = app.backend->events_named("transcript_metadata");
  ASSERT_EQ(metadata.size(), 1u);
  EXPECT_EQ(metadata[0].payload.dump(),
            R"({"meeting_id":"m1","request_id":"req-1","duration_seconds":0.25,"channels":2})");

  // keyterm_count is the length of the configured list, blank entry included: 3 here, although the
  // URL carries two terms.
  EXPECT_TRUE(logs.contains(
      "deepgram WS open · status=101 Switching Protocols subproto=\"token\" keyterm_count=3 channels=2 "
      "sample_rate=48000"));
  EXPECT_TRUE(logs.contains("deepgram metadata (drain) · request_id=req-1 duration=0.250s channels=2"));
  EXPECT_TRUE(logs.contains("deepgram drain · clean close"));
  EXPECT_FALSE(logs.contains("secret-key-123"));
}

TEST_F(DeepgramSession, StopSendsCloseStreamEmitsLateResultsThenClosesCleanly) {
  // The service answers the finish request late and then says nothing more.
  auto server = start_service(
      {{stt::wait_for_text(kCloseStream), stt::pause(300ms), stt::send_text(final_result("Late words", 1.2345, 0.5))}});
  auto [sender, receiver] = audio::make_frame_queue();
  // With parentheses this is 960 samples of value 100; braces would make a block of two samples.
  sender.send(PcmBlock(960, 100));
  sender.release();

  // The offset of 60,000 ms stands for a minute of audio delivered by earlier sessions, and moves
  // the times of what this session emits.
  auto end = run_session(endpoint_of(*server), make_config(48000, 1), receiver, 60'000);

  // The drain running into its time limit is still a success: the audio was delivered and the
  // finish request sent, so there is nothing a reconnection could add.
  ASSERT_TRUE(end.outcome.ok()) << end.outcome.error();
  auto finals = app.backend->events_named("transcript_final");
  ASSERT_EQ(finals.size(), 1u);
  // 1.2345 s truncates to 1234 ms and the end, 1.7345 s, to 1734 ms; adding 60,000 gives 61234 and
  // 61734.
  EXPECT_EQ(finals[0].payload.dump(),
            R"({"meeting_id":"m1","is_final":true,"transcript":"Late words","start_ms":61234,"end_ms":61734})");
  EXPECT_TRUE(logs.contains("deepgram · sending CloseStream, draining for final messages"));
  EXPECT_TRUE(logs.contains("deepgram drain · timeout"));

  // The finish request follows the audio; our close frame ends the conversation.
  ASSERT_TRUE(server->wait_until([](const auto& c) { return c.size() == 1 && c[0].ended; }));
  auto frames = server->connections().at(0).frames;
  // At least one audio message, the finish request and the close frame. Checking the size first
  // keeps the index from the end below within the vector.
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[frames.size() - 2].kind, ReceivedFrame::Kind::Text);
  EXPECT_EQ(frames[frames.size() - 2].data, kCloseStream);
  EXPECT_EQ(frames.back().kind, ReceivedFrame::Kind::Close);
  EXPECT_EQ(frames.back().close_code, 1000);
}

TEST_F(DeepgramSession, RefusedUpgradeReportsTheStatusAndWhatTheServiceSaid) {
  struct Case {
    unsigned status;
    std::string body;
    std::string error;
  };
  // The three bodies cover trimming of the trailing line break, the placeholder for an empty body,
  // and a byte that is not valid UTF-8, which turns into the replacement character EF BF BD.
  // Status 599 has no standard reason phrase, so a fixed text takes its place.
  const std::vector<Case> cases = {
      {401, "invalid credentials\n", "ws connect: HTTP 401 Unauthorized — Deepgram said: invalid credentials"},
      {503, "", "ws connect: HTTP 503 Service Unavailable — Deepgram said: <no body>"},
      {599, " bad \xFF byte ", "ws connect: HTTP 599 <unknown status code> — Deepgram said: bad \xEF\xBF\xBD byte"},
  };
  std::vector<testing::SttScript> scripts;
  for (const auto& c : cases) scripts.push_back({stt::refuse(c.status, c.body)});
  // One refusal per case, in the same order as the loop below connects, so case and script stay
  // paired.
  auto server = start_service(scripts);

  for (const auto& c : cases) {
    auto [sender, receiver] = audio::make_frame_queue();
    sender.send(PcmBlock(10, 1));
    auto end = run_session(endpoint_of(*server), make_config(16000, 1), receiver);
    ASSERT_FALSE(end.outcome.ok());
    EXPECT_EQ(end.outcome.error(), c.error);
    EXPECT_EQ(end.bytes_sent, 0u);
    // A refused session must not take blocks off the queue, or the audio recorded while the
    // service was unavailable would be lost to the sessions that follow.
    EXPECT_TRUE(receiver.try_recv()) << "the block stays queued for the next session";
  }
  EXPECT_TRUE(app.backend->events_named("transcript_connected").empty());
}

// Both inputs are turned down while the request is being built. The service has no scripts and
// must see no connection.
TEST_F(DeepgramSession, RequestsThatCannotBeMadeFailBeforeConnecting) {
  auto server = start_service({});
  struct Case {
    DeepgramEndpoint endpoint;
    std::string key;
    std::string error;
  };
  // A line break in the key would end the header early and begin another one, so the value is
  // refused as a whole rather than cut or escaped. A space or slash cannot stand in a host name.
  const Case cases[] = {
      {endpoint_of(*server), "abc\r\nX-Injected: 1", "subprotocol header: failed to parse header value"},
      {{"bad host/", server->port()}, "key", "ws request build: invalid host name \"bad host/\""},
  };
  for (const auto& c : cases) {
    auto [sender, receiver] = audio::make_frame_queue();
    auto end = run_session(c.endpoint, make_config(16000, 1), receiver, 0, c.key);
    ASSERT_FALSE(end.outcome.ok());
    EXPECT_EQ(end.outcome.error(), c.error);
  }
  EXPECT_TRUE(server->connections().empty());
}

TEST_F(DeepgramSession, RefusesAServiceItCannotVerify) {
  // This call already makes the process trust the service, so the first case below has to replace
  // that trust, not merely add to it.
  auto server = start_service({});
  testing::TempDir other;
  auto stranger = testing::make_test_certificates({"localhost"});
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before trust_only is given its path.
  std::ofstream(other.path() / "ca.pem") << stranger.ca_certificate_pem;

  struct Case {
    const char* what;
    std::function<void()> trust;
    DeepgramEndpoint endpoint;
  };
  // Each case breaks one condition. The first has the right host name but a different CA. The
  // second restores the right CA and connects by address, which leaves the name check as the
  // reason to fail.
  const Case cases[] = {
      {"unknown CA", [&] { testing::trust_only(other.path() / "ca.pem"); }, endpoint_of(*server)},
      {"other host name", [&] { server->trust_in_this_process(); }, {"127.0.0.1", server->port()}},
  };
  for (const auto& c : cases) {
    c.trust();
    auto [sender, receiver] = audio::make_frame_queue();
    auto end = run_session(c.endpoint, make_config(16000, 1), receiver);
    ASSERT_FALSE(end.outcome.ok()) << c.what;
    EXPECT_THAT(end.outcome.error(), StartsWith("ws connect: ")) << c.what;
    EXPECT_THAT(end.outcome.error(), HasSubstr("certificate verify failed")) << c.what;
  }
  // The TCP connection may have been accepted and recorded, but an empty target shows that no
  // upgrade request, and so no key, was sent over it.
  for (const auto& connection : server->connections()) EXPECT_TRUE(connection.target.empty());
}

TEST_F(DeepgramSession, ServiceEndingTheConnectionEndsTheSessionWithTheBytesSent) {
  struct Case {
    testing::SttStep ending;
    std::string error;
  };
  const std::vector<Case> cases = {
      {stt::close(4000, "going away"), "ws closed by server: code=4000 reason=\"going away\""},
      {stt::drop(), "ws stream ended"},
  };
  std::vector<testing::SttScript> scripts;
  // Waiting for both frames before the ending fixes the byte count. Without that step the
  // connection could go down with one block still unsent.
  for (const auto& c : cases) scripts.push_back({stt::wait_for_binary_frames(2), c.ending});
  auto server = start_service(scripts);

  for (const auto& c : cases) {
    // The sender is not released, so the recording counts as still running and the service's
    // ending is what finishes the session.
    auto [sender, receiver] = audio::make_frame_queue();
    sender.send(PcmBlock(480, 5));
    sender.send(PcmBlock(240, -5));
    auto end = run_session(endpoint_of(*server), make_config(48000, 1), receiver);
    ASSERT_FALSE(end.outcome.ok());
    EXPECT_EQ(end.outcome.error(), c.error);
    // 480 + 240 = 720 samples, or 1440 bytes. The count is reported with a failed outcome too,
    // because the reconnect loop needs it to move the offset.
    EXPECT_EQ(end.bytes_sent, 1440u);
  }
}

// A service that accepts the TCP connection but never answers the TLS handshake (a
// listening socket nobody accepts from: the kernel completes the connection), and one
// that stops reading mid-stream: each stalled step ends at its time limit and counts as
// a dropped connection, so the reconnect budget and its events apply.
TEST_F(DeepgramSession, StalledHandshakesAndWritesEndAtTheirTimeLimitAndUseTheBudget) {
  // This context is never run. It exists to own the acceptor's socket, so it must be declared
  // first and outlive it.
  rt::asio::io_context unused;
  // Port 0 lets the system choose a free port, which the next line reads back for the client.
  rt::asio::ip::tcp::acceptor silent(unused, {rt::asio::ip::make_address("127.0.0.1"), 0});
  DeepgramEndpoint stalled{"localhost", silent.local_endpoint().port(), 300ms};

  auto [sender, receiver] = audio::make_frame_queue();
  DeepgramTranscriber transcriber(stalled);
  ASSERT_TRUE(transcriber.spawn(app.handle, "m1", make_config(16000, 1), std::move(receiver)).ok());
  // Four limits of 300 ms and the back-offs (1.75 s): without the limits this would wait
  // forever. The bound is generous because a loaded machine stretches every step.
  ASSERT_TRUE(app.backend->wait_for("transcript_error", 1, 60s));
  // One first attempt and three reconnections, so there are four timeouts but three of these
  // events; the fourth timeout brings the error instead.
  EXPECT_EQ(app.backend->events_named("transcript_reconnecting").size(), 3u);
  EXPECT_EQ(app.backend->events_named("transcript_error")[0].payload.dump(),
            R"({"meeting_id":"m1","message":"Gave up after 3 reconnect attempts: ws connect: timed out"})");

  // The service stops reading: the writes fill the buffers, the one that stalls ends at
  // the limit, and the next session carries on.
  auto server = start_service({{stt::wait_for_binary_frames(1), stt::stop_reading()}, {}});
  DeepgramEndpoint endpoint = endpoint_of(*server);
  endpoint.step_timeout = 300ms;
  auto [audio_out, audio_in] = audio::make_frame_queue();
  // 600 × 32,768 samples × 2 bytes is 39,321,600 bytes, far more than one connection's buffers
  // should hold, so a write is bound to stall while the queue still has audio left.
  for (int i = 0; i < 600; ++i) audio_out.send(PcmBlock(32'768, static_cast<std::int16_t>(i)));  // 39 MB
  auto task = rt::asio::co_spawn(rt::Runtime::shared().executor(),
                                 run_with_reconnect(endpoint, app.handle, "m2", "key", make_config(48000, 2),
                                                    std::move(audio_in)),
                                 rt::asio::use_future);
  ASSERT_TRUE(logs.wait_for("deepgram WS drop (attempt 1/3): ws send: timed out", 60s));
  // Releasing the sender after the second upgrade makes the stop reach a live session. Done
  // earlier, it would test a stop during the back-off instead.
  ASSERT_TRUE(server->wait_until([](const auto& c) { return c.size() == 2 && c[1].upgraded; }));
  audio_out.release();
  ASSERT_EQ(task.wait_for(60s), std::future_status::ready);
  // Rethrows an exception that escaped the coroutine, which would otherwise go unnoticed.
  task.get();
  auto reconnecting = app.backend->events_named("transcript_reconnecting");
  // The first three events belong to "m1", so index 3 is the first one of "m2". Its attempt is 1
  // again because each stream counts its own drops. More may follow if a slow machine runs into
  // the short limit again.
  ASSERT_GE(reconnecting.size(), 4u);
  EXPECT_EQ(reconnecting[3].payload.dump(), R"({"attempt":1,"max_attempts":3,"meeting_id":"m2"})");
}

TEST_F(DeepgramSession, KeepAliveGoesOutOnlyAfterATickPeriodWithoutAudio) {
  auto server = start_service({{stt::wait_for_text(kCloseStream), stt::close(1000, "")}});
  auto [sender, receiver] = audio::make_frame_queue();
  auto config = make_config(16000, 1);
  // Runs in the background because the test has to feed audio while the session is open. The
  // session uses this test's receiver by reference, so the test waits for the future before the
  // queue goes out of scope.
  auto session = rt::asio::co_spawn(rt::Runtime::shared().executor(),
                                    connect_and_run(endpoint_of(*server), app.handle, config, receiver, "m1", "key", 0),
                                    rt::asio::use_future);

  // Audio flows across the first 5 s tick, then the recording goes quiet (but keeps running).
  ASSERT_TRUE(server->wait_until([](const auto& c) { return c.size() == 1 && c[0].upgraded; }));
  // 1600 samples are 100 ms at 16 kHz, so audio arrives at about the pace of a real recording.
  // Going on to 5.5 s puts the 5 s tick in the middle of it.
  for (auto until = std::chrono::steady_clock::now() + 5500ms; std::chrono::steady_clock::now() < until;) {
    sender.send(PcmBlock(1600, 3));
    std::this_thread::sleep_for(100ms);
  }
  // Asks for audio as well, so that a keep-alive sent before the first block does not end the wait
  // too early.
  auto keep_alive_after_audio = [](const std::vector<SttConnection>& c) {
    if (c.empty()) return false;
    const auto& frames = c[0].frames;
    return !frames.empty() && frames.back().kind == ReceivedFrame::Kind::Text && frames.back().data == kKeepAlive &&
           c[0].binary_count() > 0;
  };
  ASSERT_TRUE(server->wait_until(keep_alive_after_audio, 20s));
  sender.release();
  auto end = session.get();
  ASSERT_TRUE(end.outcome.ok()) << end.outcome.error();

  // One copy for all the iterators below; connections() called again would give iterators into
  // another vector.
  const auto frames = server->connections().at(0).frames;
  auto first_audio = std::find_if(frames.begin(), frames.end(),
                                  [](const ReceivedFrame& f) { return f.kind == ReceivedFrame::Kind::Binary; });
  // base() of a reverse iterator points one past the element found, hence the step back. The wait
  // above made sure that there is a binary frame, without which that step would leave the vector.
  auto last_audio = std::find_if(frames.rbegin(), frames.rend(), [](const ReceivedFrame& f) {
                      return f.kind == ReceivedFrame::Kind::Binary;
                    }).base() - 1;
  ASSERT_LT(first_audio, last_audio);
  // Proves that a tick fell inside the stretch of audio. If it were shorter, the loop below could
  // pass without having tested anything.
  EXPECT_GT(last_audio->at - first_audio->at, 5s);
  for (auto it = first_audio; it != last_audio; ++it) {
    EXPECT_NE(it->data, kKeepAlive) << "keep-alive while audio was flowing";
  }
  auto keep_alive = std::find_if(last_audio, frames.end(), [](const ReceivedFrame& f) { return f.data == kKeepAlive; });
  ASSERT_NE(keep_alive, frames.end());
  // At least a whole tick period without audio comes first (a little slack for delivery).
  EXPECT_GT(keep_alive->at - last_audio->at, 4500ms);
}

// --- the stream task ----------------------------------------------------------------------

TEST_F(DeepgramSession, FourDropsUseUpTheReconnectBudgetAndAdvanceTheOffset) {
  // The first script drops after ten frames so that the delivered audio is an exact amount. The
  // second sends a result before dropping, which shows both the moved timeline and that a session
  // that connects and delivers text does not by itself refill the budget.
  auto server = start_service({
      {stt::wait_for_binary_frames(10), stt::drop()},
      {stt::send_text(final_result("hello there", 0, 1)), stt::drop()},
      {stt::drop()},
      {stt::drop()},
  });
  auto [sender, receiver] = audio::make_frame_queue();
  // 10 blocks of 50 ms of 48 kHz stereo: 96,000 bytes, 500 ms of audio.
  for (int i = 0; i < 10; ++i) sender.send(PcmBlock(4800, static_cast<std::int16_t>(i)));

  DeepgramTranscriber transcriber(endpoint_of(*server));
  ASSERT_TRUE(transcriber.spawn(app.handle, "m1", make_config(48000, 2), std::move(receiver)).ok());

  // Four limits of 300 ms and the back-offs (1.75 s): without the limits this would wait
  // forever. The bound is generous because a loaded machine stretches every step.
  ASSERT_TRUE(app.backend->wait_for("transcript_error", 1, 60s));
  auto reconnecting = app.backend->events_named("transcript_reconnecting");
  ASSERT_EQ(reconnecting.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reconnecting[i].payload.dump(), fmt::format(R"({{"attempt":{},"max_attempts":3,"meeting_id":"m1"}})", i + 1));
  }
  auto error = app.backend->events_named("transcript_error");
  ASSERT_EQ(error.size(), 1u);
  EXPECT_EQ(error[0].payload.dump(),
            R"({"meeting_id":"m1","message":"Gave up after 3 reconnect attempts: ws stream ended"})");
  // Each of the four sessions was upgraded before it dropped, so the interface sees a connection
  // four times even though the budget runs out.
  EXPECT_EQ(app.backend->events_named("transcript_connected").size(), 4u);

  // The second session's timeline continues after the audio the first one delivered.
  auto finals = app.backend->events_named("transcript_final");
  ASSERT_EQ(finals.size(), 1u);
  // 96,000 bytes at 48,000 × 2 channels × 2 bytes per second is 0.5 s. The service counts from
  // zero on each connection, so its 0 to 1 s becomes 500 to 1500 ms.
  EXPECT_EQ(finals[0].payload["start_ms"], 500);
  EXPECT_EQ(finals[0].payload["end_ms"], 1500);

  // Each reconnection waited its back-off: 250, 500, 1000 ms.
  auto connections = server->connections();
  ASSERT_EQ(connections.size(), 4u);
  for (std::size_t i = 1; i < connections.size(); ++i) {
    // Connection i follows drop i, so index 1 is checked against 250 ms. The gap also includes the
    // earlier session's own duration, so the back-off is a lower bound.
    EXPECT_GE(connections[i].accepted_at - connections[i - 1].accepted_at, reconnect_backoff(i));
  }
  EXPECT_TRUE(logs.contains("deepgram WS drop (attempt 3/3): ws stream ended"));
  EXPECT_TRUE(logs.contains("deepgram live stream gave up: Gave up after 3 reconnect attempts: ws stream ended"));
  // Transcription is over for this recording: its blocks are discarded from now on.
  EXPECT_FALSE(sender.send(PcmBlock(10, 0)));
}

TEST_F(DeepgramSession, StopDuringBackoffEndsCleanlyThroughTheNextSession) {
  // A second script is needed because a stop during the back-off does not cancel the reconnection:
  // the next session opens, sends what is queued, and finishes in the ordinary way.
  auto server = start_service({{stt::drop()}, {stt::wait_for_text(kCloseStream), stt::close(1000, "")}});
  auto [sender, receiver] = audio::make_frame_queue();
  sender.send(PcmBlock(320, 1));
  auto task = rt::asio::co_spawn(rt::Runtime::shared().executor(),
                                 run_with_reconnect(endpoint_of(*server), app.handle, "m1", "key",
                                                    make_config(16000, 1), std::move(receiver)),
                                 rt::asio::use_future);
  // The event marks the start of the 250 ms back-off, so the release that follows normally lands
  // inside it. If this thread wakes late, the second session sees the stop instead and the result
  // is the same.
  ASSERT_TRUE(app.backend->wait_for("transcript_reconnecting", 1, 20s));
  sender.release();
  ASSERT_EQ(task.wait_for(20s), std::future_status::ready);
  task.get();

  EXPECT_TRUE(app.backend->events_named("transcript_error").empty());
  ASSERT_TRUE(server->wait_until([](const auto& c) { return c.size() == 2 && c[1].ended; }));
  auto second = server->connections().at(1);
  // Only text frames are checked. The queued block may have gone out on either connection,
  // depending on when the first drop was noticed.
  auto texts = second.frames_of(ReceivedFrame::Kind::Text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().data, kCloseStream);
}

TEST(DeepgramTranscriber, SpawnWithoutAKeyFailsAndClosesTheQueue) {
  testing::RecordingApp app;
  auto [sender, receiver] = audio::make_frame_queue();
  TranscriberConfig config{.keyterms = {}, .deepgram_token = std::nullopt, .sample_rate = 48000, .channels = 1};
  // The endpoint is never contacted, since the missing key makes spawn fail first.
  DeepgramTranscriber transcriber(DeepgramEndpoint{"localhost", 1});
  auto started = transcriber.spawn(app.handle, "m1", config, std::move(receiver));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "DeepgramTranscriber requires a deepgram_token");
  // spawn took over the receiver, so it has to close it on failure too. Otherwise the recording
  // would go on filling a queue that nobody reads.
  EXPECT_FALSE(sender.send(PcmBlock(10, 0)));
  EXPECT_EQ(transcriber.name(), "deepgram");
}

}  // namespace
}  // namespace velmor::transcriber::deepgram
