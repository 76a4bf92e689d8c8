#pragma once
// The co-pilot pop-out: an always-on-top window beside the call with the live co-pilot
// of the running recording. While it is open it replaces the recording pill.
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"
#include "src/companion/companion_placement.hpp"

namespace velmor::copilot_popout_window {

inline constexpr std::string_view kLabel = "copilot-popout";

// Bottom right of the monitor, 24 logical pixels from its bottom and right edges;
// (876, 116) when the monitor is unknown.
shell::LogicalPosition popout_position(const std::optional<companion_placement::LogicalArea>& monitor);

// Everything the pop-out is created with; the meeting id goes into its address as is.
shell::WindowSpec popout_spec(const std::string& meeting_id, shell::LogicalPosition position);

// Brings the open pop-out forward (its page keeps the meeting it has) or creates it for
// `meeting_id`, which hides the pill; fails with "create copilot popout window: {}".
Status show_copilot_popout(const shell::AppHandle& app, const std::string& meeting_id);

// Closes the pop-out if it exists and re-evaluates the pill; never fails.
void hide_copilot_popout(const shell::AppHandle& app);

}  // namespace velmor::copilot_popout_window
