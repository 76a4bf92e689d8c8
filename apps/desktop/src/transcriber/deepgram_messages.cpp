// Reading the service's text messages: transcription results and end-of-stream metadata
// become events; everything else is ignored. No input makes this fail.
#include <cmath>
#include <limits>

#include "shell/log.hpp"
#include "src/transcriber/deepgram.hpp"
#include "src/transcriber/unicode_text.hpp"

namespace velmor::transcriber::deepgram {
namespace {

// Finals this short and this unsure are mostly noise ("uh", "mm").
constexpr double kMinFinalConfidence = 0.7;
// Inclusive, and compared with the trimmed text: a final of five characters can be dropped, one of
// six is kept whatever its confidence.
constexpr std::size_t kMaxShortFinalCharacters = 5;

// A member read as a number (integer or not), or `fallback` when absent or not a number.
double number_or(const Json& object, std::string_view key, double fallback) {
  auto it = object.find(key);
  // A number sent as a string, such as "0.9", counts as missing and gives the fallback.
  if (it == object.end() || !it->is_number()) return fallback;
  return it->get<double>();
}

// A JSON integer (not a float) within [0, limit), if `value` is one.
std::optional<std::uint64_t> integer_below(const Json& value, std::uint64_t limit) {
  // The unsigned check must come first: `is_number_integer()` is also true for unsigned values,
  // and reading one above the int64 maximum as signed would turn it negative. A float such as 3.0
  // matches neither branch.
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n < limit) return n;
  } else if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) < limit) return static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

}  // namespace

// These keys are the payload of the "transcript_metadata" event, so renaming one changes what its
// listeners receive.
Json to_json(const DeepgramMetadata& metadata) {
  return Json{{"meeting_id", metadata.meeting_id},
              {"request_id", metadata.request_id},
              {"duration_seconds", metadata.duration_seconds},
              {"channels", metadata.channels}};
}

// Converting a NaN or out-of-range double to an integer is undefined behaviour, so those cases are
// settled before the cast: NaN gives 0 and the rest clamp to the int64 limits. 1.2345 s gives 1234
// ms.
std::int64_t seconds_to_ms(double seconds) {
  double ms = seconds * 1000.0;
  if (std::isnan(ms)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // 2^63 is exact as a double, while the int64 maximum, 2^63 - 1, is not; hence the comparison
  // with `>=` against the power of two.
  if (ms >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (ms <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ms);  // truncates toward zero
}

DeepgramMessage parse_deepgram_message(std::string_view meeting_id, std::string_view text) {
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) return std::monostate{};
  auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return std::monostate{};
  // A reference into `message`, valid only while that object lives and is left unmodified.
  const auto& kind = type->get_ref<const std::string&>();
  if (kind == "Metadata") {
    if (auto metadata = parse_metadata(meeting_id, message)) return *metadata;
  } else if (kind == "Results") {
    if (auto event = parse_results(meeting_id, message)) return *event;
  }
  return std::monostate{};
}

std::optional<TranscriptEvent> parse_results(std::string_view meeting_id, const Json& message) {
  if (!message.is_object()) return std::nullopt;
  auto final_member = message.find("is_final");
  // A missing or non-boolean flag makes the result a partial.
  bool is_final = final_member != message.end() && final_member->is_boolean() && final_member->get<bool>();

  static const Json::json_pointer kAlternative("/channel/alternatives/0");
  // `at` throws on a path that does not resolve, so this test, which also covers an empty
  // alternatives array, has to precede it.
  if (!message.contains(kAlternative)) return std::nullopt;
  const Json& alternative = message.at(kAlternative);
  if (!alternative.is_object()) return std::nullopt;
  auto transcript = alternative.find("transcript");
  if (transcript == alternative.end() || !transcript->is_string()) return std::nullopt;
  const auto& text = transcript->get_ref<const std::string&>();

  // The trimmed view serves the emptiness and length tests; the event carries the text with its
  // whitespace intact.
  std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty()) return std::nullopt;

  // A missing confidence reads as 0, so a short final without one is dropped. "mm" at 0.65 goes
  // too, but at 0.7 it stays, and partials are never filtered here.
  double confidence = number_or(alternative, "confidence", 0);
  if (is_final && confidence < kMinFinalConfidence && count_characters(trimmed) <= kMaxShortFinalCharacters) {
    log::debug(kLogTarget, "deepgram · dropping low-confidence short final: '{}' (conf={:.2f})", trimmed,
               confidence);
    return std::nullopt;
  }

  double start = number_or(message, "start", 0);
  double duration = number_or(message, "duration", 0);

  std::optional<std::uint8_t> channel;
  auto channel_index = message.find("channel_index");
  if (channel_index != message.end() && channel_index->is_array() && !channel_index->empty()) {
    // The limit of 256 makes the narrowing lossless. [1, 2] gives channel 1; [300] or [-1] leaves
    // the channel unset and the event still goes out.
    if (auto index = integer_below(channel_index->front(), 256)) channel = static_cast<std::uint8_t>(*index);
  }

  return TranscriptEvent{
      .meeting_id = std::string(meeting_id),
      .is_final = is_final,
      .transcript = text,
      .start_ms = seconds_to_ms(start),
      // The end is formed in seconds first, so it is not start_ms plus a rounded duration.
      .end_ms = seconds_to_ms(start + duration),
      .channel = channel,
  };
}

// Only the request id is required. An unusable channel count falls back to 1 and an unusable
// duration to 0.
std::optional<DeepgramMetadata> parse_metadata(std::string_view meeting_id, const Json& message) {
  if (!message.is_object()) return std::nullopt;
  auto request_id = message.find("request_id");
  if (request_id == message.end() || !request_id->is_string()) return std::nullopt;
  std::uint32_t channels = 1;
  if (auto member = message.find("channels"); member != message.end()) {
    if (auto count = integer_below(*member, std::uint64_t{1} << 32)) channels = static_cast<std::uint32_t>(*count);
  }
  return DeepgramMetadata{
      .meeting_id = std::string(meeting_id),
      .request_id = request_id->get<std::string>(),
      .duration_seconds = number_or(message, "duration", 0),
      .channels = channels,
  };
}

void deliver_message(const shell::AppHandle& app, std::string_view meeting_id, std::string_view text,
                     std::int64_t offset_ms, DeliveryPhase phase) {
  DeepgramMessage message = parse_deepgram_message(meeting_id, text);
  if (auto* event = std::get_if<TranscriptEvent>(&message)) {
    // Times in a message become meeting times by adding the offset: 1.5 s with an offset of 60000
    // gives 61500. `seconds_to_ms` can return the int64 limits, where plain addition would
    // overflow.
    event->start_ms = saturating_add(event->start_ms, offset_ms);
    event->end_ms = saturating_add(event->end_ms, offset_ms);
    (void)app.emit(event->is_final ? "transcript_final" : "transcript_partial", to_json(*event));
  } else if (auto* metadata = std::get_if<DeepgramMetadata>(&message)) {
    // The phase changes just the log wording; the emitted event is the same in both.
    if (phase == DeliveryPhase::Drain) {
      log::info(kLogTarget, "deepgram metadata (drain) · request_id={} duration={:.3f}s channels={}",
                metadata->request_id, metadata->duration_seconds, metadata->channels);
    } else {
      log::info(kLogTarget, "deepgram metadata · request_id={} duration={:.3f}s channels={}", metadata->request_id,
                metadata->duration_seconds, metadata->channels);
    }
    (void)app.emit("transcript_metadata", to_json(*metadata));
  }
}

}  // namespace velmor::transcriber::deepgram
