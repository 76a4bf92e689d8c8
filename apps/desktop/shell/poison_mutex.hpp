#pragma once
// A mutex around a value that remembers when a holder unwound with an exception while
// holding it ("poisoned"), so later holders can tell that the value may be half-written.
#include <exception>
#include <mutex>
#include <utility>

namespace velmor {

template <class T>
class PoisonMutex {
 public:
  class Guard {
   public:
    explicit Guard(PoisonMutex& owner) : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) owner_.poisoned_ = true;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool poisoned() const { return owner_.poisoned_; }
    T& operator*() { return owner_.value_; }
    T* operator->() { return &owner_.value_; }

   private:
    PoisonMutex& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  PoisonMutex() = default;
  explicit PoisonMutex(T value) : value_(std::move(value)) {}

  Guard lock() { return Guard(*this); }

  // How a poisoned lock is described in error texts.
  static constexpr const char* kPoisonedDescription = "poisoned lock: another task failed inside";

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // written under mutex_
  T value_{};
};

}  // namespace velmor
