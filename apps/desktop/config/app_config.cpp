/*
 * Holds the application's fixed settings and derives from them the permission documents, icons and
 * content security policy its pages use. The settings are built once and shared read-only; the
 * other functions compute their results anew from them or from files compiled into the program.
 * The production policy is the base: the development policy and the policy for a single page each
 * take a copy and change it, and the text form is made last.
 */
#include "config/app_config.hpp"

#include "config/build_settings.hpp"
#include "config/compiled_files.hpp"

namespace velmor::config {

const AppConfig& app_config() {
  // Initialised on the first call, once even when threads race for it; the reference stays valid
  // until the program exits.
  static const AppConfig config = [] {
    AppConfig c;
    c.identity = {"Velmor", "0.3.36", "app.velmor.desktop", "velmor", "Velmor — AI meeting companion", "Velmor"};
    WindowConfig& w = c.main_window;
    w.label = "main";
    w.page = "index.html";
    w.title = "Velmor";
    w.width = 1280;
    w.height = 800;
    w.min_width = 960;
    w.min_height = 600;
    w.centered = true;
    w.dark_theme = true;
    c.tray_icon = {"main-tray", "icons/tray.png", true, "Velmor", true};
    c.deep_link_schemes = {"velmor"};
    c.backend_url = build::kBackendUrl;
    c.backend_anon_key = build::kBackendAnonKey;
    c.public_web_origin = build::kPublicWebOrigin;
    c.speech_to_text_host = build::kSpeechToTextHost;
    // Built from backend_url, so it must come after that assignment.
    c.updater.endpoints = {c.backend_url + "/storage/v1/object/public/releases/latest.json"};
    c.updater.public_key = build::kUpdatePublicKey;
    // Each id must end in "-capability", because capability_documents cuts off that many
    // characters without checking.
    c.capabilities = {"main-capability", "pill-capability", "meeting-banner-capability", "copilot-popout-capability"};
    c.default_window_icon = "icons/window.png";
    c.dev_server_url = "http://localhost:5173/";
    return c;
  }();
  return config;
}

std::vector<std::string_view> capability_documents() {
  std::vector<std::string_view> documents;
  for (std::string_view id : app_config().capabilities) {
    constexpr std::string_view suffix = "-capability";
    // Removes the 11-character suffix: "main-capability" becomes "capabilities/main.json".
    std::string name = "capabilities/" + std::string(id.substr(0, id.size() - suffix.size())) + ".json";
    auto bytes = compiled_file(name);
    // A document that is not found still adds an empty view, so results keep the number and order
    // of the ids. The views point at the compiled bytes and copy nothing.
    documents.push_back(bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())
                              : std::string_view());
  }
  return documents;
}

std::span<const unsigned char> compiled_icon(std::string_view path) {
  auto bytes = compiled_file(path);
  // A missing icon gives an empty span, so callers test for emptiness.
  return bytes ? *bytes : std::span<const unsigned char>();
}

std::string secure_websocket_origin(std::string_view https_origin) {
  constexpr std::string_view https = "https://";
  constexpr std::string_view http = "http://";  // the local backend of `make run`
  // Only the scheme changes; host, port and path are kept. The https prefix cannot match the http
  // test, as its fifth character is an s, and an origin with neither scheme comes back unchanged.
  if (https_origin.starts_with(https)) return "wss://" + std::string(https_origin.substr(https.size()));
  if (https_origin.starts_with(http)) return "ws://" + std::string(https_origin.substr(http.size()));
  return std::string(https_origin);
}

namespace {

std::vector<std::string> connect_sources() {
  const std::string& backend = app_config().backend_url;
  // 'self' must stay first, since the development policy inserts its sources right after it.
  return {"'self'", backend, secure_websocket_origin(backend), "http://127.0.0.1:*", "http://localhost:*",
          "ipc:", "http://ipc.localhost"};
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> production_policy_directives() {
  // The order is relied on: frame-ancestors has to be last, because the development policy drops
  // the last entry. Every call returns a new list, so callers may edit it freely.
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:", "https:"}},
      {"font-src", {"'self'", "data:"}},
      {"connect-src", connect_sources()},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
  };
}

std::vector<std::pair<std::string, std::vector<std::string>>> development_policy_directives() {
  auto directives = production_policy_directives();
  directives.pop_back();  // no frame-ancestors
  for (auto& [name, sources] : directives) {
    // Replaces the list, while connect-src below is extended and keeps the production sources.
    if (name == "script-src") sources = {"'self'", "'unsafe-inline'", "'unsafe-eval'"};
    if (name == "connect-src") {
      sources.insert(sources.begin() + 1, {"ws://localhost:5173", "http://localhost:5173"});
    }
  }
  return directives;
}

std::string policy_string(const std::vector<std::pair<std::string, std::vector<std::string>>>& directives) {
  std::string out;
  for (const auto& [name, sources] : directives) {
    // The separator goes before every directive but the first, giving "default-src 'self';
    // script-src 'self'" with none at the end.
    if (!out.empty()) out += "; ";
    out += name;
    for (const auto& source : sources) out += " " + source;
  }
  return out;
}

std::string page_security_policy(const std::vector<std::string_view>& script_hashes, std::string_view nonce,
                                 bool loopback_websockets) {
  auto directives = production_policy_directives();
  for (auto& [name, sources] : directives) {
    if (name == "connect-src" && loopback_websockets) sources.push_back("ws://127.0.0.1:*");
    // The connect-src case has to stand above this line, which skips everything but script-src.
    if (name != "script-src") continue;
    // Hashes and the nonce arrive without the single quotes the policy syntax requires: a nonce of
    // abc becomes 'nonce-abc', and an empty one adds nothing.
    for (std::string_view hash : script_hashes) sources.push_back("'" + std::string(hash) + "'");
    if (!nonce.empty()) sources.push_back("'nonce-" + std::string(nonce) + "'");
  }
  return policy_string(directives);
}

}  // namespace velmor::config
