// The core plugins every window may use: its own window, events and the application's
// identity.
#include <cmath>
#include <fmt/format.h>
#include <regex>

#include "shell/app.hpp"
#include "shell/plugins.hpp"
#include "shell/plugins/command_table.hpp"

namespace velmor::shell {
namespace {

// --- window -------------------------------------------------------------------------------

struct Pair {
  // False means the numbers are logical, which is also the reading of a bare pair without a
  // wrapper.
  bool physical = false;
  double first = 0, second = 0;
};

// Reads {"Logical": {a, b}}, {"Physical": {a, b}}, {"type": ..., "data": {a, b}} or {a, b}.
Result<Pair> read_pair(const Json& args, const char* a, const char* b) {
  // Without a "value" key the arguments themselves are the value, so {"width": 800, "height": 600}
  // works directly.
  const Json* value = &args;
  if (auto it = args.find("value"); it != args.end()) value = &*it;
  bool physical = false;
  if (value->is_object()) {
    // At most one wrapper is removed, and "Logical" wins when several are present. For {"type":
    // "Physical", "data": {"width": 800, "height": 600}} the third branch sets physical and moves
    // on to the inner object, giving 800 and 600.
    if (auto it = value->find("Logical"); it != value->end()) {
      value = &*it;
    } else if (auto it = value->find("Physical"); it != value->end()) {
      value = &*it;
      physical = true;
    } else if (auto type = value->find("type"); type != value->end() && value->contains("data")) {
      // The match is exact: another spelling or a type that is not a string counts as logical.
      physical = *type == "Physical";
      value = &(*value)["data"];
    }
  }
  // Unwrapping may have ended on something that is no object, so that is tested first. The key
  // tests must precede the lookups, because [] on a const object requires the key to exist.
  if (!value->is_object() || !value->contains(a) || !value->contains(b) || !(*value)[a].is_number() ||
      !(*value)[b].is_number()) {
    return Err{fmt::format("expected a value with numbers `{}` and `{}`", a, b)};
  }
  return Pair{physical, (*value)[a].get<double>(), (*value)[b].get<double>()};
}

// Physical values are turned into logical ones with the window's scale factor.
double divisor(Window& window, bool physical) {
  // At a scale factor of 2, a physical width of 1600 is divided by 2 and becomes 800 logical;
  // logical values are divided by 1 and stay unchanged.
  if (!physical) return 1.0;
  auto scale = window.scale_factor();
  // A failed query or a factor of zero falls back to 1, so callers can divide without a check of
  // their own.
  return scale.ok() && scale.value() > 0 ? scale.value() : 1.0;
}

Json position_json(PhysicalPosition p) { return Json{{"x", p.x}, {"y", p.y}}; }
Json size_json(PhysicalSize s) { return Json{{"width", s.width}, {"height", s.height}}; }

// Passes an error through unchanged and calls to_json on success only, so converters need not
// handle failure.
template <class T, class F>
Result<Json> answer(Result<T> result, F to_json) {
  if (!result) return Err{result.error()};
  return to_json(result.value());
}

// Operations without a result answer JSON null, which a page can tell from an error.
Result<Json> done(const Status& status) {
  if (!status) return Err{status.error()};
  return Json(nullptr);
}

// The constructor fills the command table that the inherited handle searches. Each body goes
// through on_window, so the label check and the window lookup happen before any operation runs.
class WindowPlugin final : public CommandTablePlugin {
 public:
  WindowPlugin() {
    simple("show", [](Window& w) { return w.show(); });
    simple("hide", [](Window& w) { return w.hide(); });
    simple("close", [](Window& w) { return w.close(); });
    simple("set_focus", [](Window& w) { return w.set_focus(); });
    simple("minimize", [](Window& w) { return w.minimize(); });
    simple("unminimize", [](Window& w) { return w.unminimize(); });
    simple("start_dragging", [](Window& w) { return w.start_dragging(); });
    on_window("set_size", [](Window& w, const Json& args) -> Result<Json> {
      auto size = read_pair(args, "width", "height");
      if (!size) return Err{size.error()};
      double scale = divisor(w, size.value().physical);
      // The size is converted just before use, with the factor the window has at this moment.
      return done(w.set_size({size.value().first / scale, size.value().second / scale}));
    });
    on_window("set_position", [](Window& w, const Json& args) -> Result<Json> {
      auto position = read_pair(args, "x", "y");
      if (!position) return Err{position.error()};
      double scale = divisor(w, position.value().physical);
      return done(w.set_position({position.value().first / scale, position.value().second / scale}));
    });
    on_window("is_minimized", [](Window& w, const Json&) { return answer(w.is_minimized(), [](bool b) { return Json(b); }); });
    on_window("is_visible", [](Window& w, const Json&) { return answer(w.is_visible(), [](bool b) { return Json(b); }); });
    on_window("is_focused", [](Window& w, const Json&) { return answer(w.is_focused(), [](bool b) { return Json(b); }); });
    on_window("scale_factor", [](Window& w, const Json&) { return answer(w.scale_factor(), [](double s) { return Json(s); }); });
    on_window("inner_position", [](Window& w, const Json&) { return answer(w.inner_position(), position_json); });
    on_window("outer_position", [](Window& w, const Json&) { return answer(w.outer_position(), position_json); });
    on_window("inner_size", [](Window& w, const Json&) { return answer(w.inner_size(), size_json); });
    on_window("outer_size", [](Window& w, const Json&) { return answer(w.outer_size(), size_json); });
    on_window("current_monitor", [](Window& w, const Json&) {
      return answer(w.current_monitor(), [](const std::optional<MonitorInfo>& m) -> Json {
        // Having no current monitor is a valid answer, null, and not an error. The explicit Json
        // return type lets both branches agree.
        if (!m) return nullptr;
        return Json{{"name", m->name},
                    {"position", position_json(m->position)},
                    {"size", size_json(m->size)},
                    {"scaleFactor", m->scale_factor}};
      });
    });
  }

  std::string_view name() const override { return "window"; }

 private:
  using WindowBody = std::function<Result<Json>(Window&, const Json&)>;

  // Pages act on their own window only: another label would let a small companion
  // window drive the main one.
  void on_window(std::string name, WindowBody body) {
    sync_command(std::move(name), [body = std::move(body)](PluginCall& call, const CommandArgs&) -> Result<Json> {
      // A missing label is accepted. A present one must equal the caller's label as a JSON string,
      // so null or a number is refused like a foreign label.
      if (auto label = call.args.find("label"); label != call.args.end() && *label != call.window_label) {
        return Err{fmt::format("window `{}` may only act on itself", call.window_label)};
      }
      // Looked up on each call instead of being kept, since the window may have gone since the
      // last one.
      auto window = call.app.get_window(call.window_label);
      if (!window) return Err{fmt::format("window `{}` not found", call.window_label)};
      return body(*window, call.args);
    });
  }
  void simple(std::string name, std::function<Status(Window&)> operation) {
    on_window(std::move(name), [operation = std::move(operation)](Window& w, const Json&) { return done(operation(w)); });
  }
};

// --- event --------------------------------------------------------------------------------

// Event names keep to letters, digits and "-", "/", ":", "_" (as "deep-link://new-url").
Status check_event_name(const std::string& event) {
  // Compiled once and shared by later calls. regex_match must cover the whole name, so an empty
  // name or "my event" is refused.
  static const std::regex kName("[A-Za-z0-9\\-/:_]+");
  if (!std::regex_match(event, kName)) return Err{fmt::format("invalid event name `{}`", event)};
  return ok_status();
}

class EventPlugin final : public CommandTablePlugin {
 public:
  EventPlugin() {
    sync_command("emit", [](PluginCall& call, const CommandArgs& args) -> Result<Json> {
      std::string event = args.required_string("event");
      if (auto valid = check_event_name(event); !valid) return Err{valid.error()};
      // A missing payload is sent as null.
      return done(call.app.emit(event, call.args.value("payload", Json(nullptr))));
    });
    // Unlike the window commands, the target may be another window's label. This body goes through
    // app_, so on_build must have run first.
    sync_command("emit_to", [this](PluginCall& call, const CommandArgs& args) -> Result<Json> {
      std::string target = args.required_string("target");
      std::string event = args.required_string("event");
      if (auto valid = check_event_name(event); !valid) return Err{valid.error()};
      return done(app_->emit_to(target, event, call.args.value("payload", Json(nullptr))));
    });
    // The page's bridge announces the events it listens to; the others never reach it.
    for (bool listening : {true, false}) {
      // One body serves both names. The flag is captured by value because the loop variable is
      // gone by the time a page calls.
      sync_command(listening ? "listen" : "unlisten",
                   [this, listening](PluginCall& call, const CommandArgs& args) -> Result<Json> {
                     std::string event = args.required_string("event");
                     if (auto valid = check_event_name(event); !valid) return Err{valid.error()};
                     // The label comes from the call and not from the arguments, so a page changes
                     // only its own subscriptions.
                     return done(app_->set_listening(call.window_label, event, listening));
                   });
    }
  }
  std::string_view name() const override { return "event"; }
  Status on_build(App& app) override {
    app_ = &app;
    return ok_status();
  }

 private:
  // Null until on_build stores the application. It is not owned, so the App must outlive any
  // command that uses it.
  App* app_ = nullptr;
};

// --- app ----------------------------------------------------------------------------------

class AppPlugin final : public CommandTablePlugin {
 public:
  AppPlugin() {
    // Bodies capture this and read the identity when called, because app_ is still null while the
    // constructor runs.
    sync_command("version", [this](PluginCall&, const CommandArgs&) -> Result<Json> { return Json(identity().version); });
    sync_command("name", [this](PluginCall&, const CommandArgs&) -> Result<Json> { return Json(identity().product_name); });
    sync_command("identifier", [this](PluginCall&, const CommandArgs&) -> Result<Json> { return Json(identity().identifier); });
  }
  std::string_view name() const override { return "app"; }
  Status on_build(App& app) override {
    app_ = &app;
    return ok_status();
  }

 private:
  const AppIdentity& identity() const { return app_->settings().identity; }
  App* app_ = nullptr;
};

}  // namespace

// Each factory call makes a separate plugin with its own table; the event and app plugins also
// need their own on_build call.
std::shared_ptr<Plugin> window_plugin() { return std::make_shared<WindowPlugin>(); }
std::shared_ptr<Plugin> event_plugin() { return std::make_shared<EventPlugin>(); }
std::shared_ptr<Plugin> app_plugin() { return std::make_shared<AppPlugin>(); }

}  // namespace velmor::shell
