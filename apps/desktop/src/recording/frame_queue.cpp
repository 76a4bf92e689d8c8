/*
 * Passes PCM blocks from any number of sending handles to one coroutine reader. Both ends share
 * one state object, whose mutex guards the deque, the sender count and the closed flag. A send
 * pushes under the lock and then posts a wake-up; the reader tests the state before each wait and
 * again after it, so a stale or merged wake-up does no harm. The queue ends when the count is zero
 * and the deque empty, or at once when the receiver closes.
 */
#include "src/recording/frame_queue.hpp"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <deque>
#include <mutex>

namespace velmor::audio {
namespace detail {

// The blocks live in our own deque; the channel only carries wake-ups (capacity 1, so a
// pending wake-up is never lost and extra ones collapse). It is never closed, so the
// channel's habit of dropping buffered messages on close cannot cost a block.
struct FrameQueueState {
  explicit FrameQueueState(rt::asio::any_io_executor executor) : wake(std::move(executor), 1) {}

  // A full channel refuses the send, which is fine: the wake-up already pending makes the reader
  // look at the deque anyway.
  void notify() { wake.try_send(boost::system::error_code{}); }

  std::mutex mutex;
  std::deque<PcmBlock> blocks;
  // Starts at 1 for the handle that make_frame_queue builds; clone adds one, release takes one
  // away, and a move leaves it unchanged.
  unsigned senders = 1;
  bool closed = false;  // by the receiver
  rt::asio::experimental::concurrent_channel<void(boost::system::error_code)> wake;
};

}  // namespace detail

FrameSender::~FrameSender() { release(); }

FrameSender& FrameSender::operator=(FrameSender&& other) noexcept {
  if (this != &other) {
    // This handle's old queue must lose its sender first, or its count would never reach zero and
    // its reader would wait for ever.
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

FrameSender FrameSender::clone() const {
  if (!state_) return FrameSender();
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
  return FrameSender(state_);
}

bool FrameSender::send(PcmBlock block) const {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return false;
    state_->blocks.push_back(std::move(block));
  }
  state_->notify();
  return true;
}

void FrameSender::release() {
  if (!state_) return;
  bool last = false;
  {
    std::lock_guard lock(state_->mutex);
    last = --state_->senders == 0;
  }
  // The reader may be waiting on an empty deque, so the last release has to wake it to see that
  // the count is zero.
  if (last) state_->notify();
  state_.reset();
}

FrameReceiver::~FrameReceiver() { close(); }

FrameReceiver& FrameReceiver::operator=(FrameReceiver&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

rt::Task<std::optional<PcmBlock>> FrameReceiver::recv() {
  // The local copy keeps the mutex and channel alive while the coroutine is suspended, even if the
  // receiver is moved from or closed.
  auto state = state_;
  if (!state) co_return std::nullopt;
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      if (state->closed) co_return std::nullopt;
      if (!state->blocks.empty()) {
        PcmBlock block = std::move(state->blocks.front());
        state->blocks.pop_front();
        co_return block;
      }
      // Tested only after the deque, so blocks left by released senders are still delivered.
      if (state->senders == 0) co_return std::nullopt;
    }
    // The lock is not held while waiting. A block pushed just before the wait leaves its wake-up
    // in the channel, so the wait completes at once.
    co_await state->wake.async_receive(rt::asio::use_awaitable);
  }
}

rt::Task<void> FrameReceiver::wait_ready() {
  auto state = state_;
  if (!state) co_return;
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      if (state->closed || !state->blocks.empty() || state->senders == 0) co_return;
    }
    // This may use up the wake-up of a block that stays queued; a later recv still finds it,
    // because it looks at the deque before waiting.
    co_await state->wake.async_receive(rt::asio::use_awaitable);
  }
}

std::optional<PcmBlock> FrameReceiver::try_recv() {
  if (!state_) return std::nullopt;
  std::lock_guard lock(state_->mutex);
  if (state_->closed || state_->blocks.empty()) return std::nullopt;
  PcmBlock block = std::move(state_->blocks.front());
  state_->blocks.pop_front();
  return block;
}

bool FrameReceiver::senders_gone() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->senders == 0;
}

void FrameReceiver::close() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->blocks.clear();
  }
  state_.reset();
}

FrameQueue make_frame_queue() { return make_frame_queue(rt::Runtime::shared().executor()); }

FrameQueue make_frame_queue(rt::asio::any_io_executor executor) {
  auto state = std::make_shared<detail::FrameQueueState>(std::move(executor));
  return FrameQueue{FrameSender(state), FrameReceiver(state)};
}

}  // namespace velmor::audio
