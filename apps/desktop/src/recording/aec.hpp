#pragma once
// Acoustic echo cancellation of the microphone against the captured system audio (the
// far side of a call heard again through the speakers), on speexdsp's echo canceller and
// speech preprocessor. Works in 10 ms frames; owned and used by the mixer task alone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "src/recording/frame_queue.hpp"

struct SpeexEchoState_;
struct SpeexPreprocessState_;

namespace velmor::aec {

class EchoCanceller {
 public:
  // Both queues hold at most this many samples after an append (1 s at 48 kHz).
  static constexpr std::size_t kQueueCap = 48'000;
  static constexpr std::uint32_t kMinSampleRate = 8000;

  // A canceller for `sample_rate`, or none when the rate is too low to work with.
  static std::optional<EchoCanceller> create(std::uint32_t sample_rate);

  EchoCanceller(EchoCanceller&& other) noexcept;
  EchoCanceller& operator=(EchoCanceller&& other) noexcept;
  EchoCanceller(const EchoCanceller&) = delete;
  EchoCanceller& operator=(const EchoCanceller&) = delete;
  ~EchoCanceller();

  struct Output {
    audio::PcmBlock cleaned;    // echo-cancelled microphone samples
    audio::PcmBlock reference;  // the system samples used for them, frame-aligned
  };

  // Cancels as many whole frames as the queued microphone samples make; what is short
  // of a frame waits for the next call. Missing reference samples count as silence.
  Output process(std::span<const std::int16_t> mic, std::span<const std::int16_t> reference);

  std::size_t frame_size() const { return frame_size_; }
  std::size_t filter_length() const { return filter_length_; }
  std::size_t queued_mic() const { return mic_queue_.size() - mic_head_; }
  std::size_t queued_reference() const { return ref_queue_.size() - ref_head_; }

 private:
  EchoCanceller(SpeexEchoState_* echo, SpeexPreprocessState_* preprocess, std::size_t frame_size,
                std::size_t filter_length);
  void release();

  SpeexEchoState_* echo_ = nullptr;
  SpeexPreprocessState_* preprocess_ = nullptr;
  std::size_t frame_size_ = 0;
  std::size_t filter_length_ = 0;
  // FIFOs as vectors with a read position, compacted once per call.
  std::vector<std::int16_t> mic_queue_;
  std::size_t mic_head_ = 0;
  std::vector<std::int16_t> ref_queue_;
  std::size_t ref_head_ = 0;
};

}  // namespace velmor::aec
