#pragma once
// Where the companion windows (recording pill, co-pilot pop-out, meeting banner) appear:
// in logical pixels, relative to the monitor that holds the main window, so they show up
// on the screen the user works on. Each window falls back to a fixed point when that
// monitor is unknown.
#include <optional>

#include "shell/app_handle.hpp"
#include "shell/geometry.hpp"

namespace velmor::companion_placement {

// A monitor's rectangle in logical pixels.
struct LogicalArea {
  double x = 0, y = 0, width = 0, height = 0;
};

// The monitor's position and size divided by its scale factor; none for a scale factor
// that is not positive.
std::optional<LogicalArea> logical_area(const shell::MonitorInfo& monitor);

// The logical area of the monitor "main" is on; none when there is no "main", its
// monitor is unknown or asking for it fails.
std::optional<LogicalArea> main_monitor_area(const shell::AppHandle& app);

}  // namespace velmor::companion_placement
