#include "support/log_lines.hpp"

#include <thread>

namespace velmor::testing {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

LogLines::LogLines(log::Level global) {
  log::Settings settings;
  settings.global = global;
  settings.observer = [this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  };
  log::configure(settings);
}

LogLines::~LogLines() { log::configure(log::Settings{}); }

std::vector<std::string> LogLines::lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogLines::containing(std::string_view text) {
  std::vector<std::string> found;
  for (auto& line : lines()) {
    if (line.find(text) != std::string::npos) found.push_back(std::move(line));
  }
  return found;
}

int LogLines::find(std::string_view text) {
  auto all = lines();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].find(text) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace velmor::testing
