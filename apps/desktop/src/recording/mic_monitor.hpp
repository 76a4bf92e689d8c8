#pragma once
// The microphone-in-use monitor: while no recording runs, tells the interface when some
// other application starts using the default microphone ("system_mic_on"), so it can
// offer to record. The platform's listener calls back on each rising edge; this side
// filters: not while recording, not within the grace period after a start request (the
// recorder's own stream opening the device), and at most once per 2 s.
#include <chrono>
#include <optional>

#include "shell/app_handle.hpp"

namespace velmor::mic_monitor {

using Instant = std::chrono::steady_clock::time_point;

// How long after a start request the monitor stays quiet.
inline constexpr std::chrono::milliseconds kStartGrace{1500};
// The least time between two events, in whole seconds elapsed.
inline constexpr std::chrono::seconds kMinEmitInterval{2};

// Starts the platform listener once per process; a second call while one runs does
// nothing. A failure is logged and the process runs without the monitor.
void start(const shell::AppHandle& app);

// Stops the listener (nothing when none runs). Once it returns no event is emitted.
void stop();

// The filter between the listener and the interface: emits "system_mic_on" unless a
// recording runs, the grace deadline lies ahead or the last event is under 2 s old.
void maybe_emit(const shell::AppHandle& app);
// The same at a given instant.
void maybe_emit(const shell::AppHandle& app, Instant now);

void set_grace_until(Instant deadline);
std::optional<Instant> grace_until();
// When the last "system_mic_on" went out, if ever.
std::optional<Instant> last_emit();

// The listener's callback; its context is the monitor's own. Never unwinds into the
// platform's caller: a failure in it ends the process.
extern "C" void mic_on_trampoline(void* context) noexcept;

}  // namespace velmor::mic_monitor
