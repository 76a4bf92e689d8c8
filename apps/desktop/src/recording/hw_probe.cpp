/*
 * Counts how many dot products of two fixed arrays the calling thread completes in about a second
 * and turns the rate into a score. run_hardware_probe prepares the arrays, times the loop, and
 * passes the count and measured time to make_probe, which reads no clock itself. The caller is
 * blocked for the whole measurement.
 */
#include "src/recording/hw_probe.hpp"

#include <cmath>
#include <fmt/format.h>
#include <vector>

#include "shell/log.hpp"
#include "src/recording/clock_util.hpp"

namespace velmor::hw_probe {
namespace {

constexpr std::string_view kTarget = "velmor_lib::hw_probe";
// The score counts passes over arrays of this length, so changing it makes new scores incomparable
// with stored ones.
constexpr std::size_t kLength = 100'000;

// The build's target, as the interface stores it beside the score.
#if defined(__linux__)
constexpr const char* kOs = "linux";
#elif defined(__APPLE__)
constexpr const char* kOs = "macos";
#else
constexpr const char* kOs = "unknown";
#endif
#if defined(__x86_64__)
constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArch = "aarch64";
#else
constexpr const char* kArch = "unknown";
#endif

// Summed in index order in single precision (no reassociation), so every product is
// really computed.
float dot(const std::vector<float>& a, const std::vector<float>& b) {
  // The first array sets the length, so `b` must be at least as long.
  float sum = 0.0f;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

}  // namespace

Json to_json(const HardwareProbe& probe) {
  return Json{{"os", probe.os},
              {"arch", probe.arch},
              {"compute_score", probe.compute_score},
              {"whisper_realtime_estimate", probe.whisper_realtime_estimate},
              {"probed_at_unix_ms", probe.probed_at_unix_ms},
              {"probe_version", probe.probe_version}};
}

HardwareProbe make_probe(std::uint64_t count, std::chrono::nanoseconds elapsed,
                         std::chrono::system_clock::time_point now) {
  HardwareProbe probe;
  probe.os = kOs;
  probe.arch = kArch;
  // `elapsed` must be above zero. For example, 500 passes in 1.25 s score 400, and the estimate
  // below becomes 4.0.
  probe.compute_score = static_cast<double>(count) / seconds_f64(elapsed);
  probe.whisper_realtime_estimate = probe.compute_score / 100.0;
  probe.probed_at_unix_ms = unix_millis(now);
  return probe;
}

std::string log_line(const HardwareProbe& probe) {
  return fmt::format("hw_probe · os={} arch={} compute_score={:.1f} whisper_realtime={:.2f}", probe.os, probe.arch,
                     probe.compute_score, probe.whisper_realtime_estimate);
}

HardwareProbe run_hardware_probe() {
  std::vector<float> a(kLength);
  std::vector<float> b(kLength);
  for (std::size_t i = 0; i < kLength; ++i) {
    // `a` stays below about 100 and `b` reaches about 10, so no product goes much past 1,000 and
    // the sum of 100,000 of them stays well within float range.
    a[i] = static_cast<float>(i) * 0.001f;
    b[i] = static_cast<float>(i + 1) * 0.0001f;
  }
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t count = 0;
  float best = 0.0f;
  // The time is tested only between passes, so the last pass runs past the second. The steady
  // clock keeps adjustments of the wall clock out of the measurement.
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
    // Tells the optimiser the arrays may have changed, so each pass is really computed.
    asm volatile("" : : "r"(a.data()), "r"(b.data()) : "memory");
    float sum = dot(a, b);
    if (sum > best) best = sum;  // a NaN sum never wins the comparison
    ++count;
  }
  // Read again after the loop so that the count is divided by the time really spent, including the
  // overrun of the last pass.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (std::isnan(best)) log::warn(kTarget, "hw_probe: dot product produced NaN (impossible)");

  HardwareProbe probe = make_probe(count, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed),
                                   std::chrono::system_clock::now());
  log::info(kTarget, "{}", log_line(probe));
  return probe;
}

}  // namespace velmor::hw_probe
