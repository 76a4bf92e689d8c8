// One streaming session with the speech-to-text service over a TLS WebSocket: opening
// (URL, key as subprotocol, the system's trust store), the streaming loop (audio, the
// service's messages and the keep-alive tick, served without priority), and the closing
// sequence after the recording stopped. The only Beast translation unit of the client.
#include <algorithm>
#include <bit>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <fmt/format.h>
#include <openssl/ssl.h>
#include <random>

#include "shell/log.hpp"
#include "src/transcriber/deepgram.hpp"
#include "src/transcriber/unicode_text.hpp"

namespace velmor::transcriber::deepgram {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Strand = asio::strand<asio::any_io_executor>;
using WsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
using Signal = asio::experimental::channel<void(boost::system::error_code)>;
using namespace asio::experimental::awaitable_operators;

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kKeepAlive = R"({"type":"KeepAlive"})";
constexpr std::string_view kCloseStream = R"({"type":"CloseStream"})";
// Bounds the wait for the service's answer to our close frame; the drain before it has
// already collected every result we still want.
constexpr std::chrono::seconds kCloseHandshakeTimeout{1};
constexpr std::string_view kTimedOut = "timed out";
// Larger than a block of 50 ms of 48 kHz stereo (9,600 bytes), with room for a backlog.
constexpr std::size_t kWriteBufferBytes = 64 * 1024;

// A string as a reader of logs and error texts should see it: quoted, with escapes.
std::string quote_for_log(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The registered reason phrase of an HTTP status, or empty when it has none.
std::string_view standard_reason(unsigned code) {
  struct Phrase {
    unsigned code;
    std::string_view reason;
  };
  static constexpr Phrase kPhrases[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"}, {200, "OK"},
      {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"}, {204, "No Content"},
      {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"}, {208, "Already Reported"},
      {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
      {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
      {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
      {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
      {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"}, {508, "Loop Detected"}, {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& phrase : kPhrases) {
    if (phrase.code == code) return phrase.reason;
  }
  return {};
}

std::string status_text(unsigned code) {
  std::string_view reason = standard_reason(code);
  return fmt::format("{} {}", code, reason.empty() ? "<unknown status code>" : reason);
}

std::string describe_body(const std::string& body) {
  if (body.empty()) return "<no body>";
  return std::string(trim_unicode_whitespace(decode_utf8_lossy(body)));
}

std::string describe_close(const websocket::close_reason& reason) {
  if (reason.code == websocket::close_code::none) return "none";
  return fmt::format("code={} reason={}", static_cast<unsigned>(reason.code),
                     quote_for_log(std::string_view(reason.reason.data(), reason.reason.size())));
}

bool is_valid_host(std::string_view host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

ssl::context make_tls_context() {
  ssl::context context(ssl::context::tls_client);
  // The system's trust store (SSL_CERT_FILE / SSL_CERT_DIR override where it is).
  boost::system::error_code ignored;
  context.set_default_verify_paths(ignored);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  return context;
}

// A time limit on one step of the connection. When it expires before the step is done,
// `on_expiry` runs (on the strand), which closes the connection and so ends the step
// with an error; `expired()` then tells the step why.
class StepDeadline {
 public:
  StepDeadline(Strand strand, std::chrono::milliseconds limit, std::function<void()> on_expiry)
      : timer_(strand, limit), state_(std::make_shared<State>()) {
    timer_.async_wait([state = state_, on_expiry = std::move(on_expiry)](boost::system::error_code error) {
      if (error || !state->armed) return;
      state->expired = true;
      on_expiry();
    });
  }
  ~StepDeadline() {
    state_->armed = false;  // an expiry already queued must not reach a finished step
    timer_.cancel();
  }
  StepDeadline(const StepDeadline&) = delete;
  StepDeadline& operator=(const StepDeadline&) = delete;

  bool expired() const { return state_->expired; }

 private:
  struct State {
    bool armed = true;
    bool expired = false;
  };
  asio::steady_timer timer_;
  std::shared_ptr<State> state_;
};

using ResolveSignal = asio::experimental::channel<void(boost::system::error_code, tcp::resolver::results_type)>;

// One item the reader hands the streaming loop.
struct Incoming {
  enum class Kind { Text, Closed, Ended, Failed };
  Kind kind;
  std::string text;  // the message, the close frame's rendering, or the error's description
};

class StreamingSession {
 public:
  StreamingSession(Strand strand, DeepgramEndpoint endpoint, shell::AppHandle app, TranscriberConfig config,
                   audio::FrameReceiver& audio, std::string meeting_id, std::string access_key,
                   std::int64_t offset_ms)
      : strand_(strand),
        endpoint_(std::move(endpoint)),
        app_(std::move(app)),
        config_(std::move(config)),
        audio_(audio),
        meeting_id_(std::move(meeting_id)),
        access_key_(std::move(access_key)),
        offset_ms_(offset_ms),
        ws_(strand, tls_),
        inbox_signal_(strand, 1),
        tick_timer_(strand),
        rng_(std::random_device{}()) {}

  rt::Task<SessionEnd> run() {
    Status outcome = ok_status();
    std::exception_ptr fault;
    try {
      outcome = co_await open();
      if (outcome.ok()) {
        start_reader();
        outcome = co_await stream();
        if (outcome.ok()) co_await close_after_drain();
      }
    } catch (...) {
      fault = std::current_exception();
    }
    // The reader refers to this session: it must be finished before the session goes.
    co_await drop_connection();
    if (fault) std::rethrow_exception(fault);
    co_return SessionEnd{bytes_sent_, std::move(outcome)};
  }

 private:
  rt::Task<Status> open() {
    log::info(kLogTarget, "deepgram WS connect · privacy_mode={} url={}", config_.privacy_mode,
              build_listen_url(endpoint_, config_));
    if (!is_valid_host(endpoint_.host)) {
      co_return Err{fmt::format("ws request build: invalid host name {}", quote_for_log(endpoint_.host))};
    }
    // Checked before anything goes out: a key with a line break must not split the request.
    auto subprotocol = subprotocol_header_value(access_key_);
    if (!subprotocol) co_return Err{"subprotocol header: " + subprotocol.error()};

    auto resolved = co_await resolve();
    if (!resolved) co_return Err{resolved.error()};
    {
      StepDeadline deadline = step_deadline();
      auto [tcp_error, connected_to] =
          co_await beast::get_lowest_layer(ws_).async_connect(resolved.value(), use_tuple);
      if (tcp_error) co_return connect_failure(tcp_error, deadline);
      (void)connected_to;
    }
    // Each block should leave at once rather than wait to be coalesced with the next.
    boost::system::error_code no_delay_unavailable;  // only a little slower without it
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), no_delay_unavailable);

    auto& tls = ws_.next_layer();
    boost::system::error_code not_an_address;
    asio::ip::make_address(endpoint_.host, not_an_address);
    if (not_an_address) SSL_set_tlsext_host_name(tls.native_handle(), endpoint_.host.c_str());
    tls.set_verify_mode(ssl::verify_peer);
    tls.set_verify_callback(ssl::host_name_verification(endpoint_.host));
    {
      StepDeadline deadline = step_deadline();
      auto [tls_error] = co_await tls.async_handshake(ssl::stream_base::client, use_tuple);
      if (tls_error) co_return connect_failure(tls_error, deadline);
    }

    // Each audio block leaves as one frame in one write: a client masks its frames in
    // the write buffer, so a buffer smaller than a block would split it into several.
    ws_.auto_fragment(false);
    ws_.write_buffer_bytes(kWriteBufferBytes);
    ws_.set_option(websocket::stream_base::decorator([value = subprotocol.value()](websocket::request_type& request) {
      request.set(http::field::sec_websocket_protocol, value);
    }));
    std::string host_header =
        endpoint_.port == 443 ? endpoint_.host : fmt::format("{}:{}", endpoint_.host, endpoint_.port);
    websocket::response_type response;
    StepDeadline upgrade_deadline = step_deadline();
    auto [upgrade_error] = co_await ws_.async_handshake(response, host_header, build_listen_target(config_), use_tuple);
    if (upgrade_error && upgrade_deadline.expired()) co_return connect_failure(upgrade_error, upgrade_deadline);
    if (upgrade_error == websocket::error::upgrade_declined) {
      co_return Err{fmt::format("ws connect: HTTP {} — Deepgram said: {}", status_text(response.result_int()),
                                describe_body(response.body()))};
    }
    if (upgrade_error) co_return connect_failure(upgrade_error, upgrade_deadline);

    auto selected = response.find(http::field::sec_websocket_protocol);
    log::info(kLogTarget, "deepgram WS open · status={} subproto={} keyterm_count={} channels={} sample_rate={}",
              status_text(response.result_int()),
              selected == response.end() ? std::string("none")
                                         : quote_for_log(std::string_view(selected->value().data(), selected->value().size())),
              config_.keyterms.size(), config_.channels, config_.sample_rate);
    (void)app_.emit("transcript_connected", Json{{"meeting_id", meeting_id_}});

    // No time limit on reading while open (the service may stay quiet); writes carry
    // their own, and the closing handshake is bounded here.
    ws_.set_option(websocket::stream_base::timeout{kCloseHandshakeTimeout, websocket::stream_base::none(), false});
    co_return ok_status();
  }

  static Status connect_failure(const boost::system::error_code& error, const StepDeadline& deadline) {
    return Err{"ws connect: " + (deadline.expired() ? std::string(kTimedOut) : error.message())};
  }

  StepDeadline step_deadline() {
    return StepDeadline(strand_, endpoint_.step_timeout, [this] { beast::get_lowest_layer(ws_).close(); });
  }

  // The host's addresses. The lookup itself cannot be interrupted, so a lookup that
  // outlives its time limit is left to finish on its own.
  rt::Task<Result<tcp::resolver::results_type>> resolve() {
    auto resolver = std::make_shared<tcp::resolver>(strand_);
    auto resolved = std::make_shared<ResolveSignal>(strand_, 1);
    resolver->async_resolve(endpoint_.host, std::to_string(endpoint_.port),
                            [resolver, resolved](boost::system::error_code error, tcp::resolver::results_type results) {
                              resolved->try_send(error, std::move(results));
                            });
    asio::steady_timer limit(strand_, endpoint_.step_timeout);
    auto outcome = co_await (resolved->async_receive(use_tuple) || limit.async_wait(use_tuple));
    if (outcome.index() == 1) {
      resolver->cancel();
      co_return Err{"ws connect: " + std::string(kTimedOut)};
    }
    auto [error, results] = std::get<0>(std::move(outcome));
    if (error) co_return Err{"ws connect: " + error.message()};
    co_return std::move(results);
  }

  // Success: the queue ended (the recording stopped). Error: the session is over.
  rt::Task<Status> stream() {
    std::uniform_int_distribution<int> pick_first(0, 2);
    Clock::time_point next_tick = Clock::now();  // the first tick is due at once
    bool audio_sent = false;
    for (;;) {
      // Whichever source is checked first is chosen at random, so none can starve another.
      int first = pick_first(rng_);
      bool handled = false;
      for (int i = 0; i < 3 && !handled; ++i) {
        switch ((first + i) % 3) {
          case 0: {
            bool ended = audio_.senders_gone();  // read before try_recv: nothing can follow it then
            auto block = audio_.try_recv();
            if (block) {
              handled = true;
              // An empty binary message would tell the service the audio is over.
              if (block->empty()) break;
              auto sent = co_await send_audio(*block);
              if (sent) co_return co_await send_failure("ws send: ", sent);
              audio_sent = true;
            } else if (ended) {
              co_return ok_status();
            }
            break;
          }
          case 1: {
            if (inbox_.empty()) break;
            handled = true;
            Incoming item = std::move(inbox_.front());
            inbox_.pop_front();
            if (item.kind != Incoming::Kind::Text) co_return connection_end(item);
            deliver_message(app_, meeting_id_, item.text, offset_ms_, DeliveryPhase::Streaming);
            break;
          }
          case 2: {
            if (Clock::now() < next_tick) break;
            handled = true;
            next_tick += kKeepAlivePeriod;  // missed ticks follow one after another
            if (audio_sent) {
              audio_sent = false;
            } else if (auto sent = co_await send_text(kKeepAlive)) {
              co_return co_await send_failure("ws keepalive: ", sent);
            }
            break;
          }
        }
      }
      if (!handled) {
        tick_timer_.expires_at(next_tick);
        co_await (audio_.wait_ready() || inbox_signal_.async_receive(asio::use_awaitable) ||
                  tick_timer_.async_wait(asio::use_awaitable));
      }
    }
  }

  static Status connection_end(const Incoming& item) {
    switch (item.kind) {
      case Incoming::Kind::Closed: return Err{"ws closed by server: " + item.text};
      case Incoming::Kind::Ended: return Err{"ws stream ended"};
      case Incoming::Kind::Failed: return Err{"ws recv: " + item.text};
      case Incoming::Kind::Text: break;
    }
    return ok_status();
  }

  // Once the reading side has seen the connection end, the stream fails every write as
  // "aborted". When that is why a send failed, the reader's account is the true cause,
  // and the messages that arrived before the end are still delivered.
  rt::Task<Status> send_failure(std::string_view what, boost::system::error_code error) {
    // A write that ran out of time closed the connection itself: that is the cause.
    if (error == asio::error::timed_out) co_return Err{std::string(what) + std::string(kTimedOut)};
    co_await asio::post(strand_, asio::use_awaitable);  // lets a reader completion already queued run first
    bool connection_ended = std::any_of(inbox_.begin(), inbox_.end(),
                                        [](const Incoming& item) { return item.kind != Incoming::Kind::Text; });
    while (connection_ended && !inbox_.empty()) {
      Incoming item = std::move(inbox_.front());
      inbox_.pop_front();
      if (item.kind != Incoming::Kind::Text) co_return connection_end(item);
      deliver_message(app_, meeting_id_, item.text, offset_ms_, DeliveryPhase::Streaming);
    }
    co_return Err{std::string(what) + error.message()};
  }

  rt::Task<boost::system::error_code> send_audio(const audio::PcmBlock& block) {
    std::size_t length = block.size() * sizeof(std::int16_t);
    ws_.binary(true);
    boost::system::error_code error;
    if constexpr (std::endian::native == std::endian::little) {
      error = co_await write(asio::buffer(block.data(), length));
    } else {
      std::vector<unsigned char> bytes;
      bytes.reserve(length);
      for (std::int16_t sample : block) {
        auto value = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes.push_back(static_cast<unsigned char>(value >> 8));
      }
      error = co_await write(asio::buffer(bytes));
    }
    if (!error) {
      bytes_sent_ = bytes_sent_ > UINT64_MAX - length ? UINT64_MAX : bytes_sent_ + length;
    }
    co_return error;
  }

  rt::Task<boost::system::error_code> send_text(std::string_view text) {
    ws_.text(true);
    co_return co_await write(asio::buffer(text.data(), text.size()));
  }

  // One message, within the step time limit: a service that stops reading (or a network
  // gone without a reset) fills the buffers and would otherwise hold the write forever.
  // The expiry answers `timed_out`.
  rt::Task<boost::system::error_code> write(asio::const_buffer message) {
    StepDeadline deadline = step_deadline();
    auto [error, written] = co_await ws_.async_write(message, use_tuple);
    (void)written;
    if (error && deadline.expired()) co_return asio::error::timed_out;
    co_return error;
  }

  // Reads the service's messages into the inbox until the connection ends; the streaming
  // loop and the drain take them from there in order.
  void start_reader() {
    reader_running_ = true;
    asio::co_spawn(strand_, read_messages(), [this](std::exception_ptr fault) {
      reader_running_ = false;
      inbox_signal_.try_send(boost::system::error_code{});
      if (fault) report_panic(fault);
    });
  }

  rt::Task<void> read_messages() {
    for (;;) {
      beast::flat_buffer buffer;
      auto [error, size] = co_await ws_.async_read(buffer, use_tuple);
      (void)size;
      if (error) {
        inbox_.push_back(describe_read_end(error));
        inbox_signal_.try_send(boost::system::error_code{});
        co_return;
      }
      // Binary messages mean nothing here; pings are answered by the stream itself.
      if (!ws_.got_text()) continue;
      inbox_.push_back({Incoming::Kind::Text, beast::buffers_to_string(buffer.data())});
      inbox_signal_.try_send(boost::system::error_code{});
    }
  }

  Incoming describe_read_end(const boost::system::error_code& error) {
    if (error == websocket::error::closed) return {Incoming::Kind::Closed, describe_close(ws_.reason())};
    // A connection that ends without a close frame (with or without TLS's own goodbye).
    if (error == asio::error::eof || error == ssl::error::stream_truncated) return {Incoming::Kind::Ended, {}};
    return {Incoming::Kind::Failed, error.message()};
  }

  rt::Task<void> close_after_drain() {
    log::info(kLogTarget, "deepgram · sending CloseStream, draining for final messages");
    (void)co_await send_text(kCloseStream);  // a failure only shortens the drain

    asio::steady_timer drain_timer(strand_);
    const Clock::time_point deadline = Clock::now() + kDrainTimeout;
    for (bool draining = true; draining;) {
      if (Clock::now() >= deadline) {
        log::warn(kLogTarget, "deepgram drain · timed out waiting for Close/Metadata");
        break;
      }
      if (!inbox_.empty()) {
        Incoming item = std::move(inbox_.front());
        inbox_.pop_front();
        switch (item.kind) {
          case Incoming::Kind::Text:
            deliver_message(app_, meeting_id_, item.text, offset_ms_, DeliveryPhase::Drain);
            break;
          case Incoming::Kind::Closed:
            log::info(kLogTarget, "deepgram drain · clean close");
            draining = false;
            break;
          case Incoming::Kind::Ended:
            log::info(kLogTarget, "deepgram drain · stream ended");
            draining = false;
            break;
          case Incoming::Kind::Failed:
            log::warn(kLogTarget, "deepgram drain · recv error: {}", item.text);
            draining = false;
            break;
        }
        continue;
      }
      drain_timer.expires_at(deadline);
      auto woke = co_await (inbox_signal_.async_receive(asio::use_awaitable) ||
                            drain_timer.async_wait(asio::use_awaitable));
      if (woke.index() == 1 && inbox_.empty()) {
        log::warn(kLogTarget, "deepgram drain · timeout");
        break;
      }
    }

    // Our close frame, flushed; the service may already have closed, which is fine.
    if (ws_.is_open()) {
      auto [ignored] = co_await ws_.async_close(websocket::close_code::normal, use_tuple);
      (void)ignored;
    }
  }

  // Ends the connection without a close frame (if still up) and waits for the reader.
  rt::Task<void> drop_connection() {
    beast::get_lowest_layer(ws_).close();
    while (reader_running_) co_await inbox_signal_.async_receive(use_tuple);
  }

  Strand strand_;
  const DeepgramEndpoint endpoint_;
  shell::AppHandle app_;
  const TranscriberConfig config_;
  audio::FrameReceiver& audio_;
  const std::string meeting_id_;
  const std::string access_key_;
  const std::int64_t offset_ms_;

  ssl::context tls_ = make_tls_context();
  WsStream ws_;
  std::deque<Incoming> inbox_;
  bool reader_running_ = false;
  Signal inbox_signal_;  // wake-ups only (capacity 1); the items live in `inbox_`
  asio::steady_timer tick_timer_;
  std::minstd_rand rng_;
  std::uint64_t bytes_sent_ = 0;
};

rt::Task<SessionEnd> run_session(Strand strand, DeepgramEndpoint endpoint, shell::AppHandle app,
                                 TranscriberConfig config, audio::FrameReceiver& audio, std::string meeting_id,
                                 std::string access_key, std::int64_t offset_ms) {
  StreamingSession session(strand, std::move(endpoint), std::move(app), std::move(config), audio,
                           std::move(meeting_id), std::move(access_key), offset_ms);
  co_return co_await session.run();
}

}  // namespace

rt::Task<SessionEnd> connect_and_run(DeepgramEndpoint endpoint, shell::AppHandle app, TranscriberConfig config,
                                     audio::FrameReceiver& audio, std::string meeting_id, std::string access_key,
                                     std::int64_t offset_ms) {
  // The connection's operations, its reader and this loop all run on one strand.
  Strand strand = asio::make_strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand,
                                    run_session(strand, std::move(endpoint), std::move(app), std::move(config), audio,
                                                std::move(meeting_id), std::move(access_key), offset_ms),
                                    asio::use_awaitable);
}

}  // namespace velmor::transcriber::deepgram
