#include "bench/support/recording_floor.hpp"

#include <time.h>

#include <string>
#include <vector>

#include "bench/support/process_stats.hpp"
#include "src/recording/aec.hpp"

namespace velmor::bench {
namespace {

testing::ChildProcess record_stream(const testing::PulseHarness& pulse, const std::string& device) {
  return testing::spawn_process({"pacat", "-r", "--latency-msec=10", "--device=" + device, "--raw", "/dev/null"},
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
      speakers_(record_stream(pulse, std::string(testing::PulseHarness::kSpeakers) + ".monitor")) {}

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
