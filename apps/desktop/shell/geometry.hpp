#pragma once
// Positions and sizes of windows and monitors. Logical pixels are what the application
// reasons in; physical pixels are logical pixels times the monitor's scale factor.
#include <cstdint>
#include <string>

namespace velmor::shell {

struct LogicalPosition {
  double x = 0, y = 0;
};

struct LogicalSize {
  double width = 0, height = 0;
};

struct PhysicalPosition {
  std::int32_t x = 0, y = 0;
};

struct PhysicalSize {
  std::uint32_t width = 0, height = 0;
};

struct MonitorInfo {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

}  // namespace velmor::shell
