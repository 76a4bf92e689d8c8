#pragma once
// The two-phase exit. The first request to exit is refused while a cleanup thread stops
// the microphone monitor and any running recording, gives the recording's teardown a
// moment to flush its last audio, closes the companion windows and asks again; a
// watchdog thread forces the exit if the cleanup hangs. Every later request passes.
#include <atomic>
#include <chrono>

#include "shell/app.hpp"
#include "shell/app_handle.hpp"

namespace velmor {

// Set by the first exit request; never cleared.
extern std::atomic<bool> EXIT_CLEANING_UP;

// How long the cleanup lets a stopped recording flush before closing the windows.
inline constexpr std::chrono::milliseconds kExitFlushWait{800};
// How long after the first request the watchdog exits regardless.
inline constexpr std::chrono::seconds kExitDeadline{3};

// The run-event hook: turns the first exit request into the two-phase exit.
void handle_run_event(const shell::AppHandle& app, shell::RunEvent& event);

// The cleanup thread's work: stop, wait, close the companion windows, exit with 0.
void run_exit_cleanup(const shell::AppHandle& app);

// The watchdog thread's work: exit with 0 once the deadline has passed.
void run_exit_watchdog(const shell::AppHandle& app);

}  // namespace velmor
