/*
 * Decides whether the recording pill belongs on screen and opens or closes its window to match.
 * Other code calls sync_pill_visibility after a change that may matter; it runs the check and the
 * resulting show or hide in a background job. The decision is worked out afresh from the recording
 * state and the open windows, with nothing remembered between calls. A separate command raises the
 * main window and announces the meeting to open.
 */
#include "src/companion/pill_window.hpp"

#include <fmt/format.h>

#include "shell/log.hpp"
#include "shell/runtime.hpp"
#include "src/recording/audio.hpp"
#include "src/companion/copilot_popout_window.hpp"
#include "src/lib.hpp"

namespace velmor::pill_window {
namespace {

constexpr double kWidth = 50;
constexpr double kHeight = 56;
constexpr double kMargin = 24;
// The same point pill_position gives for an area 1280 wide at the origin: 1280 - 50 - 24 = 1206.
constexpr shell::LogicalPosition kFallback{1206, 24};

// A query that fails leaves the answer that keeps the pill away.
bool answer_or(const Result<bool>& answer, bool fallback) { return answer.ok() ? answer.value() : fallback; }

}  // namespace

shell::LogicalPosition pill_position(const std::optional<companion_placement::LogicalArea>& monitor) {
  if (!monitor) return kFallback;
  return {monitor->x + monitor->width - kWidth - kMargin, monitor->y + kMargin};
}

shell::WindowSpec pill_spec(shell::LogicalPosition position) {
  shell::WindowSpec spec;
  spec.label = std::string(kLabel);
  spec.page = "floating-pill";
  spec.title = "Velmor Recording";
  spec.inner_size = {kWidth, kHeight};
  spec.position = position;
  spec.decorations = false;
  spec.transparent = true;
  spec.always_on_top = true;
  spec.resizable = false;
  spec.shadow = false;
  // Asks for a window that opens without taking the keyboard focus from the one in use.
  spec.focused = false;
  return spec;
}

bool should_show_pill(const shell::AppHandle& app) {
  if (!audio::is_recording()) return false;
  if (app.get_window(copilot_popout_window::kLabel)) return false;
  auto main = app.get_window(kMainWindowLabel);
  // Without a main window there is nothing in front that could stand in for the pill.
  if (!main) return true;
  // The fallbacks describe a main window in front. If only the focus query fails on a visible,
  // unminimized window, the pill stays away; if the window is known to be minimized, the pill
  // still shows.
  const bool minimized = answer_or(main->is_minimized(), false);
  const bool visible = answer_or(main->is_visible(), true);
  const bool focused = answer_or(main->is_focused(), true);
  return !(visible && !minimized && focused);
}

void sync_pill_visibility(const shell::AppHandle& app) {
  // The handle is captured by value because the job can outlive the caller's reference. The state
  // is read when the job runs, not when it was requested.
  rt::spawn_job([app] {
    if (!should_show_pill(app)) {
      hide_recording_pill(app);
      return;
    }
    if (auto shown = show_recording_pill(app); !shown) {
      log::warn(kTarget, "could not open recording pill window: {}", shown.error());
    }
  });
}

Status show_recording_pill(const shell::AppHandle& app) {
  if (auto pill = app.get_window(kLabel)) {
    (void)pill->show();
    (void)pill->set_always_on_top(true);
    return ok_status();
  }
  auto created = app.create_window(pill_spec(pill_position(companion_placement::main_monitor_area(app))));
  if (!created) return Err{fmt::format("create pill window: {}", created.error())};
  return ok_status();
}

void hide_recording_pill(const shell::AppHandle& app) {
  if (auto pill = app.get_window(kLabel)) (void)pill->close();
}

Status focus_main_and_open_meeting(const shell::AppHandle& app, const std::string& meeting_id) {
  raise_main_window(app);
  if (auto emitted = app.emit("open_meeting", Json(meeting_id)); !emitted) {
    return Err{fmt::format("emit open_meeting: {}", emitted.error())};
  }
  return ok_status();
}

}  // namespace velmor::pill_window
