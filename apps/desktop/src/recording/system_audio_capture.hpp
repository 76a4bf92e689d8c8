#pragma once
// The system-audio tap of a recording: what the computer plays, captured by the
// platform's native tap (on Linux a record stream on the default sink's monitor source).
// The tap's callback downmixes each buffer to mono, resamples it to the microphone's rate
// and appends it to the system-audio ring, from which the mixer drains.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "shell/result.hpp"
#include "src/recording/frame_queue.hpp"
#include "src/recording/sample_ring.hpp"

namespace velmor::system_audio_capture {

// Linear-interpolation resampler whose position carries across buffers, so the output
// stays continuous from one buffer to the next.
struct Resampler {
  double ratio = 1.0;            // input rate ÷ output rate
  double pos = 0.0;              // next output position, relative to the next input buffer
  std::uint32_t target_rate = 0; // output rate in Hz
  float last = 0.0f;             // last input sample of the previous buffer

  // Mono samples in -1..1 → signed 16-bit samples at the target rate.
  audio::PcmBlock process(std::span<const float> input);
};

// Handed to the native tap and passed back with every buffer; must not move while the
// tap runs.
struct TapContext {
  audio::SharedRing sys_buf;
  std::mutex resampler_mutex;
  Resampler resampler;
  std::vector<float> mono;  // the callback's downmix scratch, under the same lock
};

// The native tap's callback. Never unwinds into the native caller.
extern "C" void tap_audio_cb(void* context, const float* samples, std::uint32_t frame_count,
                             std::uint32_t channel_count, double sample_rate) noexcept;

// A running tap. Releasing it stops the native tap first and only then frees the context,
// so no callback can run against a freed context.
class SystemCapture {
 public:
  SystemCapture(std::unique_ptr<TapContext> context, void* handle);
  SystemCapture(SystemCapture&& other) noexcept;
  SystemCapture& operator=(SystemCapture&& other) noexcept;
  ~SystemCapture();

  // True once the native tap has stopped delivering for good (say, the sound server went
  // away); it is not restarted by itself.
  bool failed() const;

 private:
  void stop();
  std::unique_ptr<TapContext> context_;
  void* handle_ = nullptr;
};

// Starts the native tap feeding `sys_buf` at `target_rate` Hz; on failure the native
// side's description (or a fixed text when it gave none).
Result<SystemCapture> start_system_capture(audio::SharedRing sys_buf, std::uint32_t target_rate);

}  // namespace velmor::system_audio_capture
