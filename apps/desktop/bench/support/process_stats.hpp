#pragma once
// What the benchmarks read about other processes from /proc: their processor time, when
// they started, their children and their proportional memory.
#include <sys/types.h>

#include <string>
#include <vector>

namespace velmor::bench {

// User + system time the process has used so far, in seconds; 0 when it is gone.
double process_cpu_seconds(pid_t pid);

// When the process started, in milliseconds since the epoch (the kernel keeps it in
// clock ticks since boot: 10 ms steps); 0 when it is gone.
double process_start_epoch_ms(pid_t pid);

// The file name of the process's program (e.g. "WebKitWebProcess"); empty when it is gone.
std::string process_name(pid_t pid);

// The process and all its descendants, the process first.
std::vector<pid_t> process_tree(pid_t root);

// The memory of a process tree in MiB, from /proc/<pid>/smaps_rollup: its proportional set
// size (its own pages plus its share of pages shared with other processes, which shrinks as
// more processes on the machine map the same libraries) and its private pages alone.
struct TreeMemory {
  double pss_mib = 0;
  double private_mib = 0;
};
TreeMemory tree_memory(pid_t root);

// How many processes of the tree carry `name`.
int count_named(pid_t root, const std::string& name);

// The median of a set of samples (0 when there are none).
double median(std::vector<double> samples);

}  // namespace velmor::bench
