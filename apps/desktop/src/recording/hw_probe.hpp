#pragma once
// The hardware probe: about one second of float arithmetic that tells the interface
// roughly how much compute the machine has.
#include <chrono>
#include <cstdint>
#include <string>

#include "shell/json.hpp"

namespace velmor::hw_probe {

struct HardwareProbe {
  std::string os;
  std::string arch;
  double compute_score = 0;              // dot products completed per second
  double whisper_realtime_estimate = 0;  // compute_score ÷ 100
  std::uint64_t probed_at_unix_ms = 0;
  std::uint32_t probe_version = 1;
};

Json to_json(const HardwareProbe& probe);

// The log line of a probe: the score with one decimal, the estimate with two.
std::string log_line(const HardwareProbe& probe);

// Measures for one second; cannot fail.
HardwareProbe run_hardware_probe();

// The probe's result from what was measured: `count` dot products in `elapsed`.
HardwareProbe make_probe(std::uint64_t count, std::chrono::nanoseconds elapsed,
                         std::chrono::system_clock::time_point now);

}  // namespace velmor::hw_probe
