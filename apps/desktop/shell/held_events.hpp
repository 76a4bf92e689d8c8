#pragma once
// Events kept for a window whose page does not listen to them right now: a page that is
// reloading (or being restored after its web process ended) has no listeners until its
// interface has started again, and what the native side emits meanwhile would be lost.
// Only the events named when holding is set up are kept, at most `limit` of each (the
// oldest go first, and the window logs it once); the page gets them, in order, when it
// starts listening.
//
// A delivery can also be lost to a document that goes: one handed over just before a
// reload reaches a page whose work on it (saving it, say) dies with it, or reaches the new
// document before its interface listens. Of the events `resent` names, the newest
// `resent.limit` deliveries a document was handed are therefore held again when it goes,
// ahead of what came meanwhile; the page takes each such event once, whichever way it came.
// What a page is handed when it starts listening counts as handed to it too, all of it: a
// page that goes again before it has acted on those gets them once more.
#include <cstddef>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor::shell {

using EventNames = std::set<std::string, std::less<>>;

// The held events that a document which goes hands on to the next one.
struct ResentEvents {
  EventNames events;
  std::size_t limit = 0;
};

class HeldEvents {
 public:
  HeldEvents() = default;
  HeldEvents(EventNames events, std::size_t limit, ResentEvents resent = {})
      : events_(std::move(events)), limit_(limit), resent_(std::move(resent)) {}

  bool holds(std::string_view event) const { return events_.contains(event); }

  std::size_t limit() const { return limit_; }

  // Keeps a delivery of `event` (nothing for an event that is not held).
  void hold(std::string_view event, std::string delivery) {
    if (!holds(event) || limit_ == 0) return;
    auto& queue = held_[std::string(event)];
    queue.push_back(std::move(delivery));
    trim(std::string(event), queue);
  }

  // Notes a delivery of `event` handed to the page's current document.
  void delivered(std::string_view event, std::string delivery) {
    if (!holds(event) || !resent_.events.contains(event) || resent_.limit == 0) return;
    auto& recent = handed_[std::string(event)];
    recent.push_back(std::move(delivery));
    const auto whole = handed_over_.find(event);
    const std::size_t keep = resent_.limit + (whole == handed_over_.end() ? 0 : whole->second);
    while (recent.size() > keep) recent.pop_front();
  }

  // The current document goes: what it was handed of the resent events is held again,
  // before what is held already.
  void document_gone() {
    for (auto& [event, recent] : handed_) {
      auto& queue = held_[event];
      queue.insert(queue.begin(), std::make_move_iterator(recent.begin()), std::make_move_iterator(recent.end()));
      trim(event, queue);
    }
    handed_.clear();
    handed_over_.clear();
  }

  // The deliveries of `event` kept so far, oldest first, for the page that now listens to
  // it: they are no longer held, and count as handed to its document.
  std::vector<std::string> hand_over(std::string_view event) {
    auto it = held_.find(event);
    if (it == held_.end()) return {};
    std::vector<std::string> taken(std::make_move_iterator(it->second.begin()), std::make_move_iterator(it->second.end()));
    held_.erase(it);
    capped_.erase(std::string(event));
    // The page may act on none of a hand-over before it goes again: all of it counts as
    // handed, beside the newest deliveries that follow.
    if (resent_.events.contains(event)) handed_over_[std::string(event)] += taken.size();
    for (const std::string& delivery : taken) delivered(event, delivery);
    return taken;
  }

  // The events that began dropping deliveries for the cap since the last call: each run of
  // drops is reported once, until its queue is handed over.
  std::vector<std::string> newly_capped() { return std::exchange(newly_capped_, {}); }

  std::size_t size(std::string_view event) const {
    auto it = held_.find(event);
    return it == held_.end() ? 0 : it->second.size();
  }

 private:
  EventNames events_;
  std::size_t limit_ = 0;
  ResentEvents resent_;
  std::map<std::string, std::deque<std::string>, std::less<>> held_;
  // Per resent event, the newest deliveries handed to the current document.
  std::map<std::string, std::deque<std::string>, std::less<>> handed_;
  // Per resent event, how many deliveries the current document was handed over when it
  // began listening: kept as handed beyond `resent_.limit`.
  std::map<std::string, std::size_t, std::less<>> handed_over_;
  // Events whose queue has dropped deliveries since it was last handed over.
  std::set<std::string, std::less<>> capped_;
  std::vector<std::string> newly_capped_;

  void trim(const std::string& event, std::deque<std::string>& queue) {
    if (queue.size() <= limit_) return;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(queue.size() - limit_));
    if (capped_.insert(event).second) newly_capped_.push_back(event);
  }
};

}  // namespace velmor::shell
