#pragma once
// The application handle: a cheap, copyable reference to the running application that
// any thread may hold. Its backend is the GTK shell in the program and a recording
// double in tests, so code that emits events or drives windows is testable without a GUI.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"

namespace velmor::shell {

class AppBackend {
 public:
  virtual ~AppBackend() = default;
  // Sends an event with its payload to every window. Callable from any thread.
  virtual Status emit(std::string_view event, const Json& payload) = 0;

  // Creates a window and its web view; the error is the shell's text (a label already
  // in use, no display, ...). Callable from any thread.
  virtual Result<std::shared_ptr<Window>> create_window(const WindowSpec& spec) {
    return Err{"cannot create window `" + spec.label + "`: this application has no windows"};
  }
  // The window with this label, or null when there is none.
  virtual std::shared_ptr<Window> get_window(std::string_view /*label*/) { return nullptr; }
  virtual std::vector<std::string> window_labels() { return {}; }

  // Asks the application to exit with `status`. The run-event hook sees the request
  // first and may prevent it. Callable from any thread.
  virtual void request_exit(int /*status*/) {}
  // Asks the application to exit and start again.
  virtual void request_restart() {}

  // The status-bar icon with this id, or null when there is none (or no tray at all).
  virtual std::shared_ptr<TrayIcon> tray_by_id(std::string_view /*id*/) { return nullptr; }
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppBackend> backend) : backend_(std::move(backend)) {}

  Status emit(std::string_view event, const Json& payload) const { return backend_->emit(event, payload); }
  Result<std::shared_ptr<Window>> create_window(const WindowSpec& spec) const { return backend_->create_window(spec); }
  std::shared_ptr<Window> get_window(std::string_view label) const { return backend_->get_window(label); }
  void request_exit(int status) const { backend_->request_exit(status); }
  void request_restart() const { backend_->request_restart(); }
  std::shared_ptr<TrayIcon> tray_by_id(std::string_view id) const { return backend_->tray_by_id(id); }

  AppBackend& backend() const { return *backend_; }

 private:
  std::shared_ptr<AppBackend> backend_;
};

}  // namespace velmor::shell
