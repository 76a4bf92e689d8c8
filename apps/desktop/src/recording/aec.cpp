/*
 * Removes the far side's echo from microphone samples, one 10 ms frame at a time. `create` links a
 * speexdsp echo state to a preprocessor; `process` then queues both inputs, cuts whole frames by
 * the microphone's count and runs each through the canceller and the preprocessor, in that order.
 * One object owns both speex states, and a move hands them over, so each is freed once.
 */
#include "src/recording/aec.hpp"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <utility>

namespace velmor::aec {
namespace {

// Appends `samples` to a FIFO (vector + read position), then keeps at most `cap` of it.
void append_capped(std::vector<std::int16_t>& queue, std::size_t& head, std::span<const std::int16_t> samples,
                   std::size_t cap) {
  // Drops what earlier calls consumed, once per append instead of once per frame.
  queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
  head = 0;
  queue.insert(queue.end(), samples.begin(), samples.end());
  // On overflow the oldest samples go: 50'000 queued with a cap of 48'000 put `head` at 2'000.
  if (queue.size() > cap) head = queue.size() - cap;
}

}  // namespace

std::optional<EchoCanceller> EchoCanceller::create(std::uint32_t sample_rate) {
  if (sample_rate < kMinSampleRate) return std::nullopt;
  // At 48 kHz a frame is 480 samples and the filter 9600.
  const int frame_size = static_cast<int>(sample_rate / 100);    // 10 ms
  const int filter_length = static_cast<int>(sample_rate / 5);   // 200 ms of echo tail
  SpeexEchoState* echo = speex_echo_state_init(frame_size, filter_length);
  if (echo == nullptr) return std::nullopt;
  SpeexPreprocessState* preprocess = speex_preprocess_state_init(frame_size, static_cast<int>(sample_rate));
  if (preprocess == nullptr) {
    speex_echo_state_destroy(echo);
    return std::nullopt;
  }
  // The preprocessor keeps a pointer to `echo` for its residual echo estimate, so the two stay
  // together in one object.
  speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
  return EchoCanceller(echo, preprocess, static_cast<std::size_t>(frame_size), static_cast<std::size_t>(filter_length));
}

EchoCanceller::EchoCanceller(SpeexEchoState_* echo, SpeexPreprocessState_* preprocess, std::size_t frame_size,
                             std::size_t filter_length)
    : echo_(echo), preprocess_(preprocess), frame_size_(frame_size), filter_length_(filter_length) {}

// The members start from their null defaults, so the assignment's `release` finds nothing to free.
EchoCanceller::EchoCanceller(EchoCanceller&& other) noexcept { *this = std::move(other); }

EchoCanceller& EchoCanceller::operator=(EchoCanceller&& other) noexcept {
  if (this != &other) {
    release();
    echo_ = std::exchange(other.echo_, nullptr);
    preprocess_ = std::exchange(other.preprocess_, nullptr);
    frame_size_ = other.frame_size_;
    filter_length_ = other.filter_length_;
    mic_queue_ = std::move(other.mic_queue_);
    mic_head_ = std::exchange(other.mic_head_, 0);
    ref_queue_ = std::move(other.ref_queue_);
    ref_head_ = std::exchange(other.ref_head_, 0);
  }
  return *this;
}

EchoCanceller::~EchoCanceller() { release(); }

void EchoCanceller::release() {
  if (echo_ != nullptr) speex_echo_state_destroy(echo_);
  if (preprocess_ != nullptr) speex_preprocess_state_destroy(preprocess_);
  echo_ = nullptr;
  preprocess_ = nullptr;
}

EchoCanceller::Output EchoCanceller::process(std::span<const std::int16_t> mic,
                                              std::span<const std::int16_t> reference) {
  append_capped(mic_queue_, mic_head_, mic, kQueueCap);
  append_capped(ref_queue_, ref_head_, reference, kQueueCap);

  // The microphone alone sets the count: at 48 kHz, 1000 queued samples make 2 frames and leave
  // 40.
  const std::size_t frames = queued_mic() / frame_size_;
  Output out;
  out.cleaned.resize(frames * frame_size_);
  out.reference.assign(frames * frame_size_, 0);
  for (std::size_t f = 0; f < frames; ++f) {
    const std::size_t offset = f * frame_size_;
    const std::int16_t* near_end = mic_queue_.data() + mic_head_;
    mic_head_ += frame_size_;

    // A short reference is used as far as it goes: 300 of 480 samples leave 180 of the zeros
    // assigned above.
    std::size_t available = std::min(frame_size_, queued_reference());
    std::copy_n(ref_queue_.data() + ref_head_, available, out.reference.data() + offset);
    ref_head_ += available;

    std::int16_t* cleaned = out.cleaned.data() + offset;
    speex_echo_cancellation(echo_, near_end, out.reference.data() + offset, cleaned);
    speex_preprocess_run(preprocess_, cleaned);
  }
  return out;
}

}  // namespace velmor::aec
