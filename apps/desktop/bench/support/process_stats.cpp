/*
 * Reads processor time, start time, names, parentage and memory of processes from /proc, and takes
 * medians of samples. The figures for one process come from parsing its stat file, while those for
 * a tree first take one pass over all processes and then follow parent links down from the root.
 * Nothing is cached between calls, so each answer is a fresh reading. Processes may exit at any
 * moment, so a failed read gives zero, an empty name or a skipped entry instead of an error.
 */
#include "bench/support/process_stats.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <sstream>

namespace velmor::bench {
namespace {

struct Stat {
  std::string name;
  pid_t parent = -1;
  unsigned long long user_ticks = 0, system_ticks = 0, start_ticks = 0;
};

// The fields of /proc/<pid>/stat we use; the name sits in parentheses and may hold spaces.
bool read_stat(pid_t pid, Stat& stat) {
  // For a process that is gone the stream yields an empty text, which the search for parentheses
  // below turns into false.
  std::ifstream file(fmt::format("/proc/{}/stat", pid));
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto open = text.find('(');
  // Searching from the end keeps a name that itself holds a parenthesis whole: "(a) b)" gives "a)
  // b".
  auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  stat.name = text.substr(open + 1, close - open - 1);
  // Skips the closing parenthesis and the space, so reading resumes at field 3, the state. Parent
  // is 4, the skipped fields are 5 to 13, the times are 14 and 15, and after six more the start is
  // 22.
  std::istringstream fields(text.substr(close + 2));
  std::string state, skip;
  fields >> state >> stat.parent;
  for (int i = 0; i < 9; ++i) fields >> skip;  // pgrp .. cmajflt
  fields >> stat.user_ticks >> stat.system_ticks;
  for (int i = 0; i < 6; ++i) fields >> skip;  // cutime .. num_threads, itrealvalue
  fields >> stat.start_ticks;
  // A missing or non-numeric field leaves the stream failed, so a cut-off line counts as
  // unreadable even though some members are already filled.
  return static_cast<bool>(fields);
}

double ticks_per_second() { return static_cast<double>(sysconf(_SC_CLK_TCK)); }

// Fills two parallel lists: stats[i] describes pids[i]. A pid is added only once its stat was
// read, which keeps the indexes in step when a process exits during the scan.
std::vector<Stat> all_processes(std::vector<pid_t>& pids) {
  std::vector<Stat> stats;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    Stat stat;
    if (!read_stat(static_cast<pid_t>(std::stol(name)), stat)) continue;
    pids.push_back(static_cast<pid_t>(std::stol(name)));
    stats.push_back(std::move(stat));
  }
  return stats;
}

}  // namespace

double process_cpu_seconds(pid_t pid) {
  Stat stat;
  if (!read_stat(pid, stat)) return 0;
  return static_cast<double>(stat.user_ticks + stat.system_ticks) / ticks_per_second();
}

double process_start_epoch_ms(pid_t pid) {
  Stat stat;
  if (!read_stat(pid, stat)) return 0;
  // The start is counted on the boot clock; its age now, taken from the wall clock.
  timespec boot{}, wall{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  clock_gettime(CLOCK_REALTIME, &wall);
  const double boot_ms = static_cast<double>(boot.tv_sec) * 1e3 + static_cast<double>(boot.tv_nsec) / 1e6;
  const double wall_ms = static_cast<double>(wall.tv_sec) * 1e3 + static_cast<double>(wall.tv_nsec) / 1e6;
  const double started_ms = static_cast<double>(stat.start_ticks) / ticks_per_second() * 1e3;
  // Wall time minus age. With a start at 5000 ms after boot, a boot clock of 8000 and a wall clock
  // of 1000000, the age is 3000 and the answer 997000.
  return wall_ms - (boot_ms - started_ms);
}

std::string process_name(pid_t pid) {
  // The program's file name from its command line: the kernel's own name of a process
  // is cut at 15 characters ("WebKitWebProces").
  std::ifstream file(fmt::format("/proc/{}/cmdline", pid));
  std::string program;
  // Arguments are separated by NUL bytes, so this reads the program alone, spaces included.
  std::getline(file, program, '\0');
  if (!program.empty()) return std::filesystem::path(program).filename().string();
  // Kernel threads have an empty command line; they fall back to the short name.
  Stat stat;
  return read_stat(pid, stat) ? stat.name : std::string();
}

std::vector<pid_t> process_tree(pid_t root) {
  std::vector<pid_t> pids;
  auto stats = all_processes(pids);
  std::vector<pid_t> tree{root};
  // Breadth-first walk over a list that grows as it is read, hence indexes and not iterators. If
  // 10 started 11 and 12, and 11 started 13, the result is 10, 11, 12, 13.
  for (std::size_t next = 0; next < tree.size(); ++next) {
    for (std::size_t i = 0; i < stats.size(); ++i) {
      if (stats[i].parent == tree[next]) tree.push_back(pids[i]);
    }
  }
  return tree;
}

TreeMemory tree_memory(pid_t root) {
  long pss = 0, private_pages = 0;
  for (pid_t pid : process_tree(root)) {
    std::ifstream file(fmt::format("/proc/{}/smaps_rollup", pid));
    std::string line;
    while (std::getline(file, line)) {
      // The values are in kB, and the colon in the prefix keeps lines such as Pss_Anon from being
      // added twice.
      if (line.rfind("Pss:", 0) == 0) pss += std::stol(line.substr(4));
      if (line.rfind("Private_Clean:", 0) == 0) private_pages += std::stol(line.substr(14));
      if (line.rfind("Private_Dirty:", 0) == 0) private_pages += std::stol(line.substr(14));
    }
  }
  return {static_cast<double>(pss) / 1024.0, static_cast<double>(private_pages) / 1024.0};
}

int count_named(pid_t root, const std::string& name) {
  int count = 0;
  for (pid_t pid : process_tree(root)) count += process_name(pid) == name ? 1 : 0;
  return count;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

}  // namespace velmor::bench
