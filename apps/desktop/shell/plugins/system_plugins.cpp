// Plugins that reach the system: logging, opening addresses, OS information,
// notifications and the process.
#include <gio/gio.h>
#include <sys/utsname.h>

#include <fmt/format.h>
#include <fstream>

#include "shell/app.hpp"
#include "shell/opener.hpp"
#include "shell/plugins.hpp"
#include "shell/plugins/command_table.hpp"

namespace velmor::shell {
namespace {

// --- log ----------------------------------------------------------------------------------

class LogPlugin final : public Plugin {
 public:
  // Keeps the settings until on_build, so logging is configured when the plugin is built, not when
  // it is constructed.
  explicit LogPlugin(log::Settings settings) : settings_(std::move(settings)) {}
  std::string_view name() const override { return "log"; }
  Status on_build(App&) override {
    log::configure(settings_);
    return ok_status();
  }

 private:
  log::Settings settings_;
};

// --- shell (open) -------------------------------------------------------------------------

class OpenerPlugin final : public CommandTablePlugin {
 public:
  OpenerPlugin() {
    sync_command("open", [](PluginCall& call, const CommandArgs& args) -> Result<Json> {
      std::string path = args.required_string("path");
      // An explicit null counts the same as leaving `with` out; any other value is refused before
      // anything is opened.
      if (auto with = call.args.find("with"); with != call.args.end() && !with->is_null()) {
        return Err{"opening with a chosen program is not supported"};
      }
      // A failure to open goes back to the page with its own error text; success answers null.
      auto opened = open_externally(path);
      if (!opened) return Err{opened.error()};
      return Json(nullptr);
    });
  }
  std::string_view name() const override { return "shell"; }
};

// --- os -----------------------------------------------------------------------------------

// VERSION_ID of /etc/os-release ("12"), else the kernel release.
std::string os_version() {
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line)) {
    // Lines are taken in file order and all other keys are skipped. A missing file fails the first
    // read, so control falls straight through to uname.
    if (!line.starts_with("VERSION_ID=")) continue;
    std::string value = line.substr(std::string_view("VERSION_ID=").size());
    // Strips one pair of surrounding double quotes: "12" with quotes becomes 12, an unquoted 12
    // stays as it is. The size check keeps a lone quote character from matching as both the
    // opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!value.empty()) return value;
  }
  // Reached when the file is missing, has no VERSION_ID line or has only empty ones.
  utsname names{};
  uname(&names);
  return names.release;
}

// "en_US.UTF-8" -> "en-US"; none for the C and POSIX locales.
Json locale_tag() {
  // GLib lists the user's languages by preference, so the first entry decides. The array belongs
  // to GLib and is not freed here.
  const char* const* names = g_get_language_names();
  if (!names || !names[0]) return nullptr;
  std::string name = names[0];
  // Cuts the encoding and the modifier, so "ca_ES@valencia" becomes "ca_ES" and later "ca-ES".
  // With neither present find_first_of gives npos and the whole name stays.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return nullptr;
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

class OsPlugin final : public CommandTablePlugin {
 public:
  OsPlugin() {
    constant("platform", "linux");
    constant("os_type", "linux");
    constant("family", "unix");
    constant("exe_extension", "");
    sync_command("arch", [](PluginCall&, const CommandArgs&) -> Result<Json> {
      // The kernel's own machine name is answered unchanged, for example "x86_64".
      utsname names{};
      uname(&names);
      return Json(names.machine);
    });
    sync_command("version", [](PluginCall&, const CommandArgs&) -> Result<Json> { return Json(os_version()); });
    sync_command("locale", [](PluginCall&, const CommandArgs&) -> Result<Json> { return locale_tag(); });
    sync_command("hostname", [](PluginCall&, const CommandArgs&) -> Result<Json> { return Json(g_get_host_name()); });
  }
  std::string_view name() const override { return "os"; }

 private:
  // Registers a command that gives the same answer on each call. The handler captures its own copy
  // of the value, because the parameter is gone by the time a page calls.
  void constant(std::string name, std::string value) {
    sync_command(std::move(name), [value](PluginCall&, const CommandArgs&) -> Result<Json> { return Json(value); });
  }
};

// --- notification -------------------------------------------------------------------------

// One notification on its way to the desktop's notification service over D-Bus.
struct PendingNotification {
  Responder respond;
  std::string app_name, title, body;
};

void notification_sent(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over ownership, so the request is freed on both the error and the success path.
  std::unique_ptr<PendingNotification> pending(static_cast<PendingNotification*>(data));
  GError* error = nullptr;
  // Returns either a reply that must be released here or null with `error` set. The notification
  // id in the reply is not passed on; the page gets null.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    pending->respond(Err{fmt::format("notification: {}", error ? error->message : "no answer")});
    g_clear_error(&error);
    return;
  }
  g_variant_unref(reply);
  pending->respond(Json(nullptr));
}

void bus_ready(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingNotification*>(data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    pending->respond(Err{fmt::format("notification: {}", error ? error->message : "no session bus")});
    g_clear_error(&error);
    // No call was started, so notification_sent will not run and the request has to be freed here.
    delete pending;
    return;
  }
  // g_variant_new consumes both builders through their pointers, so they need no clearing
  // afterwards. They stay empty: the notification carries no actions and no hints.
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // From here notification_sent owns `pending`. A service that does not answer within 10,000
  // milliseconds ends in its error branch, so the page still gets an answer. The expected reply
  // type makes GIO report a differently shaped reply as an error too.
  g_dbus_connection_call(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", pending->app_name.c_str(), 0u, "", pending->title.c_str(),
                    pending->body.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, notification_sent, pending);
  // Releases only the reference from g_bus_get_finish; the call in flight holds its own on the
  // connection.
  g_object_unref(bus);
}

class NotificationPlugin final : public CommandTablePlugin {
 public:
  NotificationPlugin() {
    // Desktop notifications need no permission on Linux.
    sync_command("is_permission_granted", [](PluginCall&, const CommandArgs&) -> Result<Json> { return Json(true); });
    sync_command("request_permission", [](PluginCall&, const CommandArgs&) -> Result<Json> { return Json("granted"); });
    sync_command("permission_state", [](PluginCall&, const CommandArgs&) -> Result<Json> { return Json("granted"); });
    // Uses command rather than sync_command because the answer is known only after two
    // asynchronous steps. The handler returns at once, and the copied responder answers later.
    command("notify", [this](PluginCall& call, const CommandArgs&) {
      const Json& options = options_of(call.args);
      // Reads an option as text; a missing key or a value that is not a string gives an empty
      // string. A numeric title is therefore refused below like an absent one, while a numeric
      // body is just left empty.
      auto text = [&](const char* key) {
        auto it = options.find(key);
        return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
      };
      // Checked before the allocation, so a refused request leaves nothing to free.
      if (text("title").empty()) return call.respond(Err{"notification: a title is required"});
      auto* pending = new PendingNotification{call.respond, app_->settings().identity.product_name, text("title"),
                                              text("body")};
      g_bus_get(G_BUS_TYPE_SESSION, nullptr, bus_ready, pending);
    });
  }
  std::string_view name() const override { return "notification"; }
  Status on_build(App& app) override {
    // The notify command reads the product name through this pointer without a null check, so
    // on_build has to run before the first notification.
    app_ = &app;
    return ok_status();
  }

 private:
  App* app_ = nullptr;
};

// --- process ------------------------------------------------------------------------------

class ProcessPlugin final : public CommandTablePlugin {
 public:
  ProcessPlugin() {
    sync_command("exit", [](PluginCall& call, const CommandArgs&) -> Result<Json> {
      auto code = call.args.find("code");
      int status = 0;
      // An absent or null code exits with status 0 and 3 exits with 3. The string "3" and the
      // fraction 3.5 are refused, and the process goes on.
      if (code != call.args.end() && !code->is_null()) {
        if (!code->is_number_integer()) return Err{"invalid args `code` for command `plugin:process|exit`: expected an integer"};
        status = code->get<int>();
      }
      call.app.request_exit(status);
      return Json(nullptr);
    });
    sync_command("restart", [](PluginCall& call, const CommandArgs&) -> Result<Json> {
      call.app.request_restart();
      return Json(nullptr);
    });
  }
  std::string_view name() const override { return "process"; }
};

}  // namespace

// The classes above are local to this file; callers get them only as Plugin pointers from these
// factories.
std::shared_ptr<Plugin> log_plugin(log::Settings settings) { return std::make_shared<LogPlugin>(std::move(settings)); }
std::shared_ptr<Plugin> opener_plugin() { return std::make_shared<OpenerPlugin>(); }
std::shared_ptr<Plugin> os_plugin() { return std::make_shared<OsPlugin>(); }
std::shared_ptr<Plugin> notification_plugin() { return std::make_shared<NotificationPlugin>(); }
std::shared_ptr<Plugin> process_plugin() { return std::make_shared<ProcessPlugin>(); }

}  // namespace velmor::shell
