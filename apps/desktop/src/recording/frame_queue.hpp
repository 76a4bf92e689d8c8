#pragma once
// The frame queue of a recording: unbounded, in-process, carrying PCM blocks from the
// mixer (and the finaliser) to the transcription task. It has sending ends (the
// session's and the mixer's) and one receiving end. Sending never blocks; once the
// receiver has closed, sends fail and the block is discarded. The receiver sees the end
// of the queue only when every sending end has been released *and* every queued block
// has been received — nothing buffered is lost at the end of a recording.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "shell/runtime.hpp"

namespace velmor::audio {

// Signed 16-bit samples at the microphone's native rate; one channel, or two interleaved
// (microphone, system audio).
using PcmBlock = std::vector<std::int16_t>;

namespace detail {
struct FrameQueueState;
}

struct FrameQueue;
class FrameSender;
FrameQueue make_frame_queue(rt::asio::any_io_executor executor);

class FrameSender {
 public:
  FrameSender() = default;
  ~FrameSender();
  FrameSender(FrameSender&& other) noexcept = default;
  FrameSender& operator=(FrameSender&& other) noexcept;
  FrameSender(const FrameSender&) = delete;
  FrameSender& operator=(const FrameSender&) = delete;

  // Another sending end of the same queue.
  FrameSender clone() const;
  // Queues a block; false (block discarded) when the receiver has closed or is gone.
  bool send(PcmBlock block) const;
  // Releases this sending end (as destruction does).
  void release();
  bool valid() const { return state_ != nullptr; }

 private:
  friend FrameQueue make_frame_queue(rt::asio::any_io_executor executor);
  explicit FrameSender(std::shared_ptr<detail::FrameQueueState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::FrameQueueState> state_;
};

class FrameReceiver {
 public:
  FrameReceiver() = default;
  ~FrameReceiver();
  FrameReceiver(FrameReceiver&&) noexcept = default;
  FrameReceiver& operator=(FrameReceiver&& other) noexcept;
  FrameReceiver(const FrameReceiver&) = delete;
  FrameReceiver& operator=(const FrameReceiver&) = delete;

  // The next block, or none once the queue has ended (all senders released, nothing
  // left) or this receiver was closed. Supports Asio cancellation (for instance as a
  // loser of `||`): a cancelled wait throws operation_aborted and takes no block.
  rt::Task<std::optional<PcmBlock>> recv();
  // Waits until a block is queued or the queue has ended (or was closed), and takes
  // nothing: for a reader that waits on several sources and only takes a block when it
  // chooses to. Cancellation-safe like `recv`.
  rt::Task<void> wait_ready();
  // A block that is already queued, without waiting.
  std::optional<PcmBlock> try_recv();
  // True once every sending end has been released (blocks may still be queued).
  bool senders_gone() const;
  // Closes the queue from the receiving side: later sends fail, queued blocks are dropped.
  void close();

 private:
  friend FrameQueue make_frame_queue(rt::asio::any_io_executor executor);
  explicit FrameReceiver(std::shared_ptr<detail::FrameQueueState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::FrameQueueState> state_;
};

struct FrameQueue {
  FrameSender sender;
  FrameReceiver receiver;
};

// A new queue with one sending end (clone it for the second) and its receiving end.
// Wake-ups of the receiver run on `executor` (the shared runtime's by default).
FrameQueue make_frame_queue();
FrameQueue make_frame_queue(rt::asio::any_io_executor executor);

}  // namespace velmor::audio
