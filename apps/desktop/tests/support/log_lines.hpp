#pragma once
// Test helpers for background work: waiting for a condition, and the log lines written
// while a test runs.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/log.hpp"

namespace velmor::testing {

// Polls `done` until it holds; false after `timeout`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Collects every log line written while it exists (at `global` and above), then restores
// the default settings.
class LogLines {
 public:
  explicit LogLines(log::Level global = log::Level::Info);
  ~LogLines();
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::vector<std::string> lines();
  std::vector<std::string> containing(std::string_view text);
  // The index of the first line containing `text`, or -1.
  int find(std::string_view text);

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace velmor::testing
