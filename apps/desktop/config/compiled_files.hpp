#pragma once
// Small files compiled into the executable (the window capabilities and the icons),
// by their path below apps/desktop/config ("capabilities/main.json", "icons/tray.png").
#include <optional>
#include <span>
#include <string_view>

namespace velmor::config {

std::optional<std::span<const unsigned char>> compiled_file(std::string_view name);

}  // namespace velmor::config
