#pragma once
// Small conversions of clock readings shared by the audio modules.
#include <chrono>
#include <cstdint>
#include <string>

namespace velmor {

// Whole seconds × 1000 + nanoseconds ÷ 1,000,000 since the Unix epoch; 0 before it.
std::uint64_t unix_millis(std::chrono::system_clock::time_point when);

// Whole seconds as a double plus the nanosecond part ÷ 1,000,000,000.
double seconds_f64(std::chrono::nanoseconds elapsed);

// A duration as the logs write it: the largest unit with a non-zero whole part and the
// exact fraction without trailing zeros ("2.5s", "1.2ms", "15µs", "0ns").
std::string duration_text(std::chrono::nanoseconds elapsed);

}  // namespace velmor
