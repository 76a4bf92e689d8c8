/*
 * Assembles the real shell application inside the test process, over in-memory files, and lets the
 * test thread act as its main loop. The constructor prepares settings, plugins and hooks, builds
 * the application and starts it, throwing on failure. From then on nothing in the windows advances
 * unless the test pumps: run() posts a script and pumps until its answer arrives, and invoke() and
 * wait_for_page() are built on run(). The destructor pumps too, so that background holders can let
 * go of the application.
 */
#include "support/shell_harness.hpp"

#include <glib.h>
#include <sodium.h>

#include <stdexcept>
#include <thread>

#include "config/app_config.hpp"
#include "config/embedded_assets.hpp"
#include "shell/main_thread.hpp"
#include "shell/plugins.hpp"
#include "src/commands.hpp"
#include "src/exit.hpp"
#include "src/companion/pill_window.hpp"
#include "support/sanitizer_options.hpp"
#include "support/private_desktop.hpp"

namespace velmor::testing {
namespace {

// Hashes the exact bytes served, so a change of one character gives another value. The 32-byte
// digest becomes 44 padded base64 characters, and the buffer length macro also counts the
// terminating zero.
std::string script_hash(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("sha256-") + base64;
}

// The lookup order of the application protocol: the path, path.html, path/index.html,
// else the entry page.
shell::AssetSource fixture_source(std::map<std::string, std::string> files) {
  // The source owns its files, so it outlives the caller's map. With the default fixture,
  // "/settings" misses three candidates and gets "/index.html"; its content type follows that
  // candidate, not the request. Only a map without an entry page can answer nothing.
  return [files = std::move(files)](std::string_view requested) -> std::optional<shell::Asset> {
    std::string path(requested);
    for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
      auto it = files.find(candidate);
      if (it != files.end()) return shell::Asset{it->second, config::content_type_for(candidate)};
    }
    return std::nullopt;
  };
}

}  // namespace

// The two window flags let a test see which scripts ran. The module script can fill #root from the
// head because modules run after the document is parsed.
std::map<std::string, std::string> ShellHarness::fixture_files() {
  return {
      {"/index.html",
       "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Fixture</title>"
       "<script type=\"module\" src=\"/assets/app.js\"></script></head>"
       "<body><div id=\"root\"></div><script>window.inlineRan = true;</script></body></html>"},
      {"/assets/app.js", "window.appRan = true; document.getElementById('root').textContent = 'fixture';"},
      {"/assets/worker.mjs", "self.postMessage('worker-ok');"},
  };
}

// Only the label differs from the real pill window, so several such windows can be open under
// distinct labels.
shell::WindowSpec ShellHarness::companion_spec(const std::string& label, shell::LogicalPosition position) {
  shell::WindowSpec spec = pill_window::pill_spec(position);
  spec.label = label;
  return spec;
}

ShellHarness::ShellHarness() : ShellHarness(Options{}) {}

// If this throws, the destructor does not run; only the members built so far are destroyed.
ShellHarness::ShellHarness(Options options) {
  // Zero means initialised now and 1 means it already was, so a second harness in the same process
  // passes too.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  expect_gui_library_leaks();
  isolate_user_directories(dir_.path());
  if (!use_private_display()) throw std::runtime_error("no X display for the shell tests");
  if (options.files.empty()) options.files = fixture_files();

  // Only files ending in .js or .mjs are hashed: two in the default fixture. The inline script of
  // the entry page adds no hash.
  std::vector<std::string> hashes;
  for (const auto& [path, bytes] : options.files) {
    if (path.ends_with(".js") || path.ends_with(".mjs")) hashes.push_back(script_hash(bytes));
  }
  shell::AppSettings settings;
  settings.identity = {"Velmor", "0.3.36", "app.velmor.desktop"};
  settings.assets = fixture_source(options.files);
  settings.security_policy = [hashes](std::string_view nonce) {
    // The views point into the lambda's own copy of the hashes, so they stay valid for the whole
    // call.
    std::vector<std::string_view> views(hashes.begin(), hashes.end());
    return config::page_security_policy(views, nonce);
  };
  auto access = shell::resolve_capabilities(config::capability_documents(), shell::shell_permission_manifest());
  if (!access) throw std::runtime_error(access.error());
  settings.access = access.value();
  if (options.main_window) {
    shell::WindowSpec main;
    main.label = "main";
    main.title = "Velmor";
    main.inner_size = {1280, 800};
    main.min_inner_size = shell::LogicalSize{960, 600};
    main.centered = true;
    settings.windows.push_back(main);
  }
  if (options.tray) {
    auto icon = config::compiled_icon("icons/tray.png");
    settings.tray = shell::TrayIconSpec{"main-tray", {icon.begin(), icon.end()}, "Velmor"};
  }

  // The file and dialog plugins receive the same scope object, so a change either makes to it is
  // seen by both.
  shell::Builder builder;
  builder.plugin(shell::opener_plugin())
      .plugin(shell::fs_plugin(scope_))
      .plugin(shell::dialog_plugin(scope_))
      .plugin(shell::os_plugin())
      .plugin(shell::notification_plugin())
      .plugin(shell::process_plugin());
  // With app_hooks set, window_hook is ignored. The hook and the invoke handler below reach the
  // application through app_, which is filled only after build() returns and before start() is
  // called.
  if (options.app_hooks) {
    builder.on_window_event(
        [this](shell::Window& window, shell::WindowEvent& event) { handle_window_event(app_->handle(), window, event); });
  } else if (options.window_hook) {
    builder.on_window_event(options.window_hook);
  }
  auto speech_to_text =
      options.speech_to_text.value_or(transcriber::deepgram::DeepgramEndpoint::from_build_settings());
  builder.invoke_handler([this, speech_to_text](shell::Invocation& invocation) {
    return dispatch(CommandContext{app_->handle(), control_, speech_to_text}, invocation);
  });
  auto built = builder.build(std::move(settings));
  if (!built) throw std::runtime_error(built.error());
  app_ = built.value();
  if (options.app_hooks) app_->on_run_event(handle_run_event);
  auto started = app_->start();
  if (!started) throw std::runtime_error(started.error());
}

ShellHarness::~ShellHarness() {
  // Background work (a recording's stream draining, the exit watchdog) may still hold
  // the application; the last hold must end here, on the thread that owns its windows.
  pump_until([&] { return app_.use_count() == 1; }, 20s);
  // If holders remain after the 20 seconds, this drops only the harness's own hold. The short pump
  // afterwards lets the main loop handle what the teardown queued.
  app_.reset();
  pump_for(100ms);
}

// The condition is tested before the deadline, so one that already holds succeeds even with a zero
// timeout. The loop sleeps only when no event was ready, so a busy queue is drained without
// pauses. A slow `done` can overrun the timeout, as the deadline is checked only between calls.
bool ShellHarness::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The extra second keeps the deadline behind the condition: for 100 ms the condition holds at 100
// ms and the deadline falls at 1100 ms.
void ShellHarness::pump_for(std::chrono::milliseconds duration) {
  auto until = std::chrono::steady_clock::now() + duration;
  pump_until([&] { return std::chrono::steady_clock::now() > until; }, duration + 1s);
}

Result<Json> ShellHarness::run(const std::string& label, const std::string& body) {
  auto window = app_->web_window(label);
  if (!window) return Err{"no window " + label};
  // Shared with the callback because the answer may arrive after this method has timed out and
  // returned. An empty optional means no answer yet; a filled one holds the value or the
  // rejection.
  auto answer = std::make_shared<std::optional<Result<std::string>>>();
  window->call_async(body, [answer](Result<std::string> result) { *answer = std::move(result); });
  if (!pump_until([&] { return answer->has_value(); })) return Err{"the page did not answer: " + body.substr(0, 120)};
  if (!answer->value().ok()) return Err{answer->value().error()};
  return Json::parse(answer->value().value());
}

// A failed script counts as not ready and is tried again, since the page may still be loading.
// Each try pumps the loop itself, so the last one can run past the outer timeout.
bool ShellHarness::wait_for_page(const std::string& label) {
  return pump_until([&] {
    auto ready = run(label, "return document.readyState === 'complete' && !!window.__VELMOR_INTERNALS__;");
    if (ready.ok() && ready.value() == true) return true;
    pump_for(50ms);
    return false;
  });
}

Result<Json> ShellHarness::invoke(const std::string& label, const std::string& command, const Json& args) {
  // Dumping the command as JSON quotes and escapes it for the script: ping with no arguments
  // becomes invoke("ping", {}). The bridge must already exist, so wait_for_page() comes first.
  return run(label, "return await window.__VELMOR_INTERNALS__.invoke(" + Json(command).dump() + ", " + args.dump() + ");");
}

}  // namespace velmor::testing
