#pragma once
// The loopback receiver of OAuth redirects for connected accounts: each authorisation
// opens a one-shot HTTP receiver on 127.0.0.1, which takes GET "/callback" once, tells the
// interface with "oauth_callback", shows a small result page and shuts itself down. It
// also shuts down when no callback arrives in time.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/http/message.hpp"
#include "shell/http/server.hpp"
#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"

namespace velmor::oauth_loopback {

// The answer of `start_oauth_flow`.
struct OAuthFlowInfo {
  std::string provider;
  std::string redirect_uri;  // "http://localhost:{port}/callback"
  std::string state;
};

Json to_json(const OAuthFlowInfo& info);

// The query of GET "/callback", decoded.
struct CallbackQuery {
  std::optional<std::string> state;
  std::optional<std::string> code;
  std::optional<std::string> realm_id;  // from "realmId"
  std::optional<std::string> error;
};

// Reads "state", "code", "realmId" and "error"; other parameters are ignored. Fails when
// one of these is present twice or is no UTF-8 text.
Result<CallbackQuery> read_callback_query(std::string_view raw_query);

// The payload of "oauth_callback".
struct OAuthCallbackEvent {
  std::string provider;
  std::string state;
  std::optional<std::string> code;
  std::optional<std::string> error;
  std::optional<std::string> realm_id;
};

Json to_json(const OAuthCallbackEvent& event);

// One receiver's state, shared by its requests.
struct LoopbackState {
  LoopbackState(shell::AppHandle app, std::string expected_state, std::string provider, std::function<void()> shutdown)
      : app(std::move(app)),
        expected_state(std::move(expected_state)),
        provider(std::move(provider)),
        shutdown(std::move(shutdown)) {}

  shell::AppHandle app;
  std::string expected_state;
  std::string provider;
  // Ends the receiver; present until the first callback takes and fires it.
  std::mutex mutex;
  std::optional<std::function<void()>> shutdown;
};

// How long a receiver waits for its callback.
inline constexpr std::chrono::milliseconds kCallbackWaitLimit = std::chrono::seconds(300);

// Opens a receiver for `provider` and answers as soon as it listens.
rt::Task<Result<OAuthFlowInfo>> start_oauth_flow(shell::AppHandle app, std::string provider,
                                                 std::chrono::milliseconds wait_limit = kCallbackWaitLimit);

// A listener on 127.0.0.1: the first free port of the provider's fixed triple, or one the
// system picks for providers without one.
Result<http::Listener> bind_loopback(std::string_view provider);

// The state token: 32 secure random bytes as 64 lower-case hexadecimal digits.
std::string generate_state_token();

// The handler of GET "/callback": ends the receiver, checks the state, reports the
// outcome and answers a result page.
http::Response handle_callback(LoopbackState& state, const CallbackQuery& query);

}  // namespace velmor::oauth_loopback
