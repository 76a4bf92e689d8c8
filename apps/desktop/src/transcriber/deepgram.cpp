// The engine and its stream task: one streaming session after another within the
// reconnect budget, with a doubling back-off and a timeline offset that carries on from
// the audio the earlier sessions delivered. Also the request pieces of a session.
#include "src/transcriber/deepgram.hpp"

#include <boost/asio/steady_timer.hpp>
#include <charconv>
#include <fmt/format.h>
#include <cstdlib>
#include <limits>

#include "config/build_settings.hpp"
#include "shell/log.hpp"
#include "src/transcriber/unicode_text.hpp"

namespace velmor::transcriber::deepgram {
namespace {

constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinI64 = std::numeric_limits<std::int64_t>::min();

// The wrapped product is unusable after an overflow, so the operands' signs pick the limit.
// Neither can be zero in that case.
std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? kMinI64 : kMaxI64;
}

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Read as unsigned so that the high half of a byte above 0x7F indexes the table at 8 to 15. A
  // space becomes %20, and the two bytes C3 A9 become %C3%A9.
  for (unsigned char c : text) {
    if (is_unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

DeepgramEndpoint DeepgramEndpoint::parse(std::string_view host_and_port) {
  auto colon = host_and_port.rfind(':');
  if (colon != std::string_view::npos && colon + 1 < host_and_port.size()) {
    std::string_view digits = host_and_port.substr(colon + 1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The whole rest after the last colon must be a number from 1 to 65535. "localhost:8443" is
    // split; "localhost:", "localhost:0" and "localhost:80a" are kept whole as the host, with port
    // 443.
    if (error == std::errc() && end == digits.data() + digits.size() && port > 0 && port <= 65535) {
      return DeepgramEndpoint{.host = std::string(host_and_port.substr(0, colon)), .port = static_cast<std::uint16_t>(port)};
    }
  }
  return DeepgramEndpoint{.host = std::string(host_and_port), .port = 443};
}

DeepgramEndpoint DeepgramEndpoint::from_build_settings() {
  const char* override_host = std::getenv("VELMOR_STT_HOST");
  // A variable that is set but empty counts as unset.
  if (override_host && *override_host) return parse(override_host);
  return parse(config::build::kSpeechToTextHost);
}

Status DeepgramTranscriber::spawn(shell::AppHandle app, std::string meeting_id, TranscriberConfig config,
                                  audio::FrameReceiver audio) {
  if (!config.deepgram_token) {
    // Nobody will read the queue: close it so the recording's sends fail instead of piling up.
    audio.close();
    return Err{"DeepgramTranscriber requires a deepgram_token"};
  }
  // Copied out first, because `config` is itself moved away in the call below.
  std::string access_key = *config.deepgram_token;
  // The coroutine takes its arguments by value, so the detached task owns them and can outlive
  // this call and the transcriber.
  rt::spawn(run_with_reconnect(endpoint_, std::move(app), std::move(meeting_id), std::move(access_key),
                               std::move(config), std::move(audio)));
  return ok_status();
}

rt::Task<void> run_with_reconnect(DeepgramEndpoint endpoint, shell::AppHandle app, std::string meeting_id,
                                  std::string access_key, TranscriberConfig config, audio::FrameReceiver audio) {
  std::uint32_t attempt = 0;  // failed sessions; a successful reconnection does not restore the budget
  std::int64_t offset_ms = 0;
  std::optional<std::string> gave_up;
  for (;;) {
    // The queue goes in by reference and outlives the session, so blocks still waiting in it are
    // there for the next one. The configuration and key are copied, leaving the originals for a
    // retry.
    SessionEnd session = co_await connect_and_run(endpoint, app, config, audio, meeting_id, access_key, offset_ms);
    if (session.outcome.ok()) break;
    const std::string& error = session.outcome.error();
    ++attempt;
    // With 3 reconnections allowed, the fourth failure ends the task: the first session and three
    // more have been tried.
    if (attempt > kMaxReconnects) {
      gave_up = fmt::format("Gave up after {} reconnect attempts: {}", kMaxReconnects, error);
      break;
    }
    log::warn(kLogTarget, "deepgram WS drop (attempt {}/{}): {}", attempt, kMaxReconnects, error);
    // Moves the timeline by the audio this session delivered, not by elapsed time, so the wait
    // below adds nothing. A session that sent no bytes leaves the offset as it was.
    offset_ms = advance_offset(offset_ms, session.bytes_sent, config.sample_rate, config.channels);
    (void)app.emit("transcript_reconnecting",
                   Json{{"attempt", attempt}, {"max_attempts", kMaxReconnects}, {"meeting_id", meeting_id}});
    // The queue is not read while waiting; its blocks go out with the next session.
    rt::asio::steady_timer backoff(co_await rt::asio::this_coro::executor, reconnect_backoff(attempt));
    // Suspends only this coroutine; the executor's thread stays free for other work.
    co_await backoff.async_wait(rt::asio::use_awaitable);
  }

  // From here on the recording's sends fail and nothing more is queued for nobody.
  audio.close();
  if (gave_up) {
    log::warn(kLogTarget, "deepgram live stream gave up: {}", *gave_up);
    (void)app.emit("transcript_error", Json{{"meeting_id", meeting_id}, {"message", *gave_up}});
  }
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  // Addition overflows only when both operands have the same sign, so the sign of `b` alone tells
  // which limit was passed.
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b < 0 ? kMinI64 : kMaxI64;
}

std::int64_t advance_offset(std::int64_t offset_ms, std::uint64_t bytes_sent, std::uint32_t sample_rate,
                            std::uint16_t channels) {
  // Widened to 64 bits before multiplying, since rate times channels can exceed 32 bits.
  std::int64_t samples_per_second = static_cast<std::int64_t>(sample_rate) * channels;
  if (samples_per_second == 0) return offset_ms;
  // A count above the signed maximum would turn negative in the cast and move the timeline
  // backwards.
  std::int64_t bytes = bytes_sent > static_cast<std::uint64_t>(kMaxI64) ? kMaxI64 : static_cast<std::int64_t>(bytes_sent);
  // Multiplying before dividing keeps fractions of a second; a partial millisecond is dropped. At
  // 16000 Hz with 2 channels a second takes 64000 bytes, so 96000 bytes give 1500 ms.
  std::int64_t delivered_ms = saturating_mul(bytes, 1000) / (samples_per_second * 2);
  return saturating_add(offset_ms, delivered_ms);
}

std::chrono::milliseconds reconnect_backoff(std::uint32_t attempt) {
  // Guards the subtraction below, which would wrap around for an unsigned 0.
  if (attempt == 0) return kBackoffBase;
  // Attempts 1, 2 and 3 wait 250, 500 and 1000 ms. The cap of 20 keeps the shift within 64 bits
  // however large the attempt number.
  return kBackoffBase * (std::int64_t{1} << std::min<std::uint32_t>(attempt - 1, 20));
}

std::string build_keyterm_param(const std::vector<std::string>& keyterms) {
  std::string param;
  for (const auto& term : keyterms) {
    std::string_view trimmed = trim_unicode_whitespace(term);
    // A blank entry would otherwise add a parameter with no value.
    if (trimmed.empty()) continue;
    // Each term gets its own parameter with a leading '&', so the result can only follow a query
    // that has already begun. The terms " foo bar " and " " give "&keyterm=foo%20bar".
    param += "&keyterm=";
    param += percent_encode(trimmed);
  }
  return param;
}

std::string build_listen_target(const TranscriberConfig& config) {
  std::string target = fmt::format("/v1/listen?model=nova-3-general&encoding=linear16&sample_rate={}&channels={}",
                                   config.sample_rate, config.channels);
  // Two channels are transcribed separately, so results say who spoke (microphone or system).
  if (config.channels >= 2) target += "&multichannel=true";
  // Appended as it is, because the terms are already percent-encoded; encoding again would turn
  // each '%' into %25.
  target += build_keyterm_param(config.keyterms);
  target += "&interim_results=true&punctuate=true&smart_format=true&endpointing=800&utterances=true&no_logging=true";
  if (config.privacy_mode) target += "&mip_opt_out=true";
  return target;
}

std::string build_listen_url(const DeepgramEndpoint& endpoint, const TranscriberConfig& config) {
  // 443 is the default port of wss, so it is left out; another port must be written or the URL
  // would name a different endpoint.
  std::string authority = endpoint.port == 443 ? endpoint.host : fmt::format("{}:{}", endpoint.host, endpoint.port);
  return fmt::format("wss://{}{}", authority, build_listen_target(config));
}

Result<std::string> subprotocol_header_value(std::string_view access_key) {
  std::string value = "token, ";
  value += access_key;
  // Read as unsigned so that bytes from 128 up do not compare as negative. A key ending in a
  // newline is refused here, and the error text does not repeat the key, which keeps it out of
  // messages built from that error.
  for (unsigned char c : value) {
    // What may stand in an HTTP header value; anything else could split the request.
    bool allowed = c == '\t' || (c >= 32 && c <= 126) || c >= 128;
    if (!allowed) return Err{"failed to parse header value"};
  }
  return value;
}

}  // namespace velmor::transcriber::deepgram
