/*
 * Builds the script that gives a page its messaging object and translates between that object and
 * native values. In the page, `invoke` posts JSON text, which `parse_bridge_call` turns into a
 * command and its arguments; `bridge_reply` makes the text that settles the page's promise. Events
 * go the other way, as a script calling the hidden `__deliver`. Nothing here keeps state: the
 * listener sets live in the page and are lost with its document.
 */
#include "shell/bridge.hpp"

#include <fmt/format.h>

namespace velmor::shell {
namespace {

// The channel is captured before any page script runs, so a page that replaces
// window.webkit later cannot intercept the shell's traffic. Listeners are kept per
// event; one that throws does not keep the others from running. The native side hears
// when a page starts and stops listening to an event, and delivers only those.
constexpr std::string_view kInternalsTemplate = R"JS((function () {
  "use strict";
  if (window.__VELMOR_INTERNALS__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[@CHANNEL@];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var listeners = new Map();

  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined || args === null ? {} : args });
    } catch (e) {
      return Promise.reject("invalid args for command " + command + ": " + e.message);
    }
    return post(message).then(
      function (reply) {
        var answer = JSON.parse(reply);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      function (e) {
        throw String(e && e.message !== undefined ? e.message : e);
      });
  }

  // The native side sends an event only to pages that listen to it: the first listener
  // of an event says so, and so does the last one leaving.
  function announce(command, event) {
    invoke(command, { event: event }).catch(function (e) {
      console.error(command + " " + event + " failed", e);
    });
  }

  function listen(event, handler) {
    event = String(event);
    var entries = listeners.get(event);
    if (!entries) {
      entries = new Set();
      listeners.set(event, entries);
    }
    if (entries.size === 0) announce("plugin:event|listen", event);
    var entry = { handler: handler };
    entries.add(entry);
    return function () {
      if (entries.delete(entry) && entries.size === 0) announce("plugin:event|unlisten", event);
    };
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload === undefined ? null : payload })
      .then(function () {});
  }

  function deliver(event, payload) {
    var entries = listeners.get(event);
    if (!entries) return;
    Array.from(entries).forEach(function (entry) {
      try {
        entry.handler(payload);
      } catch (e) {
        console.error("listener of " + event + " failed", e);
      }
    });
  }

  var internals = { label: @LABEL@, invoke: invoke, listen: listen, emit: emit };
  Object.defineProperty(internals, "__deliver", { value: deliver });
  Object.freeze(internals);
  Object.defineProperty(window, "__VELMOR_INTERNALS__", { value: internals });
  // The page's styles can tell the windows apart before any of its scripts run (the main
  // window's static splash). The root element exists when document-start scripts run.
  if (document.documentElement) document.documentElement.setAttribute("data-window", internals.label);
})();
)JS";

// Gives a quoted literal, so text with quotes or backslashes cannot end the string early. Escaping
// to ASCII also covers U+2028 and U+2029, which older JavaScript engines reject inside literals.
// Invalid UTF-8 makes `dump` throw, since its default error handler is strict.
std::string js_string(std::string_view text) { return Json(text).dump(-1, ' ', /*ensure_ascii=*/true); }

// Changes the first occurrence only. The placeholder must be present: otherwise `find` gives npos
// and `std::string::replace` throws std::out_of_range.
void replace(std::string& text, std::string_view placeholder, const std::string& value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

}  // namespace

// The label goes in last, so a label that happens to contain the channel placeholder stays as it
// is. Running the script twice in one document is harmless, as the second run finds the object and
// returns.
std::string internals_script(std::string_view window_label) {
  std::string script(kInternalsTemplate);
  replace(script, "@CHANNEL@", js_string(kBridgeChannel));
  replace(script, "@LABEL@", js_string(window_label));
  return script;
}

Result<BridgeCall> parse_bridge_call(std::string_view message) {
  Json parsed = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return Err{"invalid bridge message: not a JSON object"};
  auto command = parsed.find("command");
  if (command == parsed.end() || !command->is_string()) return Err{"invalid bridge message: no command name"};
  BridgeCall call{command->get<std::string>(), Json::object()};
  auto args = parsed.find("args");
  // Absent and null arguments both leave the empty object set above, so handlers always get an
  // object; `"args": [1]` is an error that names the command.
  if (args != parsed.end() && !args->is_null()) {
    if (!args->is_object()) return Err{fmt::format("invalid args for command {}: expected an object", call.command)};
    call.args = std::move(*args);
  }
  return call;
}

std::string bridge_reply(const Result<Json>& answer) {
  Json reply = answer.ok() ? Json{{"ok", true}, {"value", answer.value()}} : Json{{"ok", false}, {"error", answer.error()}};
  // Invalid UTF-8 in an answer becomes U+FFFD instead of throwing, so the page still gets a reply.
  // Non-ASCII text may stay raw because the page reads this with JSON.parse, not as script source.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// For event "tick" and payload {"n":1} the call ends in `__deliver("tick", {"n":1});`. The leading
// `&&` test makes the script do nothing in a document without the internals object. `deliver`
// walks a copy of the listeners, so one added by a handler during delivery first hears the next
// event.
std::string event_delivery_script(std::string_view event, const Json& payload) {
  return fmt::format("window.__VELMOR_INTERNALS__ && window.__VELMOR_INTERNALS__.__deliver({}, {});", js_string(event),
                     payload.dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace));
}

}  // namespace velmor::shell
