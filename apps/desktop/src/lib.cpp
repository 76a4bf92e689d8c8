#include "src/lib.hpp"

#include <pthread.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "config/app_config.hpp"
#include "config/embedded_assets.hpp"
#include "shell/app.hpp"
#include "shell/capabilities.hpp"
#include "shell/deep_link.hpp"
#include "shell/log.hpp"
#include "shell/panic.hpp"
#include "shell/plugins.hpp"
#include "shell/plugins/updater_plugin.hpp"
#include "shell/updater/install.hpp"
#include "shell/runtime.hpp"
#include "shell/single_instance.hpp"
#include "src/recording/audio.hpp"
#include "src/commands.hpp"
#include "src/companion/copilot_popout_window.hpp"
#include "src/exit.hpp"
#include "src/companion/meeting_banner_window.hpp"
#include "src/recording/mic_monitor.hpp"
#include "src/companion/pill_window.hpp"

namespace velmor {

std::atomic<bool> FIRST_HIDE_SHOWN{false};

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Everything compiled in that the shell needs: configuration, the embedded interface
// and the windows' access list.
struct AppContext {
  const config::AppConfig* config;
  config::AssetResolver assets;
  shell::AccessList access;
};

AppContext create_context() {
  AppContext context{&config::app_config(), config::AssetResolver(config::embedded_asset_table()), {}};
  if (!context.assets.lookup("/index.html")) throw std::runtime_error("the embedded interface has no entry page");
  auto access = shell::resolve_capabilities(config::capability_documents(), shell::shell_permission_manifest());
  if (!access) throw std::runtime_error(access.error());
  context.access = std::move(access.value());
  return context;
}

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

// Builds the application context on its own thread with an 8 MiB stack and waits for it.
AppContext create_context_on_large_stack() {
  struct Job {
    std::optional<AppContext> context;
    bool panicked = false;
    std::string cause;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        pthread_setname_np(pthread_self(), "context-create");
        try {
          job->context.emplace(create_context());
        } catch (const std::exception& e) {
          job->panicked = true;
          job->cause = e.what();
        } catch (...) {
          job->panicked = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) fatal(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc)));
  pthread_join(thread, nullptr);
  if (job.panicked || !job.context) {
    std::fprintf(stderr, "creating the generated application context panicked%s%s\n", job.cause.empty() ? "" : ": ",
                 job.cause.c_str());
    std::exit(101);
  }
  return std::move(*job.context);
}

log::Settings log_settings() {
  log::Settings settings;
  settings.global = log::Level::Info;
  settings.targets = {
      {"velmor", log::Level::Info},
      {std::string(log::targets::kAudioDevice), log::Level::Warn},
      {std::string(log::targets::kWebSocket), log::Level::Warn},
      {std::string(log::targets::kWebSocketStream), log::Level::Warn},
      {std::string(log::targets::kHttp), log::Level::Warn},
      {std::string(log::targets::kTls), log::Level::Warn},
  };
  const auto& identity = config::app_config().identity;
  settings.file = log::default_log_dir(identity.identifier) / (std::string(identity.product_name) + ".log");
  return settings;
}

// The command line as the kernel recorded it: the program, then its arguments.
std::vector<std::string> command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    parts.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<unsigned char> icon_bytes(std::string_view path) {
  auto bytes = config::compiled_icon(path);
  return {bytes.begin(), bytes.end()};
}

shell::WindowSpec main_window_spec(const config::WindowConfig& w) {
  shell::WindowSpec spec;
  spec.label = w.label;
  spec.page = w.page;
  spec.title = w.title;
  spec.inner_size = {w.width, w.height};
  spec.min_inner_size = shell::LogicalSize{w.min_width, w.min_height};
  spec.centered = w.centered;
  spec.theme = w.dark_theme ? shell::Theme::Dark : shell::Theme::Light;
  spec.resizable = w.resizable;
  spec.decorations = w.decorations;
  spec.visible = w.visible;
  spec.focused = w.focused;
  spec.shadow = w.shadow;
  spec.transparent = w.transparent;
  spec.always_on_top = w.always_on_top;
  return spec;
}

shell::AppSettings app_settings(AppContext& context, std::vector<std::string> arguments) {
  const config::AppConfig& c = *context.config;
  shell::AppSettings settings;
  settings.identity = {std::string(c.identity.product_name), std::string(c.identity.version),
                       std::string(c.identity.identifier)};
  settings.assets = [resolver = context.assets](std::string_view path) -> std::optional<shell::Asset> {
    auto asset = resolver.lookup(path);
    if (!asset) return std::nullopt;
    return shell::Asset{std::move(asset->bytes), std::move(asset->content_type)};
  };
  const bool automation = std::find(arguments.begin(), arguments.end(), "--automation") != arguments.end();
  settings.security_policy = [hashes = context.assets.script_hashes(), automation](std::string_view nonce) {
    return config::page_security_policy(hashes, nonce, automation);
  };
  settings.access = std::move(context.access);
  settings.windows = {main_window_spec(c.main_window)};
  settings.tray = shell::TrayIconSpec{std::string(c.tray_icon.id), icon_bytes(c.tray_icon.icon_path),
                                      std::string(c.tray_icon.tooltip)};
  settings.window_icon_png = icon_bytes(c.default_window_icon);
  settings.arguments = std::move(arguments);
  return settings;
}

shell::updater::UpdaterSettings updater_settings(const std::vector<std::string>& arguments) {
  const config::AppConfig& c = config::app_config();
  shell::updater::UpdaterSettings settings{c.updater.endpoints, c.updater.public_key, std::string(c.identity.version),
                                           shell::updater::running_executable()};
  // A test build started for WebDriver: the test's release server and key count only once
  // a WebDriver session actually drives the program.
  settings.webdriver_overrides = shell::updater::kTestOverridesBuiltIn &&
                                 std::find(arguments.begin(), arguments.end(), "--automation") != arguments.end();
  return settings;
}

// Starts the program again in place of this process (after an update, for instance).
[[noreturn]] void restart_process(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  // The path, not /proc/self/exe: after an update that link names the replaced file.
  std::filesystem::path executable = shell::updater::running_executable();
  execv(executable.empty() ? "/proc/self/exe" : executable.c_str(), argv.data());
  fatal(fmt::format("restart failed: {}", std::strerror(errno)));
}

}  // namespace

std::string vault_hash_prefix() {
  // 33 bytes: identifier (18) + ":vault-key:" (11) + "v001" (4).
  std::string prefix(config::app_config().identity.identifier);
  prefix += ":vault-key:";
  prefix += "v001";
  return prefix;
}

std::array<std::uint8_t, 32> vault_hash(std::string_view password) {
  std::string input = vault_hash_prefix();
  input.append(password);
  std::array<std::uint8_t, 32> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(input.data()), input.size());
  return digest;
}

void raise_main_window(const shell::AppHandle& app) {
  auto main = app.get_window(kMainWindowLabel);
  if (!main) return;
  (void)main->unminimize();
  (void)main->show();
  (void)main->set_focus();
}

void handle_tray_menu_event(const shell::AppHandle& app, const std::string& item_id) {
  if (item_id == "tray_show") {
    raise_main_window(app);
  } else if (item_id == "tray_quit") {
    app.request_exit(0);
  }
}

void handle_tray_icon_event(const shell::AppHandle& app, const shell::TrayIconEvent& event) {
  using Event = shell::TrayIconEvent;
  if (event.kind == Event::Kind::Click && event.button == Event::Button::Left &&
      event.state == Event::ButtonState::Up) {
    raise_main_window(app);
  }
}

void handle_window_event(const shell::AppHandle& app, shell::Window& window, shell::WindowEvent& event) {
  using Kind = shell::WindowEvent::Kind;
  if (window.label() == kMainWindowLabel) {
    if (event.kind == Kind::CloseRequested) {
      // The main window lives as long as the program: closing it only hides it.
      event.prevent_close();
      (void)window.hide();
      if (!FIRST_HIDE_SHOWN.exchange(true)) (void)app.emit("first_hide_to_tray", nullptr);
    } else if (event.kind == Kind::FocusChanged) {
      pill_window::sync_pill_visibility(app);
      if (event.focused) rt::spawn_job([app] { meeting_banner_window::hide_meeting_banner(app); });
    }
  } else if (window.label() == copilot_popout_window::kLabel && event.kind == Kind::Destroyed) {
    pill_window::sync_pill_visibility(app);
  }
}

void install_panic_hook(const shell::AppHandle& app) {
  wrap_panic_hook([&app](PanicHook previous) -> PanicHook {
    return [app, previous = std::move(previous)](const PanicInfo& info) {
      if (previous) previous(info);  // the usual report on standard error comes first
      Json payload{{"location", info.location}, {"message", info.message}};
      (void)app.emit("native_panic", payload);
      log::error(kLibTarget, "native panic at {}: {}", info.location.empty() ? "<unknown>" : info.location,
                 info.message);
    };
  });
}

Status setup_app(const shell::AppHandle& app, ControlServerState& control_server) {
  install_panic_hook(app);
  control_server::start_and_store(control_server, [app] { return audio::stop_recording_internal(app); });
  mic_monitor::start(app);

  auto tray = app.tray_by_id(config::app_config().tray_icon.id);
  if (!tray) return ok_status();
  shell::TrayMenu menu{{
      shell::TrayMenuEntry::item("tray_show", "Open Velmor"),
      shell::TrayMenuEntry::separator(),
      shell::TrayMenuEntry::item("tray_quit", "Quit Velmor"),
  }};
  (void)tray->set_menu(menu);
  tray->on_menu_event(handle_tray_menu_event);
  tray->on_icon_event(handle_tray_icon_event);
  return ok_status();
}

namespace {

// Enough for hours of speech: a page that never listens again cannot grow it without end.
constexpr std::size_t kHeldTranscriptEvents = 20'000;
// The finals a reloading page may have been handed and not yet stored: far more than
// arrive while one insert is in flight. The page takes again only those not stored.
constexpr std::size_t kResentTranscriptFinals = 200;

void run_app() {
  if (sodium_init() < 0) fatal("error while building velmor: libsodium failed to initialise");
  const config::AppConfig& c = config::app_config();
  auto control_server = std::make_shared<ControlServerState>();
  auto picked_paths = std::make_shared<shell::FsScope>();
  std::shared_ptr<shell::App> app;
  std::vector<std::string> command = command_line();
  std::vector<std::string> arguments(command.empty() ? command.end() : command.begin() + 1, command.end());

  shell::Builder builder;
  builder
      .plugin(std::make_shared<shell::SingleInstancePlugin>(
          [](const shell::AppHandle& handle, const std::vector<std::string>&, const std::string&) {
            raise_main_window(handle);
          }))
      .plugin(std::make_shared<shell::DeepLinkPlugin>(
          std::vector<std::string>(c.deep_link_schemes.begin(), c.deep_link_schemes.end())))
      .plugin(shell::log_plugin(log_settings()))
      .plugin(shell::opener_plugin())
      .plugin(shell::fs_plugin(picked_paths))
      .plugin(shell::dialog_plugin(picked_paths))
      .plugin(shell::os_plugin())
      .plugin(shell::notification_plugin())
      .plugin(shell::process_plugin())
      .plugin(shell::updater_plugin(updater_settings(arguments)));
  // The vault joins the plugins with its module.
  builder.invoke_handler([&app, control_server](shell::Invocation& invocation) {
    return dispatch(CommandContext{app->handle(), *control_server}, invocation);
  });
  builder.setup([control_server](const shell::AppHandle& handle) { return setup_app(handle, *control_server); });
  builder.on_window_event(
      [&app](shell::Window& window, shell::WindowEvent& event) { handle_window_event(app->handle(), window, event); });

  AppContext context = create_context_on_large_stack();
  auto built = builder.build(app_settings(context, std::move(arguments)));
  if (!built) fatal(fmt::format("error while building velmor: {}", built.error()));
  app = built.value();
  // Only the main window saves a recording's transcript: a final emitted while its page
  // reloads (or recovers from an ended web process) waits for the page to listen again,
  // and the finals the old page was handed last come again, for it may not have stored them.
  // Only the main window acts on deep links, and a link that comes while its interface is
  // still starting or reloading waits for it the same way. A link is not handed again: the
  // page may already have acted on it.
  app->hold_events("main",
                   {"transcript_final", "transcript_metadata", "transcript_error", std::string(shell::kNewUrlEvent)},
                   kHeldTranscriptEvents, shell::ResentEvents{{"transcript_final"}, kResentTranscriptFinals});
  log::info(kLibTarget, "velmor {} started", c.identity.version);

  int status = app->run(handle_run_event);
  if (app->restart_pending()) restart_process(command);
  // Worker threads of the runtime may still run: leave without running destructors.
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

void run() {
  // A fault escaping start-up or the event loop ends the process as a panic does.
  try {
    run_app();
  } catch (...) {
    report_panic(std::current_exception());
    std::fflush(nullptr);
    _exit(101);
  }
}

}  // namespace velmor
