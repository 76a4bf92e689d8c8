/*
 * Keeps one process-wide grace deadline behind a mutex, so that one thread can move it while
 * another reads it; it is empty until first set.
 */
#include "src/mic_monitor.hpp"

#include <mutex>

namespace velmor::mic_monitor {
namespace {

struct GraceUntil {
  std::mutex mutex;
  std::optional<Instant> deadline;
};

GraceUntil& grace() {
  static GraceUntil* state = new GraceUntil();  // never destroyed: audio threads may outlive main
  return *state;
}

}  // namespace

void set_grace_until(Instant deadline) {
  std::lock_guard lock(grace().mutex);
  grace().deadline = deadline;
}

std::optional<Instant> grace_until() {
  std::lock_guard lock(grace().mutex);
  return grace().deadline;
}

}  // namespace velmor::mic_monitor
