#pragma once
// Test helpers for background work: waiting for a condition, and the log lines written
// while a test runs.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/log.hpp"

namespace velmor::testing {

// Polls `done` until it holds; false after `timeout`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Records every log line written while it exists (at `global` and above), then restores
// the default settings. Lines written after it is gone are dropped safely.
class LogCapture {
 public:
  explicit LogCapture(log::Level global = log::Level::Info);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  std::vector<std::string> containing(std::string_view text) const;
  bool contains(std::string_view text) const { return find(text).has_value(); }
  // Index of the first line containing `text`, or none.
  std::optional<std::size_t> find(std::string_view text) const;
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout) const;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace velmor::testing
