#pragma once
// A window of the application, addressed by its label. Every operation may be called
// from any thread: the shell posts it to the main thread. Operations on an existing
// window answer a Status that callers may ignore; queries answer a value or an error.
#include <optional>
#include <string>

#include "shell/geometry.hpp"
#include "shell/result.hpp"

namespace velmor::shell {

enum class Theme { Light, Dark };

// Everything a window is created with. Sizes and positions are logical pixels.
struct WindowSpec {
  std::string label;
  // The application page: a path with optional query, relative to the interface's root
  // ("index.html", "floating-pill", "copilot-popout?meeting_id=42").
  std::string page = "index.html";
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalPosition> position;  // none: centred or placed by the window manager
  bool centered = false;
  bool decorations = true;
  bool transparent = false;  // both the window and its web view
  bool always_on_top = false;
  bool resizable = true;
  bool shadow = true;
  bool focused = true;  // takes the focus when first shown
  bool visible = true;
  std::optional<Theme> theme;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  // Asks the window to close, as its close button does: the window-event hook may
  // prevent it; otherwise the window is destroyed.
  virtual Status close() = 0;
  virtual Status set_focus() = 0;
  virtual Status minimize() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_always_on_top(bool on_top) = 0;
  virtual Status set_size(LogicalSize size) = 0;
  virtual Status set_position(LogicalPosition position) = 0;
  // Starts moving the window with the pointer, from the last button press in it.
  virtual Status start_dragging() = 0;
  // Runs a script in the window's page; its result is not waited for.
  virtual Status eval(const std::string& script) = 0;

  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<PhysicalPosition> inner_position() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<double> scale_factor() = 0;
  // The monitor that holds the window; none when it is unknown (a window never shown).
  virtual Result<std::optional<MonitorInfo>> current_monitor() = 0;
};

// What the shell reports about a window to the window-event hook.
struct WindowEvent {
  enum class Kind { CloseRequested, FocusChanged, Destroyed };
  Kind kind;
  bool focused = false;  // FocusChanged: gained (true) or lost (false)

  // CloseRequested only: keeps the window open.
  void prevent_close() { close_prevented = true; }
  bool close_prevented = false;
};

}  // namespace velmor::shell
