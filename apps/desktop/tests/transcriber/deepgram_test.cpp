// The pure parts of the live-transcription client: request pieces, offsets and back-off,
// text helpers, and reading the service's messages into events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/log.hpp"
#include "src/transcriber/deepgram.hpp"
#include "src/transcriber/unicode_text.hpp"
#include "support/recording_app.hpp"

namespace velmor::transcriber::deepgram {
namespace {

// The limits of the millisecond type. Offsets and times are expected to stop at them, because a
// wrapped value would put a transcript at a negative time.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The unnamed namespace keeps this helper local to its file, so the session tests can define one
// with the same name in the same namespace.
TranscriberConfig make_config(std::uint32_t rate, std::uint16_t channels, std::vector<std::string> keyterms = {},
                              bool privacy = false) {
  return TranscriberConfig{.keyterms = std::move(keyterms),
                           .deepgram_token = "key",
                           .sample_rate = rate,
                           .channels = channels,
                           .privacy_mode = privacy};
}

// --- request ------------------------------------------------------------------------------

TEST(DeepgramRequest, ListenUrlHasItsPiecesInOrder) {
  // The parameters that stay the same in the three cases. no_logging is among them, so it does not
  // depend on privacy mode; mip_opt_out does, and comes last.
  const std::string common =
      "&interim_results=true&punctuate=true&smart_format=true&endpointing=800&utterances=true&no_logging=true";
  struct Case {
    DeepgramEndpoint endpoint;
    TranscriberConfig config;
    std::string url;
  };
  // Port 443 is left out of the URL and another port is written. multichannel appears for two
  // channels and not for one, and the key terms stand between the audio format and the common
  // part.
  const Case cases[] = {
      {{"api.deepgram.com", 443},
       make_config(16000, 1),
       "wss://api.deepgram.com/v1/listen?model=nova-3-general&encoding=linear16&sample_rate=16000&channels=1" +
           common},
      {{"api.deepgram.com", 443},
       make_config(48000, 2, {" Orion ", "", "Q3 plan"}, true),
       "wss://api.deepgram.com/v1/listen?model=nova-3-general&encoding=linear16&sample_rate=48000&channels=2"
       "&multichannel=true&keyterm=Orion&keyterm=Q3%20plan" +
           common + "&mip_opt_out=true"},
      {{"localhost", 8443},
       make_config(44100, 1, {}, true),
       "wss://localhost:8443/v1/listen?model=nova-3-general&encoding=linear16&sample_rate=44100&channels=1" + common +
           "&mip_opt_out=true"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_listen_url(c.endpoint, c.config), c.url);
}

TEST(DeepgramRequest, KeytermsAreTrimmedSkippedWhenBlankAndPercentEncoded) {
  struct Case {
    std::vector<std::string> keyterms;
    std::string param;
  };
  // Encoding works on UTF-8 bytes, so "é" becomes %C3%A9, while "-", ".", "_" and "~" stay as they
  // are. A space becomes %20 rather than "+", and a literal "+" becomes %2B, so the two cannot be
  // confused. Trimming comes first, so a term made up of white space leaves no empty keyterm
  // parameter.
  const Case cases[] = {
      {{}, ""},
      {{" Orion ", "", "Q3 plan"}, "&keyterm=Orion&keyterm=Q3%20plan"},
      {{"\t\n", "\u00A0\u3000 \u2003"}, ""},  // Unicode white space only
      {{"\u2003Acme\u00A0"}, "&keyterm=Acme"},
      {{"café", "a-b.c_d~e", "50%/x&y=z+"}, "&keyterm=caf%C3%A9&keyterm=a-b.c_d~e&keyterm=50%25%2Fx%26y%3Dz%2B"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_keyterm_param(c.keyterms), c.param);
}

TEST(DeepgramRequest, SubprotocolValueCarriesTheKeyAndRefusesBytesThatBreakAHeader) {
  struct Case {
    std::string key;
    bool accepted;
  };
  // A tab is the one control character among the accepted keys. Line breaks, NUL and DEL are
  // refused.
  const Case cases[] = {
      {"abc123", true},
      {"tab\tinside", true},
      {"caf\xC3\xA9", true},  // bytes 128..255 may stand in a header value
      {"line\nbreak", false},
      {"carriage\rreturn", false},
      {"delete\x7F", false},
      {std::string("nul\0byte", 8), false},
  };
  for (const auto& c : cases) {
    auto value = subprotocol_header_value(c.key);
    // Stops here on a mismatch, because value() and error() below each fit one of the two
    // outcomes.
    ASSERT_EQ(value.ok(), c.accepted) << c.key;
    if (c.accepted) {
      EXPECT_EQ(value.value(), "token, " + c.key);
    } else {
      EXPECT_EQ(value.error(), "failed to parse header value");
    }
  }
}

// --- offset and back-off ------------------------------------------------------------------

TEST(DeepgramRequest, EndpointTakesAnOptionalPort) {
  struct Case {
    std::string_view setting, host;
    std::uint16_t port;
  };
  // What follows the colon counts as a port when it is a complete number that fits 16 bits. An
  // empty, too large (99999 is above 65535) or partly numeric suffix leaves the whole setting as
  // the host name with port 443. The setting is thus never shortened silently, and the odd name
  // shows up in the later connection error.
  for (const auto& c : std::vector<Case>{{"api.deepgram.com", "api.deepgram.com", 443},
                                         {"localhost:18443", "localhost", 18443},
                                         {"localhost:", "localhost:", 443},
                                         {"localhost:99999", "localhost:99999", 443},
                                         {"localhost:12x", "localhost:12x", 443}}) {
    auto endpoint = DeepgramEndpoint::parse(c.setting);
    EXPECT_EQ(endpoint.host, c.host) << c.setting;
    EXPECT_EQ(endpoint.port, c.port) << c.setting;
  }
}

// The offset grows by bytes × 1000 / (rate × channels × 2), two bytes being one 16-bit sample. For
// 48 kHz stereo that is 192,000 bytes per second, so 1,920,000 bytes add 10,000 ms; in mono they
// last twice as long.
TEST(DeepgramReconnect, OffsetAdvancesByTheAudioDeliveredAndSaturates) {
  struct Case {
    std::int64_t offset;
    std::uint64_t bytes;
    std::uint32_t rate;
    std::uint16_t channels;
    std::int64_t expected;
  };
  // 1,999 bytes at 2,000 bytes per second are 999.5 ms, cut to 999. A rate of 0 would mean
  // dividing by zero, so the offset comes back as it was. In the last case the expected value is
  // the 64-bit maximum divided by 192,000: bytes × 1000 stops at the maximum before the division,
  // not after it.
  const Case cases[] = {
      {0, 1'920'000, 48'000, 2, 10'000},
      {0, 1'920'000, 48'000, 1, 20'000},
      {500, 0, 48'000, 2, 500},                // a session that never connected adds nothing
      {0, 1'999, 1'000, 1, 999},               // truncates
      {7, 1'920'000, 0, 2, 7},                 // no frame size: unchanged
      {kMax - 5, 1'920'000, 48'000, 2, kMax},  // saturates instead of wrapping
      {0, std::numeric_limits<std::uint64_t>::max(), 48'000, 2, kMax / 192'000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(advance_offset(c.offset, c.bytes, c.rate, c.channels), c.expected) << c.bytes << " bytes";
  }
}

// Attempts count from 1, and each one doubles the wait: 250 × 2^(attempt - 1) ms. The three waits
// checked here add up to the 1.75 s a stream spends before giving up.
TEST(DeepgramReconnect, BackoffDoublesFrom250Milliseconds) {
  using std::chrono::milliseconds;
  EXPECT_EQ(reconnect_backoff(1), milliseconds(250));
  EXPECT_EQ(reconnect_backoff(2), milliseconds(500));
  EXPECT_EQ(reconnect_backoff(3), milliseconds(1000));
}

// --- text helpers -------------------------------------------------------------------------

TEST(DeepgramText, TrimCountAndLossyDecoding) {
  // White space inside the text stays; the ends lose Unicode spaces as well as ASCII ones. The
  // no-break space takes two bytes and the ideographic space three, so trimming has to step over
  // whole characters.
  EXPECT_EQ(trim_unicode_whitespace(" \t\u00A0hello world\u3000\n"), "hello world");
  EXPECT_EQ(trim_unicode_whitespace("\u2028\u2029"), "");
  EXPECT_EQ(trim_unicode_whitespace("\u00E9"), "\u00E9");  // a non-space ending in a continuation byte
  // Five characters in ten bytes. The filter for short finals relies on this count, so accented
  // text is not taken for longer than it is.
  EXPECT_EQ(count_characters("\u00E9\u00E8\u00EA\u00EB\u00E0"), 5u);
  // The emoji takes four bytes in UTF-8 and still counts as one character.
  EXPECT_EQ(count_characters("a\U0001F600"), 2u);
  EXPECT_EQ(decode_utf8_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
  // The literals are split because a hex escape takes in as many hex digits as follow, and "b" is
  // one of them.
  EXPECT_EQ(decode_utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(decode_utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");        // truncated sequence: one replacement
  // ED must not be followed by A0 in valid UTF-8, so no sequence is ever begun and each of the
  // three bytes gets its own replacement. The cut-off sequence above was a valid beginning, which
  // is why it gets one for its two bytes.
  EXPECT_EQ(decode_utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

// --- messages -----------------------------------------------------------------------------

std::string results_message(std::string_view is_final, std::string_view alternative, std::string_view rest = "") {
  return fmt::format(R"({{"type":"Results","is_final":{},"channel":{{"alternatives":[{}]}}{}}})", is_final,
                     alternative, rest);
}

TEST(DeepgramMessages, ResultsAreFilteredByTextAndConfidence) {
  struct Case {
    std::string message;
    bool emitted;
  };
  // A final is dropped when it is both short and uncertain: at most five characters after
  // trimming, with a confidence below 0.7. Six characters pass at 0.2, and "hi" passes at exactly
  // 0.7. A missing or non-numeric confidence counts as 0, so "abcde" without one is dropped. Blank
  // text is dropped whatever its confidence, interim or final.
  const Case cases[] = {
      {results_message("true", R"({"transcript":"hi","confidence":0.65})"), false},
      {results_message("true", R"({"transcript":"hi","confidence":0.7})"), true},
      {results_message("false", R"({"transcript":"hi","confidence":0.1})"), true},  // interim: never for confidence
      {results_message("true", R"({"transcript":"abcdef","confidence":0.2})"), true},
      {results_message("true", R"({"transcript":"abcde"})"), false},  // no confidence counts as 0
      {results_message("true", R"({"transcript":"abcde","confidence":"high"})"), false},
      {results_message("true", R"({"transcript":"   ","confidence":0.99})"), false},
      {results_message("false", R"({"transcript":"","confidence":0.99})"), false},
      {results_message("true", R"({"transcript":"ééééé","confidence":0.5})"), false},  // characters, not bytes
      {results_message("true", R"({"transcript":" five  ","confidence":0.5})"), false},  // trimmed before counting
      {results_message("true", R"({"transcript":42,"confidence":0.9})"), false},
      {R"({"type":"Results","is_final":true,"channel":{"alternatives":[]}})", false},
      {R"({"type":"Results","is_final":true})", false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_deepgram_message("m1", c.message);
    // A dropped result and a malformed one look the same to the caller: neither holds a
    // TranscriptEvent, and neither is an error.
    EXPECT_EQ(std::holds_alternative<TranscriptEvent>(parsed), c.emitted) << c.message;
  }
}

TEST(DeepgramMessages, ResultsCarryTheUntrimmedTextTimesAndChannel) {
  auto parsed = parse_deepgram_message(
      "m1", results_message("true", R"({"transcript":" Hello there ","confidence":0.9})",
                            R"(,"start":1.2345,"duration":0.5,"channel_index":[1,2])"));
  // Stops the test here if the variant holds something else, since std::get would throw.
  ASSERT_TRUE(std::holds_alternative<TranscriptEvent>(parsed));
  // Trimming serves the filter alone; the text is passed on with its spaces. The end is start plus
  // duration, 1.7345 s, cut to 1734 ms. The channel is the first element of channel_index, and the
  // second is not used.
  EXPECT_EQ(std::get<TranscriptEvent>(parsed), (TranscriptEvent{.meeting_id = "m1",
                                                                 .is_final = true,
                                                                 .transcript = " Hello there ",
                                                                 .start_ms = 1234,
                                                                 .end_ms = 1734,
                                                                 .channel = 1}));

  // A final flag that is no JSON boolean counts as interim; times that are no numbers as 0.
  auto interim = parse_deepgram_message(
      "m1", results_message(R"("true")", R"({"transcript":"ok","confidence":0.1})", R"(,"start":"1","duration":null)"));
  ASSERT_TRUE(std::holds_alternative<TranscriptEvent>(interim));
  EXPECT_FALSE(std::get<TranscriptEvent>(interim).is_final);
  EXPECT_EQ(std::get<TranscriptEvent>(interim).start_ms, 0);
  EXPECT_EQ(std::get<TranscriptEvent>(interim).end_ms, 0);

  struct ChannelCase {
    std::string member;
    std::optional<std::uint8_t> channel;
  };
  // The first element has to be a JSON integer from 0 to 255. 300 and -1 do not fit and 1.0 is a
  // floating-point number, so the channel stays unset rather than wrapping to some other one. A
  // bad channel does not cost the transcript itself.
  const ChannelCase channels[] = {
      {R"(,"channel_index":[1,2])", 1}, {R"(,"channel_index":[0,1])", 0}, {R"(,"channel_index":[255])", 255},
      {R"(,"channel_index":[])", {}},   {R"(,"channel_index":[300])", {}}, {R"(,"channel_index":[-1])", {}},
      {R"(,"channel_index":[1.0])", {}}, {R"(,"channel_index":1)", {}},    {"", {}},
  };
  for (const auto& c : channels) {
    // Goes straight to parse_results with parsed JSON, since the message type is not in question
    // here.
    auto event = parse_results("m1", Json::parse(results_message("false", R"({"transcript":"x"})", c.member)));
    ASSERT_TRUE(event) << c.member;
    EXPECT_EQ(event->channel, c.channel) << c.member;
  }
}

// -1.9 ms becomes -1, so the cut is towards zero and not downwards. 1e16 s would be 1e19 ms,
// beyond the 64-bit maximum of about 9.22e18. Converting such a double, or NaN, to an integer is
// undefined in C++, so these inputs have to be handled before the cast.
TEST(DeepgramMessages, MillisecondsTruncateAndSaturate) {
  EXPECT_EQ(seconds_to_ms(1.2345), 1234);
  EXPECT_EQ(seconds_to_ms(-0.0019), -1);
  EXPECT_EQ(seconds_to_ms(1e16), kMax);
  EXPECT_EQ(seconds_to_ms(-1e16), kMin);
  EXPECT_EQ(seconds_to_ms(std::nan("")), 0);
}

TEST(DeepgramMessages, MetadataAndOtherMessages) {
  auto metadata = parse_deepgram_message("m1", R"({"type":"Metadata","request_id":"r-1","duration":12.345,"channels":2})");
  ASSERT_TRUE(std::holds_alternative<DeepgramMetadata>(metadata));
  EXPECT_EQ(std::get<DeepgramMetadata>(metadata), (DeepgramMetadata{"m1", "r-1", 12.345, 2}));

  struct Case {
    std::string message;
    std::uint32_t channels;
    double duration;
  };
  // The channel count falls back to 1 unless it is an integer that fits 32 unsigned bits:
  // 5,000,000,000 is too large and 2.0 is not an integer, while 4,294,967,295 is the largest that
  // passes. The duration accepts any JSON number, so the integer 3 is fine, and falls back to 0
  // for text or when absent.
  const Case defaults[] = {
      {R"({"type":"Metadata","request_id":"r","channels":5000000000})", 1, 0},
      {R"({"type":"Metadata","request_id":"r","channels":-1,"duration":"long"})", 1, 0},
      {R"({"type":"Metadata","request_id":"r","channels":2.0,"duration":3})", 1, 3},
      {R"({"type":"Metadata","request_id":"r","channels":4294967295})", 4294967295u, 0},
  };
  for (const auto& c : defaults) {
    auto parsed = parse_deepgram_message("m1", c.message);
    ASSERT_TRUE(std::holds_alternative<DeepgramMetadata>(parsed)) << c.message;
    EXPECT_EQ(std::get<DeepgramMetadata>(parsed).channels, c.channels) << c.message;
    EXPECT_EQ(std::get<DeepgramMetadata>(parsed).duration_seconds, c.duration) << c.message;
  }

  // A request id that is a string is the one thing metadata cannot do without. The type is matched
  // with its case, so "results" is not "Results". Text that is not JSON, or JSON that is not an
  // object, gives the empty alternative and not an exception, so one odd message cannot end a
  // session.
  const std::string ignored[] = {
      R"({"type":"Metadata","duration":1})",  // no request id
      R"({"type":"Metadata","request_id":7})",
      R"({"type":"UtteranceEnd","last_word_end":2.5})",
      R"({"type":"results","channel":{"alternatives":[{"transcript":"x"}]}})",
      R"({"channel":{"alternatives":[{"transcript":"x"}]}})",
      R"({"type":5})",
      R"(["Results"])",
      "not json",
      "",
  };
  for (const auto& message : ignored) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(parse_deepgram_message("m1", message))) << message;
  }
}

TEST(DeepgramMessages, EventJsonKeepsItsKeyOrderAndOmitsAnUnknownChannel) {
  // The dumps are compared as strings, so the order in which to_json adds the keys is part of what
  // is tested.
  TranscriptEvent event{.meeting_id = "m1", .is_final = true, .transcript = "Hi", .start_ms = 5, .end_ms = 9, .channel = std::nullopt};
  EXPECT_EQ(to_json(event).dump(),
            R"({"meeting_id":"m1","is_final":true,"transcript":"Hi","start_ms":5,"end_ms":9})");
  // Channel 0 is a real channel and has to be written. A test for zero in place of one for "unset"
  // would lose it.
  event.channel = 0;
  EXPECT_EQ(to_json(event).dump(),
            R"({"meeting_id":"m1","is_final":true,"transcript":"Hi","start_ms":5,"end_ms":9,"channel":0})");
  EXPECT_EQ(to_json(DeepgramMetadata{"m1", "r", 12.345, 2}).dump(),
            R"({"meeting_id":"m1","request_id":"r","duration_seconds":12.345,"channels":2})");
  EXPECT_EQ(to_json(DeepgramMetadata{"m1", "r", 0.1, 1}).dump(),
            R"({"meeting_id":"m1","request_id":"r","duration_seconds":0.1,"channels":1})");
}

// The logger's settings belong to the whole process, so each test installs an observer and removes
// it again.
class DeepgramDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    log::Settings settings;
    settings.to_stdout = false;
    // The line about a dropped final is written at debug level and would not reach the observer at
    // a higher one.
    settings.global = log::Level::Debug;
    settings.observer = [this](std::string_view line) { lines.emplace_back(line); };
    log::configure(settings);
  }
  // The observer holds a pointer to this fixture. Putting the defaults back before the fixture is
  // destroyed keeps later log lines from being written into a vector that no longer exists.
  void TearDown() override { log::configure({}); }

  // Compares the end of the line, so whatever the logger puts in front of the module name does not
  // matter, while level and message must match in full.
  bool logged(std::string_view level, std::string_view message) const {
    std::string tail = fmt::format("[velmor_lib::transcriber::deepgram][{}] {}", level, message);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.ends_with(tail); });
  }

  std::vector<std::string> lines;
  testing::RecordingApp app;
};

TEST_F(DeepgramDelivery, TranscriptsMoveByTheOffsetAndGoOutAsPartialOrFinal) {
  // 1234 + 60,000 = 61234 for the start and 1734 + 60,000 = 61734 for the end.
  deliver_message(app.handle, "m1",
                  results_message("true", R"({"transcript":"Hello","confidence":0.9})", R"(,"start":1.2345,"duration":0.5)"),
                  60'000, DeliveryPhase::Streaming);
  // The start lands at kMax - 1500 + 1000 = kMax - 500. The end would be 500 past the maximum and
  // stops there. Sent in the drain phase, it is still emitted as an ordinary partial.
  deliver_message(app.handle, "m1", results_message("false", R"({"transcript":"Hel"})", R"(,"start":1,"duration":1)"),
                  kMax - 1'500, DeliveryPhase::Drain);
  deliver_message(app.handle, "m1", "garbage", 0, DeliveryPhase::Streaming);
  deliver_message(app.handle, "m1", results_message("true", R"({"transcript":"hi","confidence":0.65})"), 0,
                  DeliveryPhase::Streaming);

  auto events = app.backend->events();
  // Four messages went in and two events come out: the garbage and the uncertain short final reach
  // the log at most.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "transcript_final");
  EXPECT_EQ(events[0].payload.dump(),
            R"({"meeting_id":"m1","is_final":true,"transcript":"Hello","start_ms":61234,"end_ms":61734})");
  EXPECT_EQ(events[1].name, "transcript_partial");
  EXPECT_EQ(events[1].payload["start_ms"], kMax - 500);
  EXPECT_EQ(events[1].payload["end_ms"], kMax);  // saturated
  EXPECT_TRUE(logged("DEBUG", "deepgram · dropping low-confidence short final: 'hi' (conf=0.65)"));
}

TEST_F(DeepgramDelivery, MetadataIsLoggedPerPhaseAndEmitted) {
  const std::string metadata = R"({"type":"Metadata","request_id":"r-9","duration":12.3456,"channels":2})";
  // The same message goes through both phases. The phase changes the wording of the log line, not
  // whether the event is emitted.
  deliver_message(app.handle, "m1", metadata, 1'000, DeliveryPhase::Streaming);
  deliver_message(app.handle, "m1", metadata, 1'000, DeliveryPhase::Drain);
  // The log rounds the duration to three decimals, 12.3456 to 12.346, while the event below keeps
  // the full value. The offset of 1,000 ms is not added: it moves positions in the transcript, and
  // a duration is not one.
  EXPECT_TRUE(logged("INFO", "deepgram metadata · request_id=r-9 duration=12.346s channels=2"));
  EXPECT_TRUE(logged("INFO", "deepgram metadata (drain) · request_id=r-9 duration=12.346s channels=2"));
  auto events = app.backend->events_named("transcript_metadata");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload.dump(),
            R"({"meeting_id":"m1","request_id":"r-9","duration_seconds":12.3456,"channels":2})");
}

}  // namespace
}  // namespace velmor::transcriber::deepgram
