#pragma once
// The floor of a recording's processor cost, measured in the same run as the recording it
// is compared with: what any program pays to capture the same two sources (two plain
// `pacat` record streams with the recording's settings: 10 ms fragments, each source's rate
// and channels, the microphone in its own format and the speakers as 32-bit floats) plus
// the echo canceller alone on the same amount of audio. The machine's system calls and
// caches may be dear; only the ratio to this floor says something.
#include <sys/types.h>

#include <cstdint>
#include <map>

#include "support/pulse_harness.hpp"

namespace velmor::bench {

// Two record streams, on the microphone and on what the speakers play, into /dev/null.
class FloorStreams {
 public:
  explicit FloorStreams(const testing::PulseHarness& pulse);
  bool running() const { return mic_.running() && speakers_.running(); }
  // Processor time both streams have used so far, in seconds.
  double cpu_seconds() const;

 private:
  testing::ChildProcess mic_;
  testing::ChildProcess speakers_;
};

// The recording's own canceller (with its preprocessor) on `seconds` of audio at `rate`,
// in the 50 ms blocks the mixer hands it; answers the processor time it took, in seconds.
double canceller_cpu_seconds(double seconds, std::uint32_t rate = 48000);

// Processor time of every process of a tree so far, by process.
using TreeCpu = std::map<pid_t, double>;
TreeCpu tree_cpu(pid_t root);
// What the tree used between two readings; a process that started meanwhile counts from 0.
double tree_cpu_between(const TreeCpu& before, const TreeCpu& after);

}  // namespace velmor::bench
