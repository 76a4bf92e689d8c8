#pragma once
// The status-bar item ("tray icon") and its menu. A menu is plain data until it is set
// on an icon; the shell delivers menu choices and pointer events on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace velmor::shell {

class AppHandle;

struct TrayMenuEntry {
  enum class Kind { Item, Separator };
  Kind kind = Kind::Item;
  std::string id;
  std::string label;
  bool enabled = true;

  static TrayMenuEntry item(std::string id, std::string label, bool enabled = true) {
    return {Kind::Item, std::move(id), std::move(label), enabled};
  }
  static TrayMenuEntry separator() { return {Kind::Separator, {}, {}, true}; }
};

struct TrayMenu {
  std::vector<TrayMenuEntry> entries;
};

// A pointer event on the icon itself (not on its menu).
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Up, Down };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  ButtonState state = ButtonState::Up;
};

using TrayMenuHandler = std::function<void(const AppHandle&, const std::string& item_id)>;
using TrayIconHandler = std::function<void(const AppHandle&, const TrayIconEvent&)>;

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual const std::string& id() const = 0;
  virtual Status set_menu(const TrayMenu& menu) = 0;
  virtual void on_menu_event(TrayMenuHandler handler) = 0;
  // Linux status-bar hosts (StatusNotifierItem) report no pointer events of the icon
  // to the application; they open the menu themselves. The handler is kept for hosts
  // that do.
  virtual void on_icon_event(TrayIconHandler handler) = 0;
};

}  // namespace velmor::shell
