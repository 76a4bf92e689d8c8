#pragma once
// The page side of the bridge and its wire format. Every page gets the internals object
// (window.__VELMOR_INTERNALS__: label, invoke, listen, emit) at document start. A call
// travels to the native side as the JSON text {"command", "args"} over the script
// message channel and comes back as {"ok": true, "value"} or {"ok": false, "error"};
// events reach a page as a script that hands them to the page's listeners.
#include <string>
#include <string_view>

#include "shell/json.hpp"
#include "shell/result.hpp"

namespace velmor::shell {

// The script message channel's name (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view kBridgeChannel = "velmor";

// The script injected at document start into the top frame of a window's page.
std::string internals_script(std::string_view window_label);

struct BridgeCall {
  std::string command;
  Json args = Json::object();
};

// Reads a message the page sent; the error says what is wrong with it.
Result<BridgeCall> parse_bridge_call(std::string_view message);

// The reply for a call's answer.
std::string bridge_reply(const Result<Json>& answer);

// The script that delivers an event to the page's listeners.
std::string event_delivery_script(std::string_view event, const Json& payload);

}  // namespace velmor::shell
