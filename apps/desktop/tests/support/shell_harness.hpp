#pragma once
// An in-process desktop shell for GUI tests: the real GTK + WebKitGTK application with
// the real dispatcher, capabilities and plugins, serving a small fixture interface, in
// a private set of XDG directories. The test thread is the main thread; waiting pumps
// the main loop.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/fs_scope.hpp"
#include "src/lib.hpp"
#include "src/transcriber/deepgram.hpp"
#include "support/temp_dir.hpp"

namespace velmor::testing {

using namespace std::chrono_literals;

class ShellHarness {
 public:
  struct Options {
    // Files of the fixture interface by path; default: an entry page with one hashed
    // module script, an inline script and a module worker.
    std::map<std::string, std::string> files;
    bool main_window = true;
    bool tray = false;
    shell::WindowEventHook window_hook;
    // The application's own window-event and run-event hooks (instead of `window_hook`).
    bool app_hooks = false;
    // Where recordings stream their audio (default: the build's service).
    std::optional<transcriber::deepgram::DeepgramEndpoint> speech_to_text;
  };

  ShellHarness();
  explicit ShellHarness(Options options);
  static Options with_tray() {
    Options options;
    options.tray = true;
    return options;
  }
  ~ShellHarness();

  shell::App& app() { return *app_; }
  shell::AppHandle handle() { return app_->handle(); }
  ControlServerState& control_server() { return control_; }
  const std::filesystem::path& dir() const { return dir_.path(); }

  // Pumps the main loop until `done` holds; false after `timeout`.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s);
  void pump_for(std::chrono::milliseconds duration);

  // Waits until the window's page has loaded with its bridge.
  bool wait_for_page(const std::string& label);
  // Runs `body` as an async function in the window's page; its resolved value, or the
  // rejection's message.
  Result<Json> run(const std::string& label, const std::string& body);
  // `invoke(command, args)` from the window's page.
  Result<Json> invoke(const std::string& label, const std::string& command, const Json& args = Json::object());

  // The standard fixture files.
  static std::map<std::string, std::string> fixture_files();
  // A window of the shape of the companion windows.
  static shell::WindowSpec companion_spec(const std::string& label, shell::LogicalPosition position);

 private:
  TempDir dir_;
  ControlServerState control_;
  std::shared_ptr<shell::FsScope> scope_ = std::make_shared<shell::FsScope>();
  std::shared_ptr<shell::App> app_;
};

}  // namespace velmor::testing
