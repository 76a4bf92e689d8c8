/*
 * Receives the browser redirect that ends an OAuth sign-in, on a short-lived loopback server.
 * start_oauth_flow binds a port, starts the server in the background and returns the redirect
 * address and state token for the sign-in request. A callback with the matching state is emitted
 * to the application as an event and answered with a small result page. The callback handler and a
 * watcher task share a signal channel: a callback fires it, the server's end closes it, and the
 * watcher shuts the server down on the signal or at the time limit.
 */
#include "src/endpoints/oauth_loopback.hpp"

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "shell/http/query.hpp"
#include "shell/log.hpp"
#include "shell/secure_token.hpp"

namespace velmor::oauth_loopback {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;

constexpr std::string_view kTarget = "velmor_lib::oauth_loopback";
// Delivers the error code as a value instead of an exception, which lets the watcher below read a
// closed channel as a normal result.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Providers whose registered redirect URIs name fixed ports, tried in this order.
struct FixedPorts {
  std::string_view provider;
  std::array<std::uint16_t, 3> ports;
};
// Each row needs all three ports: a shorter list would be padded with 0, and binding port 0 takes
// whatever port the system picks instead of a registered one.
constexpr FixedPorts kFixedPorts[] = {
    {"quickbooks", {53682, 53683, 53684}},
    {"slack", {53685, 53686, 53687}},
    {"docusign", {53693, 53694, 53695}},
    {"hubspot", {53696, 53697, 53698}},
};

// --- result pages: fixed texts only, nothing from the request ---------------------------

struct Page {
  unsigned status;
  std::string_view title;
  std::string_view colour;
  std::string_view message;
};

constexpr std::string_view kReturnMessage = "You can close this tab and return to Velmor.";
constexpr Page kSignedIn{200, "Signed in", "#3DD07A", kReturnMessage};
constexpr Page kCancelled{200, "Sign-in cancelled", "#A8A8A8", kReturnMessage};
constexpr Page kStateMismatch{400, "Sign-in failed", "#A8A8A8",
                              "The state token didn't match. This window may have been opened by a different "
                              "sign-in attempt — please try again."};

// Doubled braces are literal braces in the format string. The colour is used twice, the second
// time with 99 appended as its alpha digits: "#3DD07A" gives "#3DD07A99" for the glow. Values go
// in unescaped, so a Page must not carry text from outside.
http::Response result_page(const Page& page) {
  return http::Response::html(page.status, fmt::format(R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{0} · Velmor</title>
<style>
  :root {{ color-scheme: dark; }}
  * {{ box-sizing: border-box; margin: 0; padding: 0; }}
  body {{ background: #0B0F0D; color: #F4EFE3; font: 16px/1.5 -apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif; min-height: 100vh; display: flex; align-items: center; justify-content: center; padding: 2rem; }}
  .card {{ background: #121815; border: 1px solid #1F2925; border-radius: 16px; padding: 2.5rem 3rem; max-width: 420px; text-align: center; box-shadow: 0 16px 40px rgba(0,0,0,0.4); }}
  .dot {{ width: 12px; height: 12px; border-radius: 50%; background: {1}; margin: 0 auto 1rem; box-shadow: 0 0 16px {1}99; }}
  h1 {{ font-size: 1.25rem; font-weight: 600; margin-bottom: 0.5rem; }}
  p {{ color: #8FB39B; font-size: 0.95rem; }}
  .brand {{ margin-top: 2rem; font-size: 0.75rem; letter-spacing: 0.2em; color: #5A6B62; text-transform: uppercase; }}
</style>
</head>
<body>
  <div class="card">
    <div class="dot"></div>
    <h1>{0}</h1>
    <p>{2}</p>
    <div class="brand">Velmor</div>
  </div>
</body>
</html>
)",
                                                       page.title, page.colour, page.message));
}

// --- the receiver's lifetime --------------------------------------------------------------

// Fired once by the first callback; closed when the server ends on its own.
using ShutdownSignal = asio::experimental::concurrent_channel<void(error_code)>;

// A duration as the log writes it: "300s", "250ms", "1.5s".
std::string describe_duration(std::chrono::milliseconds limit) {
  auto ms = limit.count();
  // Whole seconds are tested first, so zero is written "0s" and 2000 "2s"; 1500 fails both tests
  // and is divided to "1.5s".
  if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
  if (ms < 1000) return fmt::format("{}ms", ms);
  return fmt::format("{}s", static_cast<double>(ms) / 1000.0);
}

// Shuts the server down at the first callback or when the wait limit has passed.
rt::Task<void> shut_down_on_signal(http::Server server, std::shared_ptr<ShutdownSignal> signal,
                                   std::chrono::milliseconds limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer deadline(co_await asio::this_coro::executor, limit);
  // Thanks to kTuple a closed channel counts as a completed receive and ends the wait at once.
  // Thrown as an exception, it would not satisfy the operator, and the wait would go on until the
  // deadline.
  auto first = co_await (signal->async_receive(kTuple) ||
                         deadline.async_wait(asio::use_awaitable));
  if (first.index() == 0) {
    auto [closed] = std::get<0>(first);
    if (closed) co_return;  // the server has already ended on its own
    log::info(kTarget, "oauth_loopback · callback received, shutting down");
  } else {
    log::warn(kTarget, "oauth_loopback · timed out after {} waiting for callback", describe_duration(limit));
  }
  // Reached after a callback and after a timeout alike. It acts on a copy of the server that
  // serve_receiver runs, so it relies on copies of http::Server referring to the same server.
  server.shutdown();
}

rt::Task<void> serve_receiver(http::Server server, std::shared_ptr<ShutdownSignal> signal,
                              std::chrono::milliseconds limit) {
  // Must start before the next line, which resumes only when serving has ended; started later,
  // nothing would be there to end it.
  rt::spawn(shut_down_on_signal(server, signal, limit));
  Status served = co_await server.serve();
  if (!served) log::error(kTarget, "oauth_loopback · serve loop ended: {}", served.error());
  // Releases the watcher if the server stopped by itself, so it does not sleep until the deadline.
  // After a requested shutdown the watcher is already past its wait.
  signal->close();
}

rt::Task<http::Response> answer_callback(std::shared_ptr<LoopbackState> state, std::string raw_query) {
  auto query = read_callback_query(raw_query);
  // A query that cannot be read is turned away before handle_callback, so it does not fire the
  // shutdown and the receiver keeps waiting.
  if (!query) co_return http::query_rejection(query.error());
  co_return handle_callback(*state, query.value());
}

Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

Json to_json(const OAuthFlowInfo& info) {
  return Json{{"provider", info.provider}, {"redirect_uri", info.redirect_uri}, {"state", info.state}};
}

Json to_json(const OAuthCallbackEvent& event) {
  return Json{{"provider", event.provider},
              {"state", event.state},
              {"code", optional_json(event.code)},
              {"error", optional_json(event.error)},
              {"realm_id", optional_json(event.realm_id)}};
}

Result<CallbackQuery> read_callback_query(std::string_view raw_query) {
  auto params = http::QueryParams::parse(raw_query);
  CallbackQuery query;
  struct Field {
    std::string_view name;
    std::optional<std::string> CallbackQuery::*member;
  };
  // Pairs each query name with the member it fills; the names are the providers' spelling, as in
  // "realmId" for realm_id. Parameters not listed here are ignored.
  const Field fields[] = {{"state", &CallbackQuery::state},
                          {"code", &CallbackQuery::code},
                          {"realmId", &CallbackQuery::realm_id},
                          {"error", &CallbackQuery::error}};
  for (const auto& field : fields) {
    auto value = params.single(field.name);
    // The first field that yields an error fails the whole query, so no partly filled result is
    // returned.
    if (!value) return Err{value.error()};
    query.*field.member = std::move(value).value();
  }
  return query;
}

std::string generate_state_token() { return secure::random_hex_token(); }

Result<http::Listener> bind_loopback(std::string_view provider) {
  for (const auto& row : kFixedPorts) {
    if (row.provider != provider) continue;
    for (auto port : row.ports) {
      auto listener = http::Listener::bind_loopback(port);
      if (listener) return listener;
    }
    // A listed provider stops here instead of falling through to a system-chosen port, which would
    // not match its registered redirect URIs. With 53685 taken, "slack" gets 53686; this error
    // needs all three to be refused.
    return Err{fmt::format(
        "all fixed loopback ports for {} are in use ({}); close the app using them and try connecting again",
        provider, row.ports)};
  }
  auto listener = http::Listener::bind_loopback(0);
  if (!listener) return Err{fmt::format("loopback bind failed: {}", listener.error())};
  return listener;
}

http::Response handle_callback(LoopbackState& state, const CallbackQuery& query) {
  {
    // Every call that gets here ends the receiver; only the first finds the trigger.
    std::lock_guard lock(state.mutex);
    if (state.shutdown) {
      auto fire = std::move(*state.shutdown);
      // Moving the function out leaves the optional engaged, so it has to be reset explicitly;
      // otherwise a later callback would call a moved-from function. The mutex keeps two
      // simultaneous callbacks from both taking the trigger.
      state.shutdown.reset();
      fire();
    }
  }
  // A missing state is compared as an empty string and refused like a wrong one; no event is
  // emitted in either case.
  if (query.state.value_or("") != state.expected_state) {
    log::warn(kTarget, "oauth_loopback · state mismatch — refusing callback");
    return result_page(kStateMismatch);
  }
  (void)state.app.emit("oauth_callback", to_json(OAuthCallbackEvent{state.provider, state.expected_state, query.code,
                                                                     query.error, query.realm_id}));
  // Signed in needs a code and no error. A code together with an error, or neither of them, shows
  // the cancelled page, while the event above carries the fields as they came.
  return result_page(query.code && !query.error ? kSignedIn : kCancelled);
}

rt::Task<Result<OAuthFlowInfo>> start_oauth_flow(shell::AppHandle app, std::string provider,
                                                 std::chrono::milliseconds wait_limit) {
  std::string state_token = generate_state_token();
  auto listener = bind_loopback(provider);
  if (!listener) co_return Err{listener.error()};
  auto port = listener.value().local_port();
  if (!port) co_return Err{fmt::format("loopback local_addr failed: {}", port.error())};
  std::string redirect_uri = fmt::format("http://localhost:{}/callback", port.value());

  // Room for one message lets the callback fire without waiting, and the signal is kept even if
  // the watcher is not receiving yet.
  auto signal = std::make_shared<ShutdownSignal>(rt::Runtime::shared().executor(), 1);
  auto state = std::make_shared<LoopbackState>(std::move(app), state_token, provider,
                                               [signal] { signal->try_send(error_code{}); });
  http::Router router;
  router.route("GET", "/callback",
               [state](http::Request request) { return answer_callback(state, std::move(request.query)); });

  log::info(kTarget, "oauth_loopback · listening on 127.0.0.1:{} for provider={}", port.value(), provider);
  // The port is already bound at this point and serving runs in its own task, so the caller gets
  // the flow's details without waiting for the callback. The port number was read earlier because
  // the listener is moved away here.
  rt::spawn(serve_receiver(http::Server(std::move(listener).value(), std::move(router)), signal, wait_limit));
  // Moving is fine here: the shared state was given its own copies of the provider and token, and
  // the log line has already used the provider.
  co_return OAuthFlowInfo{std::move(provider), std::move(redirect_uri), std::move(state_token)};
}

}  // namespace velmor::oauth_loopback
