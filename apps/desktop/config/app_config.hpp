#pragma once
// The application's compiled-in configuration: identity, the configured main window,
// the web views' security policy, the tray icon, plugin settings and the references to
// the window capabilities. Nothing here is read from disk or changes at run time.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::config {

struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view description;
  std::string_view authors;
};

struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  double width = 0, height = 0;
  double min_width = 0, min_height = 0;
  bool centered = false;
  bool dark_theme = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focused = true, shadow = true;
  bool transparent = false, always_on_top = false, fullscreen = false;
};

struct TrayIconConfig {
  std::string_view id;
  std::string_view icon_path;
  bool icon_as_template = true;
  std::string_view tooltip;
  bool menu_on_left_click = true;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string public_key;
};

struct AppConfig {
  Identity identity;
  WindowConfig main_window;
  TrayIconConfig tray_icon;
  std::vector<std::string_view> deep_link_schemes;
  UpdaterConfig updater;
  std::array<std::string_view, 4> capabilities;
  std::string_view default_window_icon;  // compiled-in file, 32 x 32 RGBA PNG
  std::string backend_url;
  std::string backend_anon_key;
  std::string public_web_origin;
  std::string speech_to_text_host;
  std::string dev_server_url;
};

const AppConfig& app_config();

// The window capability documents (JSON), compiled in, in the order of `capabilities`.
std::vector<std::string_view> capability_documents();

// A compiled-in icon ("icons/tray.png"); empty when there is no such file.
std::span<const unsigned char> compiled_icon(std::string_view path);

// The production policy (served with every page), without the per-page script hashes.
std::vector<std::pair<std::string, std::vector<std::string>>> production_policy_directives();
// The policy used only when the interface comes from the development server.
std::vector<std::pair<std::string, std::vector<std::string>>> development_policy_directives();

// Joins directives into the header form "name src src; name src".
std::string policy_string(const std::vector<std::pair<std::string, std::vector<std::string>>>& directives);

// The production policy with script hashes (and, for scripts the shell injects, a nonce)
// added to script-src.
// `loopback_websockets` lets a page driven by tests reach the realtime channel of a backend
// stand-in on any loopback port (the page's test backend); never set for a person's session.
std::string page_security_policy(const std::vector<std::string_view>& script_hashes, std::string_view nonce,
                                 bool loopback_websockets = false);

// "wss://host" for an "https://host" origin, "ws://host" for "http://host" (the backend's
// realtime channel).
std::string secure_websocket_origin(std::string_view https_origin);

}  // namespace velmor::config
