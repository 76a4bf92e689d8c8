/*
 * Converts a monitor's rectangle from physical to logical pixels, giving nullopt when the window,
 * monitor or scale is unusable.
 */
#include "src/companion/companion_placement.hpp"

#include "src/lib.hpp"

namespace velmor::companion_placement {

std::optional<LogicalArea> logical_area(const shell::MonitorInfo& monitor) {
  const double s = monitor.scale_factor;
  // The negated test also refuses NaN. At scale 2, a 3840-pixel width becomes 1920.
  if (!(s > 0)) return std::nullopt;
  return LogicalArea{monitor.position.x / s, monitor.position.y / s, monitor.size.width / s, monitor.size.height / s};
}

std::optional<LogicalArea> main_monitor_area(const shell::AppHandle& app) {
  auto main = app.get_window(kMainWindowLabel);
  if (!main) return std::nullopt;
  auto monitor = main->current_monitor();
  if (!monitor.ok() || !monitor.value()) return std::nullopt;
  return logical_area(*monitor.value());
}

}  // namespace velmor::companion_placement
