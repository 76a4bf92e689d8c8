#pragma once
// An application backend for tests: records every emitted event, every window created
// and every operation on it, exit requests and the tray, and lets a test wait for an
// event, so code that emits events or drives windows is testable without a GUI.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"

namespace velmor::testing {

struct EmittedEvent {
  std::string name;
  Json payload;
};

class RecordingBackend;

// A window that records what is done to it ("show", "set_size 360x140", "eval <script>")
// and answers queries from its public fields.
class RecordingWindow : public shell::Window {
 public:
  RecordingWindow(shell::WindowSpec spec, std::weak_ptr<RecordingBackend> backend)
      : spec_(std::move(spec)), backend_(std::move(backend)) {}

  const std::string& label() const override { return spec_.label; }
  const shell::WindowSpec& spec() const { return spec_; }
  std::vector<std::string> operations() const;
  // Makes every later operation and query fail with this text (empty: succeed again).
  void fail_with(std::string message);

  Status show() override;
  Status hide() override;
  Status close() override;  // records "close" and removes the window from the backend
  Status set_focus() override;
  Status minimize() override;
  Status unminimize() override;
  Status set_always_on_top(bool on_top) override;
  Status set_size(shell::LogicalSize size) override;
  Status set_position(shell::LogicalPosition position) override;
  Status start_dragging() override;
  Status eval(const std::string& script) override;

  Result<bool> is_minimized() override;
  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<shell::PhysicalPosition> inner_position() override;
  Result<shell::PhysicalPosition> outer_position() override;
  Result<shell::PhysicalSize> inner_size() override;
  Result<shell::PhysicalSize> outer_size() override;
  Result<double> scale_factor() override;
  Result<std::optional<shell::MonitorInfo>> current_monitor() override;

  // Query answers (guarded by the window's lock through the setters below).
  void set_state(bool minimized, bool visible, bool focused);
  void set_monitor(std::optional<shell::MonitorInfo> monitor);

 private:
  Status record(std::string operation);
  template <class T>
  Result<T> answer(T value) const;

  shell::WindowSpec spec_;
  std::weak_ptr<RecordingBackend> backend_;
  mutable std::mutex mutex_;
  std::vector<std::string> operations_;
  std::string failure_;
  bool minimized_ = false, visible_ = true, focused_ = false;
  std::optional<shell::MonitorInfo> monitor_;
};

// A tray icon that records its menu and lets a test choose an item or click the icon.
class RecordingTray : public shell::TrayIcon {
 public:
  explicit RecordingTray(std::string id) : id_(std::move(id)) {}
  const std::string& id() const override { return id_; }
  Status set_menu(const shell::TrayMenu& menu) override;
  void on_menu_event(shell::TrayMenuHandler handler) override;
  void on_icon_event(shell::TrayIconHandler handler) override;

  std::optional<shell::TrayMenu> menu() const;
  std::size_t handler_count() const;
  void choose(const shell::AppHandle& app, const std::string& item_id) const;
  void click(const shell::AppHandle& app, const shell::TrayIconEvent& event) const;

 private:
  std::string id_;
  mutable std::mutex mutex_;
  std::optional<shell::TrayMenu> menu_;
  std::vector<shell::TrayMenuHandler> menu_handlers_;
  std::vector<shell::TrayIconHandler> icon_handlers_;
};

class RecordingBackend : public shell::AppBackend, public std::enable_shared_from_this<RecordingBackend> {
 public:
  Status emit(std::string_view event, const Json& payload) override;

  std::vector<EmittedEvent> events() const;
  std::vector<EmittedEvent> events_named(std::string_view name) const;
  // Waits until `count` events called `name` have been emitted; answers the last of them.
  std::optional<EmittedEvent> wait_for(std::string_view name, std::size_t count = 1,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Makes every later emit fail with this text (empty: succeed again).
  void fail_emits_with(std::string message);

  // Windows: created as RecordingWindows; a label in use fails as in the shell.
  Result<std::shared_ptr<shell::Window>> create_window(const shell::WindowSpec& spec) override;
  std::shared_ptr<shell::Window> get_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  std::shared_ptr<RecordingWindow> window(std::string_view label);
  // Every window spec created so far, in order (closed windows included).
  std::vector<shell::WindowSpec> created_windows() const;
  // Makes every later window creation fail with this text (empty: succeed again).
  void fail_window_creation_with(std::string message);
  void remove_window(std::string_view label);

  void request_exit(int status) override;
  void request_restart() override;
  std::vector<int> exit_requests() const;
  int restart_requests() const;

  std::shared_ptr<RecordingTray> add_tray(std::string id);
  std::shared_ptr<shell::TrayIcon> tray_by_id(std::string_view id) override;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<EmittedEvent> events_;
  std::string failure_;
  std::map<std::string, std::shared_ptr<RecordingWindow>, std::less<>> windows_;
  std::vector<shell::WindowSpec> created_;
  std::string creation_failure_;
  std::vector<int> exit_requests_;
  int restart_requests_ = 0;
  std::map<std::string, std::shared_ptr<RecordingTray>, std::less<>> trays_;
};

// A handle on a fresh recording backend.
struct RecordingApp {
  std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
  shell::AppHandle handle{backend};
};

}  // namespace velmor::testing
