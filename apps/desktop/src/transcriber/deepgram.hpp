#pragma once
// Live transcription with the Deepgram streaming service: the engine and its stream task
// (reconnects within a fixed budget), one streaming session over a TLS WebSocket, and the
// reading of the service's result messages into transcript events.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
#include "src/recording/frame_queue.hpp"
#include "src/transcriber/transcriber.hpp"

namespace velmor::transcriber::deepgram {

inline constexpr std::string_view kLogTarget = "velmor_lib::transcriber::deepgram";
// Reconnections allowed per recording, however far apart the failures are.
inline constexpr std::uint32_t kMaxReconnects = 3;
inline constexpr std::chrono::milliseconds kBackoffBase{250};
inline constexpr std::chrono::seconds kKeepAlivePeriod{5};
// How long a stopped recording waits for the service's last results.
inline constexpr std::chrono::seconds kDrainTimeout{3};

// The time limit of each step of a connection (resolving, connecting, the TLS and the
// WebSocket handshakes) and of each write; its expiry counts as a dropped connection.
inline constexpr std::chrono::seconds kStepTimeout{10};

// Where the streaming service listens. The program uses the build setting; tests point
// the real client at a local fake service.
struct DeepgramEndpoint {
  std::string host;
  std::uint16_t port = 443;
  std::chrono::milliseconds step_timeout = kStepTimeout;

  // "host" or "host:port" (443 when no port is given).
  static DeepgramEndpoint parse(std::string_view host_and_port);
  // The build setting, unless the environment's VELMOR_STT_HOST names another service
  // (tests point the real program at a local fake service this way).
  static DeepgramEndpoint from_build_settings();
};

class DeepgramTranscriber final : public Transcriber {
 public:
  explicit DeepgramTranscriber(DeepgramEndpoint endpoint = DeepgramEndpoint::from_build_settings())
      : endpoint_(std::move(endpoint)) {}

  std::string_view name() const override { return "deepgram"; }
  // Fails (and closes `audio`) without an access key; otherwise starts the detached
  // stream task and returns at once.
  Status spawn(shell::AppHandle app, std::string meeting_id, TranscriberConfig config,
               audio::FrameReceiver audio) override;

 private:
  DeepgramEndpoint endpoint_;
};

// --- the stream task ----------------------------------------------------------------------

// Runs one streaming session after another until one ends cleanly or the reconnect
// budget is spent ("transcript_reconnecting" per retry, "transcript_error" at the end),
// then closes `audio`.
rt::Task<void> run_with_reconnect(DeepgramEndpoint endpoint, shell::AppHandle app, std::string meeting_id,
                                  std::string access_key, TranscriberConfig config, audio::FrameReceiver audio);

// The timeline offset after a session that delivered `bytes_sent` bytes of 16-bit PCM:
// offset + bytes × 1000 ÷ (rate × channels × 2), saturating; unchanged for rate × channels 0.
std::int64_t advance_offset(std::int64_t offset_ms, std::uint64_t bytes_sent, std::uint32_t sample_rate,
                            std::uint16_t channels);

// The wait before reconnection `attempt` (1-based): 250 ms, doubled per attempt.
std::chrono::milliseconds reconnect_backoff(std::uint32_t attempt);

std::int64_t saturating_add(std::int64_t a, std::int64_t b);

// --- one streaming session ----------------------------------------------------------------

// The key-term part of the query: "&keyterm=<term>" per non-blank trimmed term, the term
// percent-encoded (unreserved characters kept, every other UTF-8 byte as %XX).
std::string build_keyterm_param(const std::vector<std::string>& keyterms);

// "/v1/listen?model=…": the request target of a session with this configuration.
std::string build_listen_target(const TranscriberConfig& config);

// "wss://host[:port]/v1/listen?…": what the session connects to (logged; never holds the key).
std::string build_listen_url(const DeepgramEndpoint& endpoint, const TranscriberConfig& config);

// The "Sec-WebSocket-Protocol" value that carries the access key: "token, " + key. An
// error when a byte could not stand in a header value (control characters, DEL).
Result<std::string> subprotocol_header_value(std::string_view access_key);

struct SessionEnd {
  std::uint64_t bytes_sent = 0;  // audio bytes whose send completed
  Status outcome = ok_status();  // success: the queue ended and the closing sequence ran
};

// One WebSocket connection from its opening to its end. Streams every block of `audio`
// as one binary message and delivers the service's messages as events (timestamps moved
// by `offset_ms`); when the queue ends, asks the service to finish, drains for at most
// `kDrainTimeout` and closes. Never retries and never closes `audio`, which the caller
// keeps alive until the task completes.
rt::Task<SessionEnd> connect_and_run(DeepgramEndpoint endpoint, shell::AppHandle app, TranscriberConfig config,
                                     audio::FrameReceiver& audio, std::string meeting_id, std::string access_key,
                                     std::int64_t offset_ms);

// --- the service's messages ---------------------------------------------------------------

// The end-of-stream report of a session: the payload of "transcript_metadata".
struct DeepgramMetadata {
  std::string meeting_id;
  std::string request_id;
  double duration_seconds = 0;
  std::uint32_t channels = 1;

  bool operator==(const DeepgramMetadata&) const = default;
};

Json to_json(const DeepgramMetadata& metadata);

// What one text message of the service means to us: nothing, a transcript or metadata.
using DeepgramMessage = std::variant<std::monostate, TranscriptEvent, DeepgramMetadata>;

DeepgramMessage parse_deepgram_message(std::string_view meeting_id, std::string_view text);
std::optional<TranscriptEvent> parse_results(std::string_view meeting_id, const Json& message);
std::optional<DeepgramMetadata> parse_metadata(std::string_view meeting_id, const Json& message);

// Seconds as whole milliseconds: truncated toward zero, saturating, 0 for NaN.
std::int64_t seconds_to_ms(double seconds);

// Where a message arrived: while streaming, or while draining after a stop (only the
// metadata log line tells them apart).
enum class DeliveryPhase { Streaming, Drain };

// Parses one text message and emits its event, timestamps moved by `offset_ms`.
void deliver_message(const shell::AppHandle& app, std::string_view meeting_id, std::string_view text,
                     std::int64_t offset_ms, DeliveryPhase phase);

}  // namespace velmor::transcriber::deepgram
