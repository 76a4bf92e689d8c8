/*
 * Assembles a GTK and WebKit application from plugins and hooks and runs its main loop. The
 * builder hands everything to the App, lets the plugins prepare and then sets up GTK; running it
 * creates the windows and the tray, calls the setup hook and loops until an exit request is
 * granted. Pages load through a custom URI scheme, and their commands travel from the bridge to a
 * plugin or to the application's handler. A mutex guards the window registry, while broadcasts,
 * exit requests and window creation are handed to the main thread.
 */
#include "shell/app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <unistd.h>

#include "shell/bridge.hpp"
#include "shell/gtk_tray.hpp"
#include "shell/log.hpp"
#include "shell/main_thread.hpp"
#include "shell/opener.hpp"
#include "shell/panic.hpp"
#include "shell/plugins.hpp"

namespace velmor::shell {
namespace {

constexpr std::string_view kTarget = "velmor_lib::shell";

std::filesystem::path user_dir(const char* base, const std::string& identifier) {
  return std::filesystem::path(base) / identifier;
}

// "0.3.36" -> 0, 3, 36
void parse_version(const std::string& version, guint64& major, guint64& minor, guint64& micro) {
  // Zeroed first because the scan stops at the first mismatch: "1.2" gives 1, 2, 0, and text
  // without a leading number gives 0, 0, 0.
  major = minor = micro = 0;
  std::sscanf(version.c_str(), "%lu.%lu.%lu", &major, &minor, &micro);
}

// Answers a reference the caller must release, or null when the data is empty or cannot be
// decoded.
GdkPixbuf* pixbuf_from_png(const std::vector<unsigned char>& png) {
  if (png.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it returns, so a reference of our own is needed before the loader
    // is released below.
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

// GLib and WebKit callbacks of the application; `data` is the App.
struct AppSignals {
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<App*>(data);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // Unescaping answers null for a malformed escape, and the raw path is then used as it stands:
    // "/a%20b" becomes "/a b", while "/a%2" stays unchanged. A request without a path asks for
    // "/".
    char* decoded = raw_path ? g_uri_unescape_string(raw_path, nullptr) : nullptr;
    std::string path = decoded ? decoded : (raw_path ? raw_path : "/");
    g_free(decoded);
    AssetResponse answer = serve_asset(app->settings_.assets, app->settings_.security_policy, path);
    // A missing file ends as a failed load, not as a page with status 404. Other statuses go out
    // below with their body and headers.
    if (answer.status == 404) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no file for %s", path.c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The bytes are copied, since WebKit may read the stream after this function has returned and
    // `answer` is gone.
    GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes ownership of the headers, which is why they are not released below with
    // the other objects.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // WebKit's WebDriver asks for the page to drive: the first configured window's.
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* app = static_cast<App*>(data);
    if (app->settings_.windows.empty()) return nullptr;
    auto window = app->web_window(app->settings_.windows.front().label);
    return window ? window->web_view() : nullptr;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* app = static_cast<App*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->settings_.identity.product_name.c_str());
    guint64 major, minor, micro;
    parse_version(app->settings_.identity.version, major, minor, micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), app);
    app->webdriver_session_started_ = true;
    log::info(kTarget, "automation session started");
  }

  // GLib calls this from the main loop, not inside the signal handler itself, so ordinary code may
  // run here. The source stays installed: if the run hook prevents one exit, a second signal asks
  // again. `run` removes it.
  static gboolean on_signal(gpointer data) {
    static_cast<App*>(data)->request_exit(0);
    return G_SOURCE_CONTINUE;
  }
};

// --- Builder ------------------------------------------------------------------------------

Builder& Builder::plugin(std::shared_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  window_hook_ = std::move(hook);
  return *this;
}

// Moves the collected plugins and hooks out of the builder, so a builder serves one build. The
// plugins' `on_build` runs before GTK and the web context exist, and the first one to fail ends
// the build with its name in the error.
Result<std::shared_ptr<App>> Builder::build(AppSettings settings) {
  // The core plugins come first, as every window relies on them.
  plugins_.insert(plugins_.begin(), {app_plugin(), event_plugin(), window_plugin()});
  // Owned by a shared pointer before any plugin sees it, because `shared_from_this` and
  // `weak_from_this` depend on that.
  std::shared_ptr<App> app(
      new App(std::move(settings), std::move(plugins_), std::move(handler_), std::move(setup_), std::move(window_hook_)));
  for (const auto& plugin : app->plugins_) {
    auto built = plugin->on_build(*app);
    if (!built) return Err{fmt::format("plugin {}: {}", plugin->name(), built.error())};
  }
  auto gtk = app->init_gtk();
  if (!gtk) return Err{gtk.error()};
  return app;
}

// --- App ----------------------------------------------------------------------------------

App::App(AppSettings settings, std::vector<std::shared_ptr<Plugin>> plugins, CommandHandler handler, SetupHook setup,
         WindowEventHook window_hook)
    : settings_(std::move(settings)),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      setup_(std::move(setup)),
      window_hook_(std::move(window_hook)) {
  // Only this exact argument counts, at any position. It must be known before `init_gtk`, which
  // opens the web context to automation.
  automation_ = std::find(settings_.arguments.begin(), settings_.arguments.end(), "--automation") !=
                settings_.arguments.end();
}

App::~App() {
  std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows;
  {
    std::lock_guard lock(windows_mutex_);
    // Emptied under the lock but destroyed after it: a window's teardown that reached
    // `on_window_destroyed` would take the same mutex. The windows also go before the web context
    // is released.
    windows.swap(windows_);
  }
  windows.clear();
  trays_.clear();
  if (context_) g_object_unref(context_);
  if (icon_) g_object_unref(icon_);
  if (loop_) g_main_loop_unref(loop_);
}

Status App::init_gtk() {
  if (!gtk_init_check(nullptr, nullptr)) return Err{"cannot open the display"};
  // The building thread is the main thread from now on, also before the loop runs.
  if (!g_main_context_acquire(g_main_context_default())) return Err{"the main loop belongs to another thread"};
  const auto& identifier = settings_.identity.identifier;
  // A configured data directory is used as given, without the identifier appended, and does not
  // affect the cache. Otherwise, with the identifier "demo", the page data goes to "demo/webview"
  // below the user's data directory.
  std::filesystem::path data = settings_.data_dir.value_or(user_dir(g_get_user_data_dir(), identifier));
  std::filesystem::path cache = user_dir(g_get_user_cache_dir(), identifier);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", (data / "webview").c_str(), "base-cache-directory",
                                      (cache / "webview").c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  // One origin for every window, treated as secure (storage, crypto.subtle, clipboard,
  // workers, loopback fetches) and able to take part in CORS.
  webkit_web_context_register_uri_scheme(context_, settings_.scheme.c_str(), AppSignals::on_scheme_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, settings_.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, settings_.scheme.c_str());

  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(AppSignals::on_automation_started), this);
  }
  icon_ = pixbuf_from_png(settings_.window_icon_png);
  if (icon_) gtk_window_set_default_icon(icon_);
  return ok_status();
}

// The order matters to the hooks: plugins and the setup hook run once the windows and the tray
// exist. A window that cannot be created ends the start, whereas a missing tray icon is only
// logged. The flag is set first, so a repeated call does nothing, even after a failure.
Status App::start() {
  if (started_) return ok_status();
  started_ = true;
  for (const auto& spec : settings_.windows) {
    auto window = create_window(spec);
    if (!window) return Err{fmt::format("create window {}: {}", spec.label, window.error())};
  }
  if (settings_.tray) {
    auto icon_dir = user_dir(g_get_user_runtime_dir(), settings_.identity.identifier) / "tray";
    // The tray gets a weak pointer because the App owns the tray; a strong one would keep both
    // alive forever.
    auto tray = GtkTrayIcon::create(*settings_.tray, settings_.identity.identifier, icon_dir, weak_from_this());
    if (tray) {
      trays_[settings_.tray->id] = tray.value();
    } else {
      log::warn(kTarget, "tray icon {} · {}", settings_.tray->id, tray.error());
    }
  }
  for (const auto& plugin : plugins_) plugin->on_ready(*this);
  if (setup_) return setup_(handle());
  return ok_status();
}

int App::run(RunEventHook hook) {
  if (hook) run_hook_ = std::move(hook);
  loop_ = g_main_loop_new(nullptr, FALSE);
  // Taken over before the setup runs: a request to quit that arrives meanwhile waits for
  // the loop and goes through the run-event hook like any other.
  guint interrupt = g_unix_signal_add(SIGINT, AppSignals::on_signal, this);
  guint terminate = g_unix_signal_add(SIGTERM, AppSignals::on_signal, this);
  auto started = start();
  if (!started) {
    log::error(kTarget, "Failed to setup app: {}", started.error());
    std::fprintf(stderr, "Failed to setup app: %s\n", started.error().c_str());
    // Flushes every open output stream, since `_exit` ends the process without doing so and
    // without running destructors or exit handlers.
    std::fflush(nullptr);
    _exit(101);
  }
  // An exit granted during the setup found no running loop to quit and left only this flag.
  // Entering the loop regardless would hang, as later exit requests are ignored once one has been
  // granted.
  if (!exit_requested_) g_main_loop_run(loop_);
  g_source_remove(interrupt);
  g_source_remove(terminate);

  // By now the exit is settled: the hook is told the final status and can no longer prevent it.
  // The plugins follow after the hook.
  RunEvent exit{RunEvent::Kind::Exit, exit_status_};
  if (run_hook_) run_hook_(handle(), exit);
  for (const auto& plugin : plugins_) plugin->on_exit();
  return exit_status_;
}

// The first match wins, and `build` puts the core plugins in front, so a later plugin with a core
// plugin's name is not found here.
std::shared_ptr<Plugin> App::plugin(std::string_view name) const {
  for (const auto& plugin : plugins_) {
    if (plugin->name() == name) return plugin;
  }
  return nullptr;
}

// The returned pointer shares ownership, so the window object outlives the lock even if it leaves
// the registry meanwhile.
std::shared_ptr<WebWindow> App::web_window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<GtkTrayIcon> App::gtk_tray(std::string_view id) {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

// --- AppBackend ---------------------------------------------------------------------------

Status App::emit(std::string_view event, const Json& payload) {
  // The script is built once, on the calling thread, so the payload need not outlive this call.
  // Success means that the delivery was queued, not that a page has received it.
  std::string script = event_delivery_script(event, payload);
  post_to_main([self = shared_from_this(), event_name = std::string(event), script = std::move(script)] {
    // The windows are copied under the lock and served without it, so a delivery may use the
    // registry again, and a window closed meanwhile stays alive until the loop ends.
    std::vector<std::shared_ptr<WebWindow>> windows;
    {
      std::lock_guard lock(self->windows_mutex_);
      for (const auto& [label, window] : self->windows_) windows.push_back(window);
    }
    // Only pages that listen get the event: a page that does not would still have to
    // parse and run the delivery script. A window may keep some events for its next page.
    for (const auto& window : windows) window->deliver(event_name, script);
  });
  return ok_status();
}

Status App::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  auto window = web_window(label);
  if (!window) return Err{fmt::format("no window labelled `{}`", label)};
  // Evaluated directly, without the listener check and holding that `deliver` applies to
  // broadcasts.
  return window->eval(event_delivery_script(event, payload));
}

Result<std::shared_ptr<Window>> App::create_window(const WindowSpec& spec) {
  // The job holds its own copy of the spec. The duplicate check and the insertion belong to one
  // job on the main thread, so two requests for the same label do not race.
  return call_on_main<std::shared_ptr<Window>>([self = shared_from_this(), spec]() -> Result<std::shared_ptr<Window>> {
    if (self->web_window(spec.label)) return Err{fmt::format("a window labelled `{}` already exists", spec.label)};
    auto window = WebWindow::create(*self, spec);
    if (!window) return Err{window.error()};
    // Set up before the window enters the registry, so no broadcast can reach it while holding is
    // still off.
    if (auto held = self->held_events_.find(spec.label); held != self->held_events_.end())
      window.value()->hold_events(held->second);
    // Taken only now because `web_window` above locks the same mutex.
    std::lock_guard lock(self->windows_mutex_);
    self->windows_[spec.label] = window.value();
    return std::shared_ptr<Window>(window.value());
  });
}

std::shared_ptr<Window> App::get_window(std::string_view label) { return web_window(label); }

// Takes effect for windows created afterwards; one already open under the label is unchanged. A
// second call for a label replaces the first. This map is not covered by the windows' mutex, and
// `create_window` reads it on the main thread.
void App::hold_events(std::string label, EventNames events, std::size_t limit, ResentEvents resent) {
  held_events_[std::move(label)] = HeldEvents(std::move(events), limit, std::move(resent));
}

Status App::set_listening(std::string_view label, const std::string& event, bool listening) {
  auto window = web_window(label);
  if (!window) return Err{fmt::format("no window labelled `{}`", label)};
  // Broadcasts are delivered on the main thread, so changing the listening state there too keeps
  // the two in order.
  if (!on_main_thread()) return Err{"listening is set on the main thread"};
  window->set_listening(event, listening);
  return ok_status();
}

// Any open window will do; the map is sorted, so with "about" and "main" open the view comes from
// "about". Windows without a view are skipped, and no reference is added to the result.
WebKitWebView* App::related_view() {
  std::lock_guard lock(windows_mutex_);
  for (const auto& [label, window] : windows_) {
    if (WebKitWebView* view = window->web_view()) return view;
  }
  return nullptr;
}

std::vector<std::string> App::window_labels() {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

// The queued job holds only a weak pointer, so a pending request does not prolong the App's life
// and is dropped once the App is gone.
void App::request_exit(int status) {
  post_to_main([weak = weak_from_this(), status] {
    if (auto self = weak.lock()) self->handle_exit_request(status);
  });
}

void App::request_restart() {
  post_to_main([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    // Set before the request is handled, so it already holds when the run hook is asked.
    self->restart_pending_ = true;
    self->handle_exit_request(0);
  });
}

// The code is empty when no status was asked for, as when the last window closes; the hook can
// tell this apart from 0, though both end with status 0. A prevented exit leaves no trace here, so
// the next request asks again. Once granted, the first status stands: a request with 3 followed by
// one with 0 exits with 3.
void App::handle_exit_request(std::optional<int> code) {
  if (exit_requested_) return;
  RunEvent event{RunEvent::Kind::ExitRequested, code};
  if (run_hook_) end_process_on_panic([&] { run_hook_(handle(), event); });
  if (event.exit_prevented) return;
  exit_requested_ = true;
  exit_status_ = code.value_or(0);
  if (loop_ && g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

std::shared_ptr<TrayIcon> App::tray_by_id(std::string_view id) { return gtk_tray(id); }

// --- WebWindowHost ------------------------------------------------------------------------

std::string App::page_url(const std::string& page) const {
  std::string_view path = page;
  while (path.starts_with('/')) path.remove_prefix(1);
  return fmt::format("{}://localhost/{}", settings_.scheme, path);
}

bool App::is_app_url(const std::string& url) const {
  std::string origin = fmt::format("{}://localhost", settings_.scheme);
  return url == origin || url.starts_with(origin + "/");
}

void App::on_external_navigation(const std::string& url) {
  if (!may_open_externally(url)) {
    log::warn(kTarget, "navigation to {} refused", url);
    return;
  }
  auto opened = open_externally(url);
  if (!opened) log::warn(kTarget, "{}", opened.error());
}

// Refusals are answered here; an accepted command is answered by whoever takes it. The window's
// current address decides, so a window that has navigated elsewhere loses its commands.
void App::on_bridge_message(WebWindow& window, const std::string& message, Responder respond) {
  auto call = parse_bridge_call(message);
  if (!call) return respond(Err{call.error()});
  const std::string& command = call.value().command;
  // Capabilities cover the application's own pages only; a page from elsewhere gets
  // nothing, not even the application's commands.
  if (!is_app_url(window.url())) {
    log::warn(kTarget, "command {} from {} refused: not an application page", command, window.url());
    return respond(Err{fmt::format("Command {} not allowed by ACL", command)});
  }
  if (command.starts_with("plugin:")) {
    return route_plugin_command(window.label(), command, std::move(call.value().args), std::move(respond));
  }
  // The handler gets a copy of `respond`, leaving this one usable when the handler answers false
  // for a command it does not know. True means that the handler sees to the answer, possibly
  // later.
  Invocation invocation{command, std::move(call.value().args), window.label(), respond};
  if (!handler_ || !handler_(invocation)) respond(Err{fmt::format("Command {} not found", command)});
}

void App::route_plugin_command(const std::string& label, const std::string& identifier, Json args,
                               Responder respond) {
  // Checked on the full identifier before any lookup, so a refused window gets the same answer
  // whether or not the plugin exists.
  if (!settings_.access.allows(label, identifier)) {
    log::debug(kTarget, "window {} · {} not allowed", label, identifier);
    return respond(Err{fmt::format("Command {} not allowed by ACL", identifier)});
  }
  std::string_view rest = std::string_view(identifier).substr(std::string_view("plugin:").size());
  // For "plugin:event|listen" the rest is "event|listen" and the bar is at 5, giving the plugin
  // "event" and the command "listen". Only the first bar splits, so "a|b|c" asks plugin "a" for
  // "b|c". Without a bar there is no target, and the command is reported as not found.
  auto bar = rest.find('|');
  std::shared_ptr<Plugin> target = bar == std::string_view::npos ? nullptr : plugin(rest.substr(0, bar));
  if (target) {
    PluginCall call{std::string(rest.substr(bar + 1)), std::move(args), label, handle(), respond};
    if (target->handle(call)) return;
  }
  respond(Err{fmt::format("Command {} not found", identifier)});
}

void App::on_window_event(WebWindow& window, WindowEvent& event) {
  // Called from the toolkit's signal handlers, which a fault must not unwind through.
  if (window_hook_) end_process_on_panic([&] { window_hook_(window, event); });
}

// Closing the last window passes an empty exit code, so the run hook can recognise this case and
// keep the application running without windows. Before the start, an empty registry does not ask
// for an exit.
void App::on_window_destroyed(WebWindow& window) {
  bool last = false;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window.label());
    // Compares the object as well as the label, so a late notice from an old window cannot remove
    // a newer one registered under the same label.
    if (it != windows_.end() && it->second.get() == &window) windows_.erase(it);
    last = windows_.empty();
  }
  // Out of the registry first: whoever reacts to the event finds the window gone.
  WindowEvent destroyed{WindowEvent::Kind::Destroyed};
  // Sent after the lock is released, since the hook may look up windows and would otherwise block
  // on the same mutex.
  on_window_event(window, destroyed);
  // Like any desktop program: closing its last window asks it to exit.
  if (last && started_) handle_exit_request(std::nullopt);
}

}  // namespace velmor::shell
