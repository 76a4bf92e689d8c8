/*
 * Runs a small loopback HTTP server through which a caller holding the token can stop the
 * recording. spawn makes the token, binds the port and starts serving in a task of its own, then
 * returns port and token for the start-up step to store. Each accepted request starts the stop
 * routine in a separate task and waits for its outcome or the time limit, whichever comes first.
 * The two tasks share a channel, so the stop can finish after the request has been answered.
 */
#include "src/endpoints/control_server.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>

#include "shell/http/server.hpp"
#include "shell/log.hpp"
#include "shell/panic.hpp"
#include "shell/secure_token.hpp"
#include "src/lib.hpp"

namespace velmor::control_server {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;

constexpr std::string_view kTarget = "velmor_lib::control_server";
constexpr std::string_view kTokenHeader = "x-velmor-token";

http::Response bad_token() { return http::Response::text(401, "bad token"); }

// What a header value may hold to be read as text at all: tabs and visible ASCII.
bool is_header_text(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

// The stop's outcome travels in an optional: the channel needs a default value.
using StopOutcome = std::optional<Result<audio::StopRecordingResult>>;
using OutcomeChannel = asio::experimental::concurrent_channel<void(error_code, StopOutcome)>;

// Runs the stop routine on the blocking pool and hands its outcome to whoever still
// waits. Nobody cancels it: a stop that outlives its caller's limit still completes.
rt::Task<void> run_stop(StopRoutine stop, std::shared_ptr<OutcomeChannel> channel) {
  StopOutcome outcome;
  std::exception_ptr fault;
  try {
    outcome = co_await rt::spawn_blocking(std::move(stop));
  } catch (...) {
    // An exception becomes an ordinary error outcome, so a request still waiting gets a 500 at
    // once instead of running into its limit.
    fault = std::current_exception();
  }
  if (fault) {
    report_panic(fault);
    outcome = Result<audio::StopRecordingResult>(
        Err{fmt::format("join error: task panicked with message \"{}\"", describe_panic(fault).message)});
  }
  // Does not wait for a receiver: this is the single send on a channel with room for one, and the
  // shared pointer keeps the channel alive after the request is gone.
  channel->try_send(error_code{}, std::move(outcome));
}

rt::Task<void> serve_and_log(http::Server server) {
  Status served = co_await server.serve();
  if (!served) log::error(kTarget, "control_server · serve loop ended: {}", served.error());
}

}  // namespace

std::string generate_token() { return secure::random_hex_token(); }

rt::Task<http::Response> handle_stop_recording(std::shared_ptr<const AppState> state, http::Headers headers) {
  auto presented = headers.find(kTokenHeader);
  // A missing, unreadable or wrong token gets the same 401. The presence test must stay first,
  // since the other two dereference the header.
  if (!presented || !is_header_text(*presented) || !secure::equal_in_constant_time(*presented, state->token)) {
    co_return bad_token();
  }

  using namespace asio::experimental::awaitable_operators;
  auto executor = co_await asio::this_coro::executor;
  auto channel = std::make_shared<OutcomeChannel>(executor, 1);
  // Spawned rather than awaited here, so that reaching the limit cancels the wait on the channel
  // and not the stop itself.
  rt::spawn(run_stop(state->stop, channel));
  asio::steady_timer limit(executor, state->stop_limit);
  // The operator ends with whichever side completes first and cancels the other; index 0 is the
  // outcome, index 1 the timer.
  auto first = co_await (channel->async_receive(asio::use_awaitable) || limit.async_wait(asio::use_awaitable));

  if (first.index() == 1) co_return http::Response::text(504, "stop_recording exceeded 8s — native side stuck");
  // The optional is filled here: run_stop sets it on its normal path and on its exception path
  // before sending.
  auto& stopped = *std::get<0>(first);
  if (!stopped) co_return http::Response::text(500, stopped.error());
  co_return http::Response::json(200, audio::to_json(stopped.value()).dump());
}

rt::Task<Result<ControlServerInfo>> spawn(StopRoutine stop, std::chrono::milliseconds stop_limit) {
  // Copied into the shared state below and moved into the result at the end, so requests are
  // checked against the token the caller receives.
  std::string token = generate_token();
  auto state = std::make_shared<const AppState>(AppState{std::move(stop), token, stop_limit});

  http::Router router;
  router
      .route("POST", "/stop_recording",
             [state](http::Request request) { return handle_stop_recording(state, std::move(request.headers)); })
      .allow_any_origin();

  auto listener = http::Listener::bind_loopback(0);
  if (!listener) co_return Err{fmt::format("control server bind failed: {}", listener.error())};
  // Port 0 left the choice to the system, so the real number is read back, and this has to happen
  // before the listener is moved into the server.
  auto port = listener.value().local_port();
  if (!port) co_return Err{fmt::format("control server local_addr failed: {}", port.error())};
  log::info(kTarget, "control_server · listening on 127.0.0.1:{}", port.value());

  rt::spawn(serve_and_log(http::Server(std::move(listener).value(), std::move(router))));
  co_return ControlServerInfo{port.value(), std::move(token)};
}

void store_spawn_result(InfoSlot& state, Result<ControlServerInfo> spawned) {
  if (!spawned) {
    log::error(kLibTarget, "control_server · spawn failed: {}", spawned.error());
    return;
  }
  auto guard = state.lock();
  if (guard.poisoned()) return;  // the information is dropped, as if the start had failed
  *guard = std::move(spawned).value();
}

void start_and_store(InfoSlot& state, StopRoutine stop) {
  store_spawn_result(state, rt::block_on(spawn(std::move(stop))));
}

}  // namespace velmor::control_server
