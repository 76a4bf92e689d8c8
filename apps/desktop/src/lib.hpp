#pragma once
// The process entry's library side: `run` assembles the application and runs its event
// loop; the managed `ControlServerState`; the vault's password-to-key function.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/poison_mutex.hpp"
#include "src/control_server.hpp"

namespace velmor {

inline constexpr std::string_view kLibTarget = "velmor_lib";

// Where the control endpoint listens: empty until the setup hook stores it, then fixed.
using ControlServerState = PoisonMutex<std::optional<control_server::ControlServerInfo>>;

// The encrypted vault's password-to-key function: SHA-256 of a fixed 33-byte ASCII
// prefix followed directly by the password's UTF-8 bytes.
std::array<std::uint8_t, 32> vault_hash(std::string_view password);

// The prefix, built at run time from constants.
std::string vault_hash_prefix();

// Assembles the application and runs the event loop until the process exits.
void run();

}  // namespace velmor
