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

// The proportional set size of the process in KiB (its own pages plus its share of pages
// shared with others), from /proc/<pid>/smaps_rollup; 0 when it is gone.
long pss_kib(pid_t pid);

// The PSS of the process and all its descendants together, in MiB.
double tree_pss_mib(pid_t root);

// How many processes of the tree carry `name`.
int count_named(pid_t root, const std::string& name);

// The first direct child of `parent` named `name`, or -1.
pid_t child_named(pid_t parent, const std::string& name);

// The median of a set of samples (0 when there are none).
double median(std::vector<double> samples);

}  // namespace velmor::bench
