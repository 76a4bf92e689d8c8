/*
 * Runs a scripted speech service over TLS and WebSocket on the loopback address and records what
 * its clients do. The first connection plays the first script, the second the next, and so on. For
 * each upgraded connection one coroutine plays the steps while another records incoming messages,
 * all on a single server thread. Records are shared with the test thread under one mutex, and
 * changes to them wake wait_until. Network errors end a connection without a report, so a test
 * notices them as records that never arrive.
 */
#include "support/fake_stt_server.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/test_tls.hpp"

namespace velmor::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using WsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
// Makes each operation return its error as the first element of a tuple instead of throwing, so a
// client that disconnects is handled by an ordinary check.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
// A scripted wait gives up after this long (the test then fails on what it expected).
constexpr std::chrono::seconds kStepTimeout{30};

// Header names are stored in lower case, so a test finds them however the client spelled them. The
// unsigned char parameter matters, because tolower is undefined for negative values.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The first entry of a comma-separated header value, without surrounding blanks.
std::string first_token(std::string_view list) {
  // Without a comma, find returns npos and the whole value is kept. "token, abc" gives "token",
  // and an empty value stays empty.
  list = list.substr(0, list.find(','));
  while (!list.empty() && list.front() == ' ') list.remove_prefix(1);
  while (!list.empty() && list.back() == ' ') list.remove_suffix(1);
  return std::string(list);
}

}  // namespace

namespace stt {
// The builders share one number field whose meaning depends on the kind: an HTTP status here, a
// frame count, milliseconds or a close code below. The text is likewise a body, a message or a
// close reason.
SttStep refuse(unsigned status, std::string body) { return {SttStep::Kind::Refuse, std::move(body), status}; }
SttStep send_text(std::string message) { return {SttStep::Kind::SendText, std::move(message), 0}; }
SttStep stop_reading() { return {SttStep::Kind::StopReading, {}, 0}; }
SttStep wait_for_binary_frames(std::uint64_t count) { return {SttStep::Kind::WaitForBinaryFrames, {}, count}; }
SttStep wait_for_text(std::string message) { return {SttStep::Kind::WaitForText, std::move(message), 0}; }
SttStep pause(std::chrono::milliseconds duration) {
  return {SttStep::Kind::Pause, {}, static_cast<std::uint64_t>(duration.count())};
}
SttStep close(std::uint16_t code, std::string reason) { return {SttStep::Kind::Close, std::move(reason), code}; }
SttStep drop() { return {SttStep::Kind::Drop, {}, 0}; }
}  // namespace stt

// Takes no lock of its own. It is meant for a copy from connections() or for a caller that already
// holds the server's mutex.
std::size_t SttConnection::binary_count() const {
  return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const ReceivedFrame& frame) {
    return frame.kind == ReceivedFrame::Kind::Binary;
  }));
}

std::vector<ReceivedFrame> SttConnection::frames_of(ReceivedFrame::Kind kind) const {
  std::vector<ReceivedFrame> out;
  std::copy_if(frames.begin(), frames.end(), std::back_inserter(out),
               [&](const ReceivedFrame& frame) { return frame.kind == kind; });
  return out;
}

// Everything the server thread touches. The coroutines keep plain references to it, so it must
// outlive the thread and all pending work.
struct FakeSttServer::State {
  explicit State(std::vector<SttScript> scripts_in) : scripts(std::move(scripts_in)) {}

  ~State() {
    // Stopping makes run() return even with connections open, and the join then ensures that no
    // coroutine is still running when the members go.
    io.stop();
    if (thread.joinable()) thread.join();
  }

  // --- recorded state, shared with the test thread ---
  template <class F>
  void update(std::size_t index, F change) {
    // Connections are addressed by index because a new one may move the vector's elements, so a
    // reference must not be kept beyond the lock.
    std::lock_guard lock(mutex);
    change(connections[index]);
    changed.notify_all();
  }

  template <class F>
  auto read(std::size_t index, F look) const {
    std::lock_guard lock(mutex);
    return look(connections[index]);
  }

  // --- the server side, on its own thread ---
  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [error, socket] = co_await acceptor.async_accept(use_tuple);
      if (error) co_return;
      std::size_t index = 0;
      {
        std::lock_guard lock(mutex);
        index = connections.size();
        // The entry exists, and its index is used up, before the TLS handshake. A client that
        // rejects the certificate therefore still consumes a script.
        connections.emplace_back().accepted_at = Clock::now();
        changed.notify_all();
      }
      // Started on its own, so the next client is accepted while this one is still being served.
      asio::co_spawn(io, serve(std::move(socket), index), asio::detached);
    }
  }

  asio::awaitable<void> serve(tcp::socket socket, std::size_t index) {
    // Connections beyond the scripts get an empty one: they are upgraded, recorded and otherwise
    // met with silence.
    SttScript script = index < scripts.size() ? scripts[index] : SttScript{};
    WsStream ws(std::move(socket), tls);
    co_await handle(ws, script, index);
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    // Set however handle() returned, whether after a failed handshake, a refusal or a full script,
    // and only once the socket is closed.
    update(index, [](SttConnection& c) { c.ended = true; });
  }

  asio::awaitable<void> handle(WsStream& ws, const SttScript& script, std::size_t index) {
    auto [tls_error] = co_await ws.next_layer().async_handshake(ssl::stream_base::server, use_tuple);
    if (tls_error) co_return;

    beast::flat_buffer buffer;
    // The upgrade request is read as ordinary HTTP first, so that its path and headers can be
    // recorded and the script can still refuse it.
    http::request<http::string_body> request;
    auto [read_error, read_size] = co_await http::async_read(ws.next_layer(), buffer, request, use_tuple);
    (void)read_size;
    if (read_error) co_return;
    update(index, [&](SttConnection& c) {
      c.target = std::string(request.target());
      for (const auto& field : request) c.headers[lower(field.name_string())] = std::string(field.value());
    });

    std::size_t step = 0;
    if (!script.empty() && script.front().kind == SttStep::Kind::Refuse) {
      http::response<http::string_body> response{static_cast<http::status>(script.front().number), 11};
      response.set(http::field::content_type, "text/plain; charset=utf-8");
      response.keep_alive(false);
      response.body() = script.front().text;
      response.prepare_payload();
      co_await http::async_write(ws.next_layer(), response, use_tuple);
      // Ends the TLS session properly, so the client can tell a finished response from a
      // connection cut short.
      co_await ws.next_layer().async_shutdown(use_tuple);
      co_return;
    }

    // Like the real service: it picks the first offered subprotocol ("token").
    std::string offered(request[http::field::sec_websocket_protocol]);
    // The choice is copied into the lambda, which runs later while the upgrade response is being
    // built. With no offer the header is left out.
    ws.set_option(websocket::stream_base::decorator([selected = first_token(offered)](websocket::response_type& r) {
      if (!selected.empty()) r.set(http::field::sec_websocket_protocol, selected);
    }));
    auto [accept_error] = co_await ws.async_accept(request, use_tuple);
    if (accept_error) co_return;
    update(index, [](SttConnection& c) { c.upgraded = true; });

    // Both flags are shared with the reader without a lock, because the two coroutines run on the
    // same thread. They live in this frame, which is why handle() must not return before the
    // reader has ended.
    bool reading = true;
    bool stop_reading = false;
    // The handler runs however the reader ends, by exception as well, and clearing the flag
    // releases any wait in progress.
    asio::co_spawn(io, record_frames(ws, index, stop_reading), [&reading](std::exception_ptr) { reading = false; });

    for (; step < script.size(); ++step) {
      const SttStep& s = script[step];
      switch (s.kind) {
        case SttStep::Kind::Refuse: break;  // only meaningful first
        case SttStep::Kind::SendText: {
          ws.text(true);
          co_await ws.async_write(asio::buffer(s.text), use_tuple);
          // Stamped after the write completes, and with the wall clock, unlike the steady clock
          // used for received frames; the two cannot be subtracted.
          update(index, [](SttConnection& c) { c.sent_at.push_back(std::chrono::system_clock::now()); });
          break;
        }
        case SttStep::Kind::WaitForBinaryFrames:
          // Counts from the start of the connection, not from the previous step: waiting for 3 and
          // later for 5 needs two more frames, not five. The lock is taken anew for each look and
          // is never held across a suspension.
          co_await wait_for([&] { return read(index, [&](const SttConnection& c) { return c.binary_count() >= s.number; }); },
                            reading);
          break;
        case SttStep::Kind::WaitForText:
          co_await wait_for(
              [&] {
                // Looks through everything received so far, so a message that came during an
                // earlier step satisfies the wait at once.
                return read(index, [&](const SttConnection& c) {
                  return std::any_of(c.frames.begin(), c.frames.end(), [&](const ReceivedFrame& f) {
                    return f.kind == ReceivedFrame::Kind::Text && f.data == s.text;
                  });
                });
              },
              reading);
          break;
        case SttStep::Kind::Pause: {
          asio::steady_timer timer(io, std::chrono::milliseconds(s.number));
          co_await timer.async_wait(use_tuple);
          break;
        }
        case SttStep::Kind::Close:
          co_await ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(s.number), s.text), use_tuple);
          break;
        case SttStep::Kind::StopReading:
          // The reader looks at this only between messages, so a read already pending still
          // records one more. After that the unread data fills the buffers and the client's writes
          // begin to stall.
          stop_reading = true;
          break;
        case SttStep::Kind::Drop: {
          // FIN without a close frame or TLS close_notify; keep reading until the client goes.
          beast::error_code ignored;
          beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_send, ignored);
          break;
        }
      }
    }
    // Stay silent and keep reading until the client goes.
    co_await wait_for([] { return false; }, reading, Clock::duration::max());
  }

  // Polls `done` every few milliseconds while the connection is readable.
  template <class Done>
  asio::awaitable<void> wait_for(Done done, const bool& reading, Clock::duration limit = kStepTimeout) {
    // Adding the largest duration to the current time would overflow, so "no limit" is mapped
    // straight to the latest time point.
    auto until = limit == Clock::duration::max() ? Clock::time_point::max() : Clock::now() + limit;
    asio::steady_timer timer(io);
    // Leaves for three reasons without saying which: the reader has ended, the condition holds or
    // the time is up. The script goes on with its next step in each case.
    while (reading && !done() && Clock::now() < until) {
      timer.expires_after(std::chrono::milliseconds(2));
      co_await timer.async_wait(use_tuple);
    }
  }

  asio::awaitable<void> record_frames(WsStream& ws, std::size_t index, const bool& stop_reading) {
    for (;;) {
      if (stop_reading) {
        asio::steady_timer timer(io, std::chrono::hours(1));
        co_await timer.async_wait(use_tuple);  // ends with the server
        co_return;
      }
      beast::flat_buffer buffer;
      auto [error, size] = co_await ws.async_read(buffer, use_tuple);
      (void)size;
      auto now = Clock::now();
      // This error means the close handshake took place, so the peer's code and reason are kept as
      // a last frame. Other errors, such as a dropped connection, leave no frame, which lets a
      // test tell the two apart.
      if (error == websocket::error::closed) {
        auto reason = ws.reason();
        update(index, [&](SttConnection& c) {
          c.frames.push_back({ReceivedFrame::Kind::Close, std::string(reason.reason.data(), reason.reason.size()),
                              static_cast<std::uint16_t>(reason.code), now});
        });
        co_return;
      }
      if (error) co_return;
      // One read yields a whole message even if the client sent it in fragments, so an entry in
      // `frames` is a message.
      auto kind = ws.got_text() ? ReceivedFrame::Kind::Text : ReceivedFrame::Kind::Binary;
      update(index, [&](SttConnection& c) {
        c.frames.push_back({kind, beast::buffers_to_string(buffer.data()), 0, now});
      });
    }
  }

  std::vector<SttScript> scripts;
  ssl::context tls{ssl::context::tls_server};
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<SttConnection> connections;
  // Declared last so it goes first: pending connections end while the rest still exists.
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
};

FakeSttServer::FakeSttServer(std::vector<SttScript> scripts) : state_(std::make_shared<State>(std::move(scripts))) {
  // Key and certificate are made for this instance and are in place before the thread starts, so
  // the first client already finds a usable TLS setup.
  TestCertificates certificates = make_test_certificates({host()});
  ca_file_ = dir_.path() / "ca.pem";
  std::ofstream(ca_file_) << certificates.ca_certificate_pem;

  state_->tls.use_certificate_chain(asio::buffer(certificates.server_certificate_pem));
  state_->tls.use_private_key(asio::buffer(certificates.server_key_pem), ssl::context::pem);

  // Port 0 lets the system pick a free port, so servers in parallel test runs do not collide;
  // port() reads back the one chosen.
  tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(loopback.protocol());
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(loopback);
  // Listening begins before the constructor returns. A client may connect at once and waits in the
  // backlog until the accept loop runs.
  state_->acceptor.listen();
  asio::co_spawn(state_->io, state_->accept_loop(), asio::detached);
  // The thread gets a plain pointer on purpose. A shared one would keep the state alive from
  // within its own thread, and the destructor that stops it would not run.
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

FakeSttServer::~FakeSttServer() = default;

std::uint16_t FakeSttServer::port() const { return state_->acceptor.local_endpoint().port(); }

void FakeSttServer::trust_in_this_process() const { trust_only(ca_file_); }

// Returns a copy, so a test can inspect it at leisure while the server keeps recording.
std::vector<SttConnection> FakeSttServer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

std::size_t FakeSttServer::frames_received(std::size_t index) const {
  std::lock_guard lock(state_->mutex);
  // An index that has not connected yet counts as zero frames, so a test may ask before the client
  // arrives.
  return index < state_->connections.size() ? state_->connections[index].frames.size() : 0;
}

bool FakeSttServer::wait_until(const std::function<bool(const std::vector<SttConnection>&)>& done,
                               std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  // `done` runs with the mutex held, so it must look only at its argument: calling connections()
  // or frames_received() from it would deadlock. It is tested once more when the time runs out,
  // and that result is returned.
  return state_->changed.wait_for(lock, timeout, [&] { return done(state_->connections); });
}

}  // namespace velmor::testing
