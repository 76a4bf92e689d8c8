// The system-audio tap on PulseAudio: a record stream on the monitor source of the
// default sink, which carries whatever the computer plays. The stream is recorded as
// interleaved 32-bit float at the sink's own rate and channel layout, so the server
// neither resamples nor remixes; each fragment goes to the callback on the connection's
// event thread.
#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/error_buffer.hpp"
#include "platform/linux/pulse_connection.hpp"
#include "platform/linux/velmor_platform.h"
#include "shell/log.hpp"

namespace velmor::platform {
namespace {

using pulse::Connection;
using pulse::context_error;
using pulse::LoopLock;

constexpr const char* kClientName = "Velmor System Audio";
// As for the microphone: small fragments, or the server delivers ~2 s chunks.
constexpr pa_usec_t kFragmentUsec = 10'000;

struct SinkMonitor {
  std::string source;  // the sink's monitor source
  pa_sample_spec spec{};
  pa_channel_map map{};
};

class Tap {
 public:
  Tap(velmor_tap_callback callback, void* context) : callback_(callback), context_(context) {}

  // Disconnects the stream and stops the event thread; a fragment being delivered is
  // finished first, and no callback runs afterwards.
  ~Tap() {
    if (connection_) {
      LoopLock lock(connection_->loop());
      connection_->remove_failure_listener(this);
    }
    if (stream_ != nullptr) {
      LoopLock lock(connection_->loop());
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    connection_.reset();
  }

  // Connects and starts recording; on failure the text for the error buffer.
  Status start() {
    // The recording's microphone stream already holds the shared connection: both
    // streams are then served by one context and one event thread.
    auto connection = Connection::shared(kClientName);
    if (!connection) return Err{fmt::format("pa_context_connect failed ({})", connection.error())};
    connection_ = std::move(connection.value());

    LoopLock lock(connection_->loop());
    auto monitor = default_sink_monitor();
    if (!monitor) return Err{fmt::format("read default sink failed ({})", monitor.error())};

    pa_sample_spec spec = monitor.value().spec;
    spec.format = PA_SAMPLE_FLOAT32NE;
    stream_ = pa_stream_new(connection_->context(), "Velmor System Audio", &spec, &monitor.value().map);
    if (stream_ == nullptr) return Err{fmt::format("pa_stream_new failed ({})", context_error(connection_->context()))};
    pa_stream_set_state_callback(stream_, &Tap::on_state, this);
    pa_stream_set_read_callback(stream_, &Tap::on_read, this);

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
    // Never moved: if the sink goes away the server would otherwise move the stream to
    // another source, possibly the microphone, which would then be taken for the far side.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, monitor.value().source.c_str(), &attributes, flags) < 0) {
      return Err{fmt::format("pa_stream_connect_record failed ({})", context_error(connection_->context()))};
    }
    for (;;) {
      pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) {
        return Err{fmt::format("record stream start failed ({})", context_error(connection_->context()))};
      }
      pa_threaded_mainloop_wait(connection_->loop());
    }
    const pa_sample_spec* actual = pa_stream_get_sample_spec(stream_);
    sample_rate_ = actual->rate;
    channels_ = actual->channels;
    connection_->add_failure_listener(this, [this](const std::string& message) { report_failure(message); });
    started_ = true;
    return ok_status();
  }

  bool failed() const { return failure_reported_.load(); }

 private:
  // The default sink's monitor source with the sink's sample layout (loop lock held).
  Result<SinkMonitor> default_sink_monitor() {
    struct Query {
      pa_threaded_mainloop* loop;
      std::optional<SinkMonitor> found;
    } query{connection_->loop(), {}};
    auto on_info = [](pa_context*, const pa_sink_info* info, int eol, void* userdata) noexcept {
      auto* q = static_cast<Query*>(userdata);
      if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr) {
        q->found = SinkMonitor{info->monitor_source_name, info->sample_spec, info->channel_map};
      }
      if (eol != 0) pa_threaded_mainloop_signal(q->loop, 0);
    };
    pa_operation* operation =
        pa_context_get_sink_info_by_name(connection_->context(), "@DEFAULT_SINK@", on_info, &query);
    if (!connection_->await(operation) || !query.found) return Err{context_error(connection_->context())};
    return std::move(*query.found);
  }

  // Stream and connection failures after the start end the capture for good; the
  // recording goes on with a silent system channel, so say why once.
  void report_failure(const std::string& message) {
    if (!started_ || failure_reported_.exchange(true)) return;
    log::warn(log::targets::kAudioDevice, "system-audio tap stopped delivering: {}", message);
  }

  // The server's callbacks run inside the library's own frames: nothing here may unwind.
  static void on_state(pa_stream* stream, void* userdata) noexcept {
    auto* self = static_cast<Tap*>(userdata);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
      self->report_failure(context_error(pa_stream_get_context(stream)));
    }
    pa_threaded_mainloop_signal(self->connection_->loop(), 0);
  }

  static void on_read(pa_stream* stream, std::size_t, void* userdata) noexcept {
    auto* self = static_cast<Tap*>(userdata);
    if (!pulse::read_fragments(stream, [self](const void* data, std::size_t bytes) { self->deliver(data, bytes); })) {
      self->report_failure(context_error(pa_stream_get_context(stream)));
    }
  }

  void deliver(const void* data, std::size_t bytes) {
    if (callback_ == nullptr || channels_ == 0) return;
    const std::size_t frames = bytes / (sizeof(float) * channels_);
    if (frames == 0) return;
    if (reinterpret_cast<std::uintptr_t>(data) % alignof(float) != 0) {
      realigned_.resize(frames * channels_);
      std::memcpy(realigned_.data(), data, frames * channels_ * sizeof(float));
      data = realigned_.data();
    }
    callback_(context_, static_cast<const float*>(data), static_cast<std::uint32_t>(frames), channels_,
              static_cast<double>(sample_rate_));
  }

  velmor_tap_callback callback_;
  void* context_;
  std::shared_ptr<Connection> connection_;
  pa_stream* stream_ = nullptr;
  std::uint32_t sample_rate_ = 0;
  std::uint32_t channels_ = 0;
  bool started_ = false;
  std::atomic<bool> failure_reported_{false};
  std::vector<float> realigned_;  // only for a fragment the server hands over misaligned
};

}  // namespace
}  // namespace velmor::platform

extern "C" {

void* velmor_system_tap_start(velmor_tap_callback callback, void* context, char* error_buffer,
                              size_t error_buffer_len) {
  using namespace velmor::platform;
  clear_error(error_buffer, error_buffer_len);
  auto tap = std::make_unique<Tap>(callback, context);
  if (auto started = tap->start(); !started) {
    write_error(error_buffer, error_buffer_len, started.error());
    return nullptr;  // the tap's teardown releases whatever the start created
  }
  return tap.release();
}

void velmor_system_tap_stop(void* handle) { delete static_cast<velmor::platform::Tap*>(handle); }

bool velmor_system_tap_failed(void* handle) {
  return handle != nullptr && static_cast<const velmor::platform::Tap*>(handle)->failed();
}

}  // extern "C"
