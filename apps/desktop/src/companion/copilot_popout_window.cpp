/*
 * Opens, refreshes and closes the co-pilot pop-out and keeps the recording pill in step with it.
 * Showing first looks for an open window by label; when there is none, it takes a position from
 * the main window's monitor, builds the spec and creates the window. After a creation or a close
 * the pill is re-evaluated, because its own check looks for this window's label.
 */
#include "src/companion/copilot_popout_window.hpp"

#include <fmt/format.h>

#include "src/companion/pill_window.hpp"

namespace velmor::copilot_popout_window {
namespace {

constexpr double kWidth = 380;
constexpr double kHeight = 580;
constexpr double kMargin = 24;
// The same point popout_position gives for a 1280 by 720 area at the origin: 1280 - 380 - 24 = 876
// and 720 - 580 - 24 = 116.
constexpr shell::LogicalPosition kFallback{876, 116};

}  // namespace

shell::LogicalPosition popout_position(const std::optional<companion_placement::LogicalArea>& monitor) {
  if (!monitor) return kFallback;
  return {monitor->x + monitor->width - kWidth - kMargin, monitor->y + monitor->height - kHeight - kMargin};
}

shell::WindowSpec popout_spec(const std::string& meeting_id, shell::LogicalPosition position) {
  shell::WindowSpec spec;
  spec.label = std::string(kLabel);
  // The page follows the running recording itself; the id is only where it starts.
  spec.page = "copilot-popout?meeting_id=" + meeting_id;
  spec.title = "Velmor co-pilot";
  spec.inner_size = {kWidth, kHeight};
  spec.min_inner_size = shell::LogicalSize{300, 360};
  spec.position = position;
  spec.decorations = false;
  spec.transparent = true;
  spec.always_on_top = true;
  spec.resizable = true;
  return spec;
}

Status show_copilot_popout(const shell::AppHandle& app, const std::string& meeting_id) {
  if (auto popout = app.get_window(kLabel)) {
    (void)popout->show();
    (void)popout->set_always_on_top(true);
    (void)popout->set_focus();
    return ok_status();
  }
  auto spec = popout_spec(meeting_id, popout_position(companion_placement::main_monitor_area(app)));
  if (auto created = app.create_window(spec); !created) {
    return Err{fmt::format("create copilot popout window: {}", created.error())};
  }
  pill_window::sync_pill_visibility(app);
  return ok_status();
}

void hide_copilot_popout(const shell::AppHandle& app) {
  if (auto popout = app.get_window(kLabel)) (void)popout->close();
  pill_window::sync_pill_visibility(app);
}

}  // namespace velmor::copilot_popout_window
