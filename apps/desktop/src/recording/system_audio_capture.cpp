/*
 * Turns the native tap's interleaved float buffers into 16-bit mono samples in a shared ring.
 * Starting a capture allocates a context and gives its address to the native side, which passes it
 * back with each buffer. The callback averages the channels, resamples with state kept in that
 * context, and appends the result under the ring's own lock. The capture object owns both the
 * context and the native handle.
 */
#include "src/recording/system_audio_capture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/velmor_platform.h"
#include "shell/log.hpp"
#include "shell/panic.hpp"
#include "src/recording/native_text.hpp"

namespace velmor::system_audio_capture {
namespace {

constexpr std::string_view kTarget = "velmor_lib::system_audio_capture";
constexpr std::size_t kErrorBufferSize = 256;

}  // namespace

audio::PcmBlock Resampler::process(std::span<const float> input) {
  audio::PcmBlock out;
  const std::size_t n = input.size();
  if (n == 0) return out;
  // Only an estimate of the output count, with 2 to spare for the carried position and rounding;
  // the floor on the ratio avoids dividing by zero.
  out.reserve(static_cast<std::size_t>(static_cast<double>(n) / std::max(ratio, 1e-9)) + 2);
  while (pos < static_cast<double>(n)) {
    auto i = static_cast<std::size_t>(pos);
    // Output runs one input sample behind: position p lies between samples p - 1 and p, with
    // `last` standing before index 0. No sample of the next buffer is therefore needed to finish
    // this one.
    float a = i == 0 ? last : input[i - 1];
    float b = input[i];
    auto f = static_cast<float>(pos - static_cast<double>(i));
    float y = a + (b - a) * f;
    // A NaN would pass the clamps and has no 16-bit value: it reads as silence, as on
    // the microphone.
    y = std::isnan(y) ? 0.0f : std::clamp(y, -1.0f, 1.0f) * 32767.0f;
    out.push_back(static_cast<std::int16_t>(std::clamp(y, -32768.0f, 32767.0f)));
    pos += ratio;
  }
  // Carries the overshoot on. With ratio 1.5 and 4 samples, outputs fall at 0, 1.5 and 3, leaving
  // 4.5; the next buffer starts at 0.5, halfway between `last` and its first sample.
  pos -= static_cast<double>(n);
  last = input[n - 1];
  return out;
}

namespace {

void deliver_tap_buffer(TapContext& tap, const float* samples, std::uint32_t frame_count, std::uint32_t channel_count,
                        double sample_rate) {
  audio::PcmBlock resampled;
  {
    // Only this callback takes the resampler's lock, so the downmix scratch lives under it.
    std::lock_guard lock(tap.resampler_mutex);
    std::vector<float>& mono = tap.mono;
    mono.resize(frame_count);
    for (std::uint32_t frame = 0; frame < frame_count; ++frame) {
      float sum = 0.0f;
      for (std::uint32_t c = 0; c < channel_count; ++c) sum += samples[std::size_t{frame} * channel_count + c];
      mono[frame] = sum / static_cast<float>(channel_count);
    }
    Resampler& r = tap.resampler;
    // Derived again for each buffer, so a changed input rate takes effect at once: 48000 Hz to
    // 16000 Hz gives 3. Without a usable rate on either side the previous ratio stays.
    if (sample_rate > 0.0 && r.target_rate != 0) r.ratio = sample_rate / static_cast<double>(r.target_rate);
    resampled = r.process(mono);
  }
  // The resampler's lock is already released here, so it is not held while waiting for the ring's.
  if (!resampled.empty()) audio::append_to_ring(*tap.sys_buf, resampled);
}

}  // namespace

extern "C" void tap_audio_cb(void* context, const float* samples, std::uint32_t frame_count,
                             std::uint32_t channel_count, double sample_rate) noexcept {
  // A zero channel count would otherwise divide by zero in the downmix.
  if (context == nullptr || samples == nullptr || frame_count == 0 || channel_count == 0) return;
  // Called on the sound server's thread: a fault ends the process rather than unwind there.
  end_process_on_panic(
      [&] { deliver_tap_buffer(*static_cast<TapContext*>(context), samples, frame_count, channel_count, sample_rate); });
}

SystemCapture::SystemCapture(std::unique_ptr<TapContext> context, void* handle)
    : context_(std::move(context)), handle_(handle) {}

// Nulling the source's handle keeps its destructor from stopping the tap that now belongs here.
// The context stays at the same heap address, so the native side's pointer remains good.
SystemCapture::SystemCapture(SystemCapture&& other) noexcept
    : context_(std::move(other.context_)), handle_(std::exchange(other.handle_, nullptr)) {}

SystemCapture& SystemCapture::operator=(SystemCapture&& other) noexcept {
  if (this != &other) {
    // The tap held so far must end before its context is replaced, since its callback still uses
    // that context.
    stop();
    context_ = std::move(other.context_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SystemCapture::~SystemCapture() { stop(); }

bool SystemCapture::failed() const { return velmor_system_tap_failed(handle_); }

void SystemCapture::stop() {
  // Clearing the handle makes a second call harmless, as when the destructor runs on a moved-from
  // object.
  if (handle_ != nullptr) velmor_system_tap_stop(std::exchange(handle_, nullptr));
  context_.reset();
}

Result<SystemCapture> start_system_capture(audio::SharedRing sys_buf, std::uint32_t target_rate) {
  auto context = std::make_unique<TapContext>();
  context->sys_buf = std::move(sys_buf);
  context->resampler.target_rate = target_rate;

  std::array<char, kErrorBufferSize> error{};
  // The ring and target rate are set before this call because the callback reads both. The native
  // side gets a plain pointer; ownership stays here.
  void* handle = velmor_system_tap_start(&tap_audio_cb, context.get(), error.data(), error.size());
  if (handle == nullptr) {
    std::string text = native_error_text(error.data(), error.size());
    if (text.empty()) text = "process tap initialization failed";
    return Err{std::move(text)};  // the context goes with this scope
  }
  log::info(kTarget, "system-audio capture started · recording the default sink's monitor · target_rate={}Hz", target_rate);
  return SystemCapture(std::move(context), handle);
}

}  // namespace velmor::system_audio_capture
