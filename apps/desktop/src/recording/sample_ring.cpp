/*
 * Stores samples in a circular array described by the index of the oldest sample and a count, from
 * which the write position is derived. Appending and taking both split their copy in two where the
 * array ends.
 */
#include "src/recording/sample_ring.hpp"

#include <algorithm>
#include <cstring>

namespace velmor::audio {

// At least one slot, because the index arithmetic divides by the capacity.
SampleFifo::SampleFifo(std::size_t capacity) : buffer_(std::max<std::size_t>(capacity, 1)) {}

void SampleFifo::push(std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  const std::size_t capacity = buffer_.size();
  if (samples.size() >= capacity) {
    // Only the newest `capacity` samples can survive.
    std::copy(samples.end() - static_cast<std::ptrdiff_t>(capacity), samples.end(), buffer_.begin());
    head_ = 0;
    size_ = capacity;
    return;
  }
  std::size_t tail = (head_ + size_) % capacity;
  std::size_t first = std::min(samples.size(), capacity - tail);
  std::memcpy(buffer_.data() + tail, samples.data(), first * sizeof(std::int16_t));
  std::memcpy(buffer_.data(), samples.data() + first, (samples.size() - first) * sizeof(std::int16_t));
  size_ += samples.size();
  if (size_ > capacity) {
    // The overflow is the number of oldest samples just overwritten. Capacity 5, head 3, size 4,
    // pushing 3: the write starts at 2, size becomes 7, head moves to (3 + 7 - 5) % 5 = 0.
    head_ = (head_ + size_ - capacity) % capacity;
    size_ = capacity;
  }
}

PcmBlock SampleFifo::take(std::size_t n) {
  n = std::min(n, size_);
  if (n == 0) return {};
  PcmBlock out(n);
  const std::size_t capacity = buffer_.size();
  std::size_t first = std::min(n, capacity - head_);
  std::memcpy(out.data(), buffer_.data() + head_, first * sizeof(std::int16_t));
  std::memcpy(out.data() + first, buffer_.data(), (n - first) * sizeof(std::int16_t));
  head_ = (head_ + n) % capacity;
  size_ -= n;
  if (size_ == 0) head_ = 0;
  return out;
}

}  // namespace velmor::audio
