/*
 * Gathers log lines through an observer passed to log::configure and lets tests search them or
 * wait for one. The observer and the capture share one block with the mutex, the lines and the
 * condition variable, and each new line wakes the threads in wait_for.
 */
#include "support/log_lines.hpp"

#include <thread>

namespace velmor::testing {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it is tried at least once even with a zero
  // time-out.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

LogCapture::LogCapture(log::Level global) {
  log::Settings settings;
  settings.global = global;
  // The observer holds the shared block rather than `this`, so a late call still finds a live
  // mutex and list.
  settings.observer = [shared = shared_](std::string_view line) {
    std::lock_guard lock(shared->mutex);
    shared->lines.emplace_back(line);
    shared->changed.notify_all();
  };
  log::configure(std::move(settings));
}

LogCapture::~LogCapture() { log::configure(log::Settings{}); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->lines;
}

std::vector<std::string> LogCapture::containing(std::string_view text) const {
  std::vector<std::string> found;
  // lines() returns a copy, so moving strings out of it leaves the recorded ones intact.
  for (auto& line : lines()) {
    if (line.find(text) != std::string::npos) found.push_back(std::move(line));
  }
  return found;
}

std::optional<std::size_t> LogCapture::find(std::string_view text) const {
  std::lock_guard lock(shared_->mutex);
  for (std::size_t i = 0; i < shared_->lines.size(); ++i) {
    if (shared_->lines[i].find(text) != std::string::npos) return i;
  }
  return std::nullopt;
}

bool LogCapture::wait_for(std::string_view text, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  // The predicate runs before the first wait, so a line logged earlier returns true at once.
  return shared_->changed.wait_for(lock, timeout, [&] {
    for (const auto& line : shared_->lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

}  // namespace velmor::testing
