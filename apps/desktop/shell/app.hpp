#pragma once
// The desktop shell's application: the GTK event loop on the main thread, the windows
// by label, the web views' context with the application protocol, the bridge between
// pages and native code (commands checked against the access list, events to every
// window), the tray icon, the plugins and the run and exit cycle.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/capabilities.hpp"
#include "shell/invoke.hpp"
#include "shell/plugin.hpp"
#include "shell/web_window.hpp"

typedef struct _GMainLoop GMainLoop;

namespace velmor::shell {

class GtkTrayIcon;

struct AppIdentity {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the data directories and the single-instance channel
};

struct TrayIconSpec {
  std::string id;
  std::vector<unsigned char> icon_png;
  std::string tooltip;
};

// Everything compiled in that the shell runs with.
struct AppSettings {
  AppIdentity identity;
  std::string scheme = "velmor-app";  // the application protocol's URI scheme
  AssetSource assets;
  SecurityPolicy security_policy;
  AccessList access;
  std::vector<WindowSpec> windows;  // created before the setup hook runs
  std::optional<TrayIconSpec> tray;
  std::vector<unsigned char> window_icon_png;
  // The process's arguments after the program name. "--automation" lets WebKit's
  // WebDriver drive the application.
  std::vector<std::string> arguments;
  // Where the web views keep their storage; default $XDG_DATA_HOME/<identifier>.
  std::optional<std::filesystem::path> data_dir;
};

struct RunEvent {
  enum class Kind { ExitRequested, Exit };
  Kind kind;
  // ExitRequested: the requested status; none when the last window closed.
  std::optional<int> exit_code;

  void prevent_exit() { exit_prevented = true; }
  bool exit_prevented = false;
};

using SetupHook = std::function<Status(const AppHandle&)>;
using WindowEventHook = std::function<void(Window&, WindowEvent&)>;
using RunEventHook = std::function<void(const AppHandle&, RunEvent&)>;

class App;

class Builder {
 public:
  Builder& plugin(std::shared_ptr<Plugin> plugin);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHook hook);
  // Initialises GTK and the web views' context and builds the plugins in order.
  Result<std::shared_ptr<App>> build(AppSettings settings);

 private:
  std::vector<std::shared_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  SetupHook setup_;
  WindowEventHook window_hook_;
};

class App final : public AppBackend, public WebWindowHost, public std::enable_shared_from_this<App> {
 public:
  ~App() override;

  // Runs the event loop until an exit request passes the run-event hook; answers the
  // exit status. A setup failure aborts the process ("Failed to setup app: {}").
  int run(RunEventHook hook = {});
  void on_run_event(RunEventHook hook) { run_hook_ = std::move(hook); }
  // The first half of `run`, for callers that drive the loop themselves (tests):
  // creates the configured windows and the tray, readies the plugins, runs the setup hook.
  Status start();
  bool exit_requested() const { return exit_requested_; }
  // A restart was asked for: the exit request that finally passes the run-event hook
  // (which may first clean up, refusing the restart's own request) restarts the program.
  bool restart_pending() const { return restart_pending_; }

  AppHandle handle() { return AppHandle(shared_from_this()); }
  const AppSettings& settings() const { return settings_; }
  std::shared_ptr<Plugin> plugin(std::string_view name) const;
  std::shared_ptr<WebWindow> web_window(std::string_view label);
  std::shared_ptr<GtkTrayIcon> gtk_tray(std::string_view id);

  // AppBackend
  Status emit(std::string_view event, const Json& payload) override;
  Status emit_to(std::string_view label, std::string_view event, const Json& payload);
  // The window labelled `label`, once created, keeps up to `limit` of each of `events` while
  // its page does not listen to them, and hands them over when it does; of `resent`, what a
  // document that goes was handed last is handed to the next one too. Before `run`.
  void hold_events(std::string label, EventNames events, std::size_t limit, ResentEvents resent = {});
  // The window's page starts or stops listening to `event` (its bridge says so).
  Status set_listening(std::string_view label, const std::string& event, bool listening);
  Result<std::shared_ptr<Window>> create_window(const WindowSpec& spec) override;
  std::shared_ptr<Window> get_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  void request_exit(int status) override;
  void request_restart() override;
  std::shared_ptr<TrayIcon> tray_by_id(std::string_view id) override;

  // WebWindowHost
  WebKitWebContext* web_context() override { return context_; }
  WebKitWebView* related_view() override;
  bool automation() const override { return automation_; }
  // A WebDriver session has started and drives this program (not only "--automation").
  bool driven_by_webdriver() const { return webdriver_session_started_; }
  GdkPixbuf* window_icon() override { return icon_; }
  std::string page_url(const std::string& page) const override;
  bool is_app_url(const std::string& url) const override;
  void on_external_navigation(const std::string& url) override;
  void on_bridge_message(WebWindow& window, const std::string& message, Responder respond) override;
  void on_window_event(WebWindow& window, WindowEvent& event) override;
  void on_window_destroyed(WebWindow& window) override;

 private:
  friend class Builder;
  friend struct AppSignals;
  App(AppSettings settings, std::vector<std::shared_ptr<Plugin>> plugins, CommandHandler handler, SetupHook setup,
      WindowEventHook window_hook);
  Status init_gtk();
  void handle_exit_request(std::optional<int> code);
  void route_plugin_command(const std::string& label, const std::string& identifier, Json args, Responder respond);

  AppSettings settings_;
  std::vector<std::shared_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  SetupHook setup_;
  WindowEventHook window_hook_;
  RunEventHook run_hook_;
  bool automation_ = false;
  std::atomic<bool> webdriver_session_started_{false};
  WebKitWebContext* context_ = nullptr;
  GdkPixbuf* icon_ = nullptr;
  GMainLoop* loop_ = nullptr;
  bool started_ = false;
  bool exit_requested_ = false;
  bool restart_pending_ = false;
  int exit_status_ = 0;

  mutable std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows_;
  std::map<std::string, std::shared_ptr<GtkTrayIcon>, std::less<>> trays_;
  std::map<std::string, HeldEvents, std::less<>> held_events_;
};

}  // namespace velmor::shell
