/*
 * Stands in for the windows, tray icons and backend of the desktop shell, keeping in memory what
 * the application asked for so that tests can read it back. The backend creates windows and trays
 * and holds them by label or id; a window keeps a weak link back, through which closing removes
 * it. Tests steer the answers by setting failures, window state and a monitor, and play the user
 * by firing tray handlers. Every object guards its state with its own mutex and hands out copies,
 * so application threads and the test can use it at the same time.
 */
#include "support/recording_app.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace velmor::testing {

// --- RecordingWindow ----------------------------------------------------------------------

std::vector<std::string> RecordingWindow::operations() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

// The failure applies to operations and queries alike until it is replaced; an empty message ends
// it.
void RecordingWindow::fail_with(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

// An operation that is made to fail is not added to the list, so operations() shows only those
// that succeeded.
Status RecordingWindow::record(std::string operation) {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  operations_.push_back(std::move(operation));
  return ok_status();
}

// For queries whose value comes from the window's specification: a set failure takes precedence
// over the value.
template <class T>
Result<T> RecordingWindow::answer(T value) const {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  return value;
}

// These calls only leave a record. show() does not make is_visible() true, for example; the state
// queries report what set_state was last given.
Status RecordingWindow::show() { return record("show"); }
Status RecordingWindow::hide() { return record("hide"); }
Status RecordingWindow::set_focus() { return record("set_focus"); }
Status RecordingWindow::minimize() { return record("minimize"); }
Status RecordingWindow::unminimize() { return record("unminimize"); }
Status RecordingWindow::start_dragging() { return record("start_dragging"); }
Status RecordingWindow::eval(const std::string& script) { return record("eval " + script); }

// record has released the window's lock by the time the backend takes its own, so the two are
// never held together here. A close that fails leaves the window registered, and one made after
// the backend has gone is merely recorded.
Status RecordingWindow::close() {
  auto recorded = record("close");
  if (recorded.ok()) {
    if (auto backend = backend_.lock()) backend->remove_window(spec_.label);
  }
  return recorded;
}

Status RecordingWindow::set_always_on_top(bool on_top) {
  return record(fmt::format("set_always_on_top {}", on_top));
}

Status RecordingWindow::set_size(shell::LogicalSize size) {
  return record(fmt::format("set_size {}x{}", size.width, size.height));
}

Status RecordingWindow::set_position(shell::LogicalPosition position) {
  return record(fmt::format("set_position {},{}", position.x, position.y));
}

Result<bool> RecordingWindow::is_minimized() {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  return minimized_;
}

Result<bool> RecordingWindow::is_visible() {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  return visible_;
}

Result<bool> RecordingWindow::is_focused() {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  return focused_;
}

// Reports the position asked for at creation; set_position does not change it. The numbers are
// cast without applying the scale factor.
Result<shell::PhysicalPosition> RecordingWindow::inner_position() {
  auto p = spec_.position.value_or(shell::LogicalPosition{});
  return answer(shell::PhysicalPosition{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)});
}

Result<shell::PhysicalPosition> RecordingWindow::outer_position() { return inner_position(); }

// Comes from the specification too, whatever set_size recorded: a window created 800 wide still
// reports 800 after a resize, and also on a monitor with scale factor 2.
Result<shell::PhysicalSize> RecordingWindow::inner_size() {
  return answer(shell::PhysicalSize{static_cast<std::uint32_t>(spec_.inner_size.width),
                                    static_cast<std::uint32_t>(spec_.inner_size.height)});
}

Result<shell::PhysicalSize> RecordingWindow::outer_size() { return inner_size(); }

Result<double> RecordingWindow::scale_factor() {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  return monitor_ ? monitor_->scale_factor : 1.0;
}

// Having no monitor is a successful answer with an empty value, distinct from the error that
// fail_with produces.
Result<std::optional<shell::MonitorInfo>> RecordingWindow::current_monitor() {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  return monitor_;
}

// All three change under one lock, so no query sees a half-made update, though separate queries
// may fall on either side of it.
void RecordingWindow::set_state(bool minimized, bool visible, bool focused) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
  visible_ = visible;
  focused_ = focused;
}

void RecordingWindow::set_monitor(std::optional<shell::MonitorInfo> monitor) {
  std::lock_guard lock(mutex_);
  monitor_ = std::move(monitor);
}

// --- RecordingTray ------------------------------------------------------------------------

Status RecordingTray::set_menu(const shell::TrayMenu& menu) {
  std::lock_guard lock(mutex_);
  menu_ = menu;
  return ok_status();
}

// Handlers add up and are not replaced, so registering twice means being called twice;
// handler_count makes that visible to a test.
void RecordingTray::on_menu_event(shell::TrayMenuHandler handler) {
  std::lock_guard lock(mutex_);
  menu_handlers_.push_back(std::move(handler));
}

void RecordingTray::on_icon_event(shell::TrayIconHandler handler) {
  std::lock_guard lock(mutex_);
  icon_handlers_.push_back(std::move(handler));
}

std::optional<shell::TrayMenu> RecordingTray::menu() const {
  std::lock_guard lock(mutex_);
  return menu_;
}

std::size_t RecordingTray::handler_count() const {
  std::lock_guard lock(mutex_);
  return menu_handlers_.size() + icon_handlers_.size();
}

// Runs a copy of the handler list with the lock released, so that a handler can call set_menu or
// register another handler on this same tray. One added during the run is first called at the next
// choice.
void RecordingTray::choose(const shell::AppHandle& app, const std::string& item_id) const {
  std::vector<shell::TrayMenuHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = menu_handlers_;
  }
  for (const auto& handler : handlers) handler(app, item_id);
}

void RecordingTray::click(const shell::AppHandle& app, const shell::TrayIconEvent& event) const {
  std::vector<shell::TrayIconHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = icon_handlers_;
  }
  for (const auto& handler : handlers) handler(app, event);
}

// --- RecordingBackend ---------------------------------------------------------------------

Status RecordingBackend::emit(std::string_view event, const Json& payload) {
  // A refused emit is neither stored nor announced, so wait_for does not see it.
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  events_.push_back({std::string(event), payload});
  changed_.notify_all();
  return ok_status();
}

std::vector<EmittedEvent> RecordingBackend::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<EmittedEvent> RecordingBackend::events_named(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<EmittedEvent> out;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
               [&](const EmittedEvent& e) { return e.name == name; });
  return out;
}

// Waits for the `count`-th event of that name, counting from 1 and including those emitted before
// the call. With events "a", "b", "a" and a count of 2 for "a", the third entry is returned. The
// lock is released while waiting, which lets emit add events, and each wake-up counts again from
// the start. On time-out the result is empty.
std::optional<EmittedEvent> RecordingBackend::wait_for(std::string_view name, std::size_t count,
                                                       std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::optional<EmittedEvent> found;
  changed_.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& e : events_) {
      if (e.name == name && ++seen == count) {
        found = e;
        return true;
      }
    }
    return false;
  });
  return found;
}

void RecordingBackend::fail_emits_with(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

// The label must be free among the open windows; closing a window frees it again. created_ keeps
// every specification, including those of windows closed since. The weak link given to the window
// is empty unless the backend itself is owned by a shared_ptr, and close could not unregister the
// window then.
Result<std::shared_ptr<shell::Window>> RecordingBackend::create_window(const shell::WindowSpec& spec) {
  std::lock_guard lock(mutex_);
  if (!creation_failure_.empty()) return Err{creation_failure_};
  if (windows_.contains(spec.label)) return Err{fmt::format("a window labelled `{}` already exists", spec.label)};
  auto window = std::make_shared<RecordingWindow>(spec, weak_from_this());
  windows_[spec.label] = window;
  created_.push_back(spec);
  return std::shared_ptr<shell::Window>(window);
}

// Takes no lock of its own, since window() does the locking.
std::shared_ptr<shell::Window> RecordingBackend::get_window(std::string_view label) { return window(label); }

std::shared_ptr<RecordingWindow> RecordingBackend::window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> RecordingBackend::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

std::vector<shell::WindowSpec> RecordingBackend::created_windows() const {
  std::lock_guard lock(mutex_);
  return created_;
}

void RecordingBackend::fail_window_creation_with(std::string message) {
  std::lock_guard lock(mutex_);
  creation_failure_ = std::move(message);
}

// A label that is not registered is ignored, so closing a window a second time just records
// another "close". A test that still holds the window can go on reading its operations.
void RecordingBackend::remove_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

// Only notes the status; the process goes on running. A wait_for in progress wakes, finds no new
// event and continues to wait.
void RecordingBackend::request_exit(int status) {
  std::lock_guard lock(mutex_);
  exit_requests_.push_back(status);
  changed_.notify_all();
}

void RecordingBackend::request_restart() {
  std::lock_guard lock(mutex_);
  ++restart_requests_;
}

std::vector<int> RecordingBackend::exit_requests() const {
  std::lock_guard lock(mutex_);
  return exit_requests_;
}

int RecordingBackend::restart_requests() const {
  std::lock_guard lock(mutex_);
  return restart_requests_;
}

std::shared_ptr<RecordingTray> RecordingBackend::add_tray(std::string id) {
  std::lock_guard lock(mutex_);
  // The id is copied here and moved only in the next statement. Adding a tray under an id already
  // in use replaces the entry, while holders of the earlier tray keep theirs.
  auto tray = std::make_shared<RecordingTray>(id);
  trays_[std::move(id)] = tray;
  return tray;
}

std::shared_ptr<shell::TrayIcon> RecordingBackend::tray_by_id(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

}  // namespace velmor::testing
