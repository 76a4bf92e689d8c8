#pragma once
// The token-protected control endpoint on 127.0.0.1: POST "/stop_recording" stops the
// running recording for a caller presenting the control token in "x-velmor-token".
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/http/message.hpp"
#include "shell/json.hpp"
#include "shell/poison_mutex.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
#include "src/recording/audio.hpp"

namespace velmor::control_server {

// Where the control endpoint listens and the token it requires.
struct ControlServerInfo {
  std::uint16_t port = 0;
  std::string token;
};

inline Json to_json(const ControlServerInfo& info) { return Json{{"port", info.port}, {"token", info.token}}; }

// Stops the running recording. Synchronous and possibly slow: it runs on the blocking pool.
using StopRoutine = std::function<Result<audio::StopRecordingResult>()>;

// How long a request waits for the stop routine before answering 504.
inline constexpr std::chrono::milliseconds kStopLimit = std::chrono::seconds(8);

// Shared by every request; read-only once made.
struct AppState {
  StopRoutine stop;
  std::string token;
  std::chrono::milliseconds stop_limit = kStopLimit;
};

// Binds 127.0.0.1 on a port the system picks, starts serving for the rest of the process
// and answers where it listens with the new token.
rt::Task<Result<ControlServerInfo>> spawn(StopRoutine stop, std::chrono::milliseconds stop_limit = kStopLimit);

// The control token: 32 secure random bytes as 64 lower-case hexadecimal digits.
std::string generate_token();

// The handler of POST "/stop_recording".
rt::Task<http::Response> handle_stop_recording(std::shared_ptr<const AppState> state, http::Headers headers);

// The start-up step: starts the endpoint (blocking until it is bound or failed) and
// stores where it listens; a failure is logged and leaves the state empty.
// The state is the application's `ControlServerState`.
using InfoSlot = PoisonMutex<std::optional<ControlServerInfo>>;
void start_and_store(InfoSlot& state, StopRoutine stop);
// Stores a spawn outcome as the start-up step does (dropped when the lock is poisoned).
void store_spawn_result(InfoSlot& state, Result<ControlServerInfo> spawned);

}  // namespace velmor::control_server
