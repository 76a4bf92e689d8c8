#include "bench/support/recording_floor.hpp"

#include <time.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/support/process_stats.hpp"
#include "src/recording/aec.hpp"

namespace velmor::bench {
namespace {

// A source's sample spec as pactl lists it ("s16le 2ch 48000Hz"), as pacat options.
struct SampleSpec {
  std::string format = "s16le";
  std::string channels = "2";
  std::string rate = "48000";
};

SampleSpec spec_of(const testing::PulseHarness& pulse, const std::string& source) {
  SampleSpec spec;
  std::istringstream lines(pulse.pactl({"list", "short", "sources"}).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string index, name, driver, format, channels, rate;
    if (!(fields >> index >> name >> driver >> format >> channels >> rate) || name != source) continue;
    spec.format = format;
    spec.channels = channels.substr(0, channels.find("ch"));
    spec.rate = rate.substr(0, rate.find("Hz"));
  }
  return spec;
}

// A plain record stream with the recording's own settings: 10 ms fragments, the source's
// rate and channels, and the sample format the recording asks for (`format`, or the
// source's own when empty), so the yardstick moves as many bytes as the recording does.
testing::ChildProcess record_stream(const testing::PulseHarness& pulse, const std::string& device,
                                    const std::string& format = "") {
  const SampleSpec spec = spec_of(pulse, device);
  return testing::spawn_process({"pacat", "-r", "--latency-msec=10", "--device=" + device, "--raw",
                                 "--format=" + (format.empty() ? spec.format : format), "--rate=" + spec.rate,
                                 "--channels=" + spec.channels, "/dev/null"},
                                {"PULSE_SERVER=" + pulse.server()});
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

FloorStreams::FloorStreams(const testing::PulseHarness& pulse)
    : mic_(record_stream(pulse, testing::PulseHarness::kMic)),
      // The recording taps what the speakers play as 32-bit floats.
      speakers_(record_stream(pulse, std::string(testing::PulseHarness::kSpeakers) + ".monitor", "float32le")) {}

double FloorStreams::cpu_seconds() const { return process_cpu_seconds(mic_.pid()) + process_cpu_seconds(speakers_.pid()); }

double canceller_cpu_seconds(double seconds, std::uint32_t rate) {
  auto canceller = aec::EchoCanceller::create(rate);
  if (!canceller) return 0;
  const std::size_t block = rate / 20;  // 50 ms
  std::vector<std::int16_t> mic(block), far(block);
  for (std::size_t i = 0; i < block; ++i) {
    mic[i] = static_cast<std::int16_t>(static_cast<int>(i * 37 % 2000) - 1000);
    far[i] = static_cast<std::int16_t>(static_cast<int>(i * 53 % 3000) - 1500);
  }
  const double start = thread_cpu_seconds();
  const int blocks = static_cast<int>(seconds * 20);
  for (int b = 0; b < blocks; ++b) (void)canceller->process(mic, far);
  return thread_cpu_seconds() - start;
}

TreeCpu tree_cpu(pid_t root) {
  TreeCpu cpu;
  for (pid_t pid : process_tree(root)) cpu[pid] = process_cpu_seconds(pid);
  return cpu;
}

double tree_cpu_between(const TreeCpu& before, const TreeCpu& after) {
  double used = 0;
  for (const auto& [pid, seconds] : after) {
    auto earlier = before.find(pid);
    used += seconds - (earlier == before.end() ? 0.0 : earlier->second);
  }
  return used;
}

}  // namespace velmor::bench
