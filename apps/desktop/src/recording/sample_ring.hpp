#pragma once
// The ring buffers of a recording: a bounded first-in-first-out queue of signed 16-bit
// mono samples behind a mutex. Audio callbacks append; the mixer and the finaliser drain.
// When the drain falls behind, the oldest samples are dropped so memory stays bounded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "src/recording/frame_queue.hpp"

namespace velmor::audio {

// Three seconds at 48 kHz.
inline constexpr std::size_t kRingCapacity = 144'000;

// A fixed-capacity circular FIFO; appending never allocates. Not thread-safe on its own.
class SampleFifo {
 public:
  explicit SampleFifo(std::size_t capacity = kRingCapacity);

  // Appends `samples`, then drops the oldest so that at most `capacity` remain.
  void push(std::span<const std::int16_t> samples);
  // Takes the oldest min(n, size) samples out.
  PcmBlock take(std::size_t n);
  PcmBlock take_all() { return take(size_); }
  void clear() { head_ = size_ = 0; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return buffer_.size(); }

 private:
  std::vector<std::int16_t> buffer_;
  std::size_t head_ = 0;  // index of the oldest sample
  std::size_t size_ = 0;
};

struct SampleRing {
  explicit SampleRing(std::size_t capacity = kRingCapacity) : samples(capacity) {}
  std::mutex mutex;
  SampleFifo samples;
};

using SharedRing = std::shared_ptr<SampleRing>;

inline SharedRing make_ring(std::size_t capacity = kRingCapacity) { return std::make_shared<SampleRing>(capacity); }

// Appends under the ring's lock.
inline void append_to_ring(SampleRing& ring, std::span<const std::int16_t> samples) {
  std::lock_guard lock(ring.mutex);
  ring.samples.push(samples);
}

}  // namespace velmor::audio
