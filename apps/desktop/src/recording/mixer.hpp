#pragma once
// The mixer task, the heartbeat of a recording: every 50 ms it drains both ring
// buffers, echo-cancels when a canceller exists, interleaves the microphone (channel 0)
// and the system audio (channel 1), lets the voice-activity gate decide and sends the
// forwarded blocks to the transcription task. It also emits the input level and two
// once-per-recording silence watchdogs, and ends one tick after the stop flag is raised.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "shell/app_handle.hpp"
#include "src/recording/aec.hpp"
#include "src/recording/frame_queue.hpp"
#include "src/recording/sample_ring.hpp"
#include "src/recording/vad.hpp"

namespace velmor::audio {

inline constexpr std::chrono::milliseconds kMixerPeriod{50};

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// The plain drain: every microphone sample and, with system audio, as many system
// samples (zero-filled when fewer). No block when the microphone ring is empty.
std::optional<PcmBlock> drain_pcm(SampleRing& mic_buf, SampleRing& sys_buf, bool system_audio);

// The echo-cancelling drain: both rings through the canceller; the block interleaves
// the cleaned microphone with the reference samples the canceller used.
std::optional<PcmBlock> drain_pcm_aec(SampleRing& mic_buf, SampleRing& sys_buf, aec::EchoCanceller& canceller);

struct MixerInputs {
  shell::AppHandle app;
  SharedRing mic_buf;
  SharedRing sys_buf;
  FrameSender tx;
  StopFlag stop;
  bool system_audio = false;
  std::optional<aec::EchoCanceller> canceller;
};

// The mixer's state and one tick of its loop; the task drives it from a timer.
class Mixer {
 public:
  static constexpr std::uint32_t kProlongedSilenceTicks = 12'000;  // 600 s
  static constexpr std::uint32_t kSystemSilenceSpeechTicks = 600;  // 30 s
  static constexpr std::int32_t kSystemHeardRms = 120;
  static constexpr std::int32_t kLocalSpeechRms = 300;

  explicit Mixer(MixerInputs inputs);

  // Runs one tick (after the interval's wait). False once the mixer has ended: the tick
  // that saw the stop flag drained once more and released everything.
  bool tick();

  const vad::EnergyVad& gate() const { return gate_; }
  std::uint32_t silent_ticks() const { return silent_ticks_; }

 private:
  void drain_gate_send();
  void watch_prolonged_silence();
  void watch_system_silence();
  void finish();

  MixerInputs in_;
  vad::EnergyVad gate_;
  std::uint32_t silent_ticks_ = 0;
  std::uint32_t speech_ticks_ = 0;
  std::uint32_t ticks_ = 0;
  bool prolonged_silence_reported_ = false;
  bool system_heard_ = false;
  bool system_silence_reported_ = false;
  bool finished_ = false;
};

// Starts the mixer task on the shared runtime and returns at once.
void spawn_mixer_task(shell::AppHandle app, SharedRing mic_buf, SharedRing sys_buf, FrameSender tx, StopFlag stop,
                      bool system_audio, std::optional<aec::EchoCanceller> canceller);

}  // namespace velmor::audio
