#pragma once
// The microphone-in-use monitor's shared state. A recording start moves the grace
// deadline ahead so that the recorder's own microphone stream is not reported as another
// application turning the microphone on.
#include <chrono>
#include <optional>

namespace velmor::mic_monitor {

using Instant = std::chrono::steady_clock::time_point;

// How long after a start request the monitor stays quiet.
inline constexpr std::chrono::milliseconds kStartGrace{1500};

void set_grace_until(Instant deadline);
std::optional<Instant> grace_until();

}  // namespace velmor::mic_monitor
