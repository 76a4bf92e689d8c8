#include "src/exit.hpp"

#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <system_error>
#include <thread>

#include "shell/log.hpp"
#include "shell/panic.hpp"
#include "src/recording/audio.hpp"
#include "src/companion/copilot_popout_window.hpp"
#include "src/lib.hpp"
#include "src/companion/meeting_banner_window.hpp"
#include "src/recording/mic_monitor.hpp"
#include "src/companion/pill_window.hpp"

namespace velmor {

std::atomic<bool> EXIT_CLEANING_UP{false};

namespace {

// Starts a plain detached thread. Without it the exit could not be carried out, so a
// failure to create it ends the process.
void start_detached(std::function<void()> work) {
  try {
    std::thread([work = std::move(work)] { contain_panic(work); }).detach();
  } catch (const std::system_error&) {
    report_panic(std::current_exception());
    std::abort();
  }
}

void close_if_open(const shell::AppHandle& app, std::string_view label) {
  if (auto window = app.get_window(label)) (void)window->close();
}

}  // namespace

void handle_run_event(const shell::AppHandle& app, shell::RunEvent& event) {
  if (event.kind != shell::RunEvent::Kind::ExitRequested) return;
  if (EXIT_CLEANING_UP.exchange(true)) return;  // the cleanup's own request, or a second quit
  event.prevent_exit();
  start_detached([app] { run_exit_cleanup(app); });
  start_detached([app] { run_exit_watchdog(app); });
}

void run_exit_cleanup(const shell::AppHandle& app) {
  log::info(kLibTarget, "exit_requested · cleanup thread started");
  mic_monitor::stop();
  // A running recording is finished through the same routine as any stop; without one
  // the routine's "no recording in progress" is expected and ignored.
  (void)audio::stop_recording_internal(app);
  std::this_thread::sleep_for(kExitFlushWait);
  close_if_open(app, pill_window::kLabel);
  close_if_open(app, copilot_popout_window::kLabel);
  close_if_open(app, meeting_banner_window::kLabel);
  log::info(kLibTarget, "exit_requested · cleanup done, exiting");
  app.request_exit(0);
}

void run_exit_watchdog(const shell::AppHandle& app) {
  std::this_thread::sleep_for(kExitDeadline);
  log::warn(kLibTarget, "exit_requested · deadline reached, force-exiting");
  app.request_exit(0);
}

}  // namespace velmor
