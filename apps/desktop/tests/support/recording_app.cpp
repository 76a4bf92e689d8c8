#include "support/recording_app.hpp"

#include <algorithm>

namespace velmor::testing {

Status RecordingBackend::emit(std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return Err{failure_};
  events_.push_back({std::string(event), payload});
  changed_.notify_all();
  return ok_status();
}

std::vector<EmittedEvent> RecordingBackend::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<EmittedEvent> RecordingBackend::events_named(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<EmittedEvent> out;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
               [&](const EmittedEvent& e) { return e.name == name; });
  return out;
}

std::optional<EmittedEvent> RecordingBackend::wait_for(std::string_view name, std::size_t count,
                                                       std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::optional<EmittedEvent> found;
  changed_.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& e : events_) {
      if (e.name == name && ++seen == count) {
        found = e;
        return true;
      }
    }
    return false;
  });
  return found;
}

void RecordingBackend::fail_emits_with(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

}  // namespace velmor::testing
