/*
 * Turns clock readings into unsigned milliseconds, floating-point seconds and short log text,
 * splitting off the whole seconds before handling the rest.
 */
#include "src/recording/clock_util.hpp"

#include <fmt/format.h>

namespace velmor {
namespace {

// `whole` followed by `fraction` (of `digits` decimal places) without trailing zeros.
std::string decimal(std::uint64_t whole, std::uint64_t fraction, int digits, const char* unit) {
  std::string text = std::to_string(whole);
  if (fraction != 0) {
    // The fraction is zero-padded to its full width before trimming, so its place value survives:
    // 2 s and 5,000,000 ns gives "005000000", then "005", hence "2.005s".
    std::string part = fmt::format("{:0{}}", fraction, digits);
    part.erase(part.find_last_not_of('0') + 1);
    text += "." + part;
  }
  return text + unit;
}

}  // namespace

std::uint64_t unix_millis(std::chrono::system_clock::time_point when) {
  auto since = when.time_since_epoch();
  // A negative count would wrap to a huge number in the unsigned cast below.
  if (since.count() < 0) return 0;
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return static_cast<std::uint64_t>(seconds.count()) * 1000 + static_cast<std::uint64_t>(nanos.count()) / 1'000'000;
}

double seconds_f64(std::chrono::nanoseconds elapsed) {
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  return static_cast<double>(whole.count()) + static_cast<double>((elapsed - whole).count()) / 1e9;
}

std::string duration_text(std::chrono::nanoseconds elapsed) {
  if (elapsed.count() < 0) elapsed = std::chrono::nanoseconds(0);
  auto total = static_cast<std::uint64_t>(elapsed.count());
  std::uint64_t seconds = total / 1'000'000'000;
  std::uint64_t nanos = total % 1'000'000'000;
  // Each unit splits off its own remainder: 1,200,000 ns has no whole second, so it becomes 1 with
  // 200,000 of six digits, written "1.2ms".
  if (seconds > 0) return decimal(seconds, nanos, 9, "s");
  if (nanos >= 1'000'000) return decimal(nanos / 1'000'000, nanos % 1'000'000, 6, "ms");
  if (nanos >= 1'000) return decimal(nanos / 1'000, nanos % 1'000, 3, "µs");
  return std::to_string(nanos) + "ns";
}

}  // namespace velmor
