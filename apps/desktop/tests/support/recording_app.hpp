#pragma once
// An application backend for tests: records every emitted event and lets a test wait
// for one, so event-emitting code is testable without windows.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"

namespace velmor::testing {

struct EmittedEvent {
  std::string name;
  Json payload;
};

class RecordingBackend : public shell::AppBackend {
 public:
  Status emit(std::string_view event, const Json& payload) override;

  std::vector<EmittedEvent> events() const;
  std::vector<EmittedEvent> events_named(std::string_view name) const;
  // Waits until `count` events called `name` have been emitted; answers the last of them.
  std::optional<EmittedEvent> wait_for(std::string_view name, std::size_t count = 1,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Makes every later emit fail with this text (empty: succeed again).
  void fail_emits_with(std::string message);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<EmittedEvent> events_;
  std::string failure_;
};

// A handle on a fresh recording backend.
struct RecordingApp {
  std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
  shell::AppHandle handle{backend};
};

}  // namespace velmor::testing
