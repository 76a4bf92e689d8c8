#pragma once
// The recording pill: a tiny always-on-top window at the top right of the screen that
// shows the input level while a recording runs and the main window is not in front.
// Also the command that brings the main window forward on a given meeting.
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"
#include "src/companion/companion_placement.hpp"

namespace velmor::pill_window {

inline constexpr std::string_view kLabel = "pill";
inline constexpr std::string_view kTarget = "velmor_lib::pill_window";

// Top right of the monitor, 24 logical pixels from its top and right edges; (1206, 24)
// when the monitor is unknown.
shell::LogicalPosition pill_position(const std::optional<companion_placement::LogicalArea>& monitor);

// Everything the pill window is created with.
shell::WindowSpec pill_spec(shell::LogicalPosition position);

// True while recording, with no co-pilot pop-out open (it replaces the pill), and the
// main window not visible, unminimized and focused at once.
bool should_show_pill(const shell::AppHandle& app);

// Starts a task on the shared runtime that shows or hides the pill as `should_show_pill`
// says; returns at once.
void sync_pill_visibility(const shell::AppHandle& app);

// Shows the existing pill (kept where it is) or creates it; fails with
// "create pill window: {}".
Status show_recording_pill(const shell::AppHandle& app);

// Closes the pill if it exists; never fails.
void hide_recording_pill(const shell::AppHandle& app);

// Raises "main", then tells every window to open the meeting ("open_meeting"); fails with
// "emit open_meeting: {}".
Status focus_main_and_open_meeting(const shell::AppHandle& app, const std::string& meeting_id);

}  // namespace velmor::pill_window
