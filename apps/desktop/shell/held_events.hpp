#pragma once
// Events kept for a window whose page does not listen to them right now: a page that is
// reloading (or being restored after its web process ended) has no listeners until its
// interface has started again, and what the native side emits meanwhile would be lost.
// Only the events named when holding is set up are kept, at most `limit` of each (the
// oldest go first); the page gets them, in order, when it starts listening.
#include <cstddef>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::shell {

class HeldEvents {
 public:
  HeldEvents() = default;
  HeldEvents(std::set<std::string, std::less<>> events, std::size_t limit) : events_(std::move(events)), limit_(limit) {}

  bool holds(std::string_view event) const { return events_.contains(event); }

  // Keeps a delivery of `event` (nothing for an event that is not held).
  void hold(std::string_view event, std::string delivery) {
    if (!holds(event) || limit_ == 0) return;
    auto& queue = held_[std::string(event)];
    queue.push_back(std::move(delivery));
    while (queue.size() > limit_) queue.pop_front();
  }

  // The deliveries of `event` kept so far, oldest first; they are no longer held.
  std::vector<std::string> take(std::string_view event) {
    auto it = held_.find(event);
    if (it == held_.end()) return {};
    std::vector<std::string> taken(std::make_move_iterator(it->second.begin()), std::make_move_iterator(it->second.end()));
    held_.erase(it);
    return taken;
  }

  std::size_t size(std::string_view event) const {
    auto it = held_.find(event);
    return it == held_.end() ? 0 : it->second.size();
  }

 private:
  std::set<std::string, std::less<>> events_;
  std::size_t limit_ = 0;
  std::map<std::string, std::deque<std::string>, std::less<>> held_;
};

}  // namespace velmor::shell
