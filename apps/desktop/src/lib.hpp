#pragma once
// The process entry's library side: `run` assembles the application and runs its event
// loop; the managed `ControlServerState`; the setup hook with the tray menu and its
// handlers; `raise_main_window`; the vault's password-to-key function.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/poison_mutex.hpp"
#include "shell/result.hpp"
#include "shell/tray.hpp"
#include "src/control_server.hpp"

namespace velmor {

inline constexpr std::string_view kLibTarget = "velmor_lib";
inline constexpr std::string_view kMainWindowLabel = "main";

// Where the control endpoint listens: empty until the setup hook stores it, then fixed.
using ControlServerState = PoisonMutex<std::optional<control_server::ControlServerInfo>>;

// The encrypted vault's password-to-key function: SHA-256 of a fixed 33-byte ASCII
// prefix followed directly by the password's UTF-8 bytes.
std::array<std::uint8_t, 32> vault_hash(std::string_view password);

// The prefix, built at run time from constants.
std::string vault_hash_prefix();

// Unminimizes, shows and focuses "main", in that order, each failure ignored; nothing
// when there is no "main".
void raise_main_window(const shell::AppHandle& app);

// The setup hook: runs once on the main thread when the event loop is ready. An error
// aborts the start-up.
Status setup_app(const shell::AppHandle& app, ControlServerState& control_server);

// "tray_show" raises "main"; "tray_quit" asks the application to exit with status 0.
void handle_tray_menu_event(const shell::AppHandle& app, const std::string& item_id);
// A left click released on the icon raises "main".
void handle_tray_icon_event(const shell::AppHandle& app, const shell::TrayIconEvent& event);

// Assembles the application and runs the event loop until the process exits.
void run();

}  // namespace velmor
