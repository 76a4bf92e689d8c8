#pragma once
// The process entry's library side: `run` assembles the application and runs its event
// loop; the managed `ControlServerState`; the setup hook with the tray menu and its
// handlers; the window-event hook; the panic hook; `raise_main_window`; the vault's
// password-to-key function. The run-event hook and the exit are in src/exit.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/poison_mutex.hpp"
#include "shell/result.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"
#include "src/endpoints/control_server.hpp"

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

// Set the first time closing "main" hid it, when "first_hide_to_tray" is announced.
extern std::atomic<bool> FIRST_HIDE_SHOWN;

// The window-event hook: closing "main" hides it; its focus changes re-evaluate the
// pill (and gaining focus closes the meeting banner); the pop-out's end re-evaluates
// the pill.
void handle_window_event(const shell::AppHandle& app, shell::Window& window, shell::WindowEvent& event);

// Chains a hook to the panic hook installed so far that tells every window
// ("native_panic" {location, message}) and logs "native panic at {}: {}".
void install_panic_hook(const shell::AppHandle& app);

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
