// The microphone-in-use monitor on PulseAudio. The default source counts as "in use"
// while at least one record stream (source output) is attached to it. The monitor
// subscribes to the server's changes of record streams and of its defaults, re-reads the
// state after each burst of changes and calls back on the rising edge only. A change of
// the default source is followed silently: the next rising edge on the new source calls.
//
// Everything after the start runs on the connection's event thread, one step at a time,
// so the state needs no lock of its own beyond the loop's. When the server goes away the
// monitor says so (`failed`); its owner starts a new one once the server is back.
#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/error_buffer.hpp"
#include "platform/linux/pulse_connection.hpp"
#include "platform/linux/velmor_platform.h"
#include "shell/log.hpp"

namespace velmor::platform {
namespace {

using pulse::Connection;
using pulse::context_error;
using pulse::LoopLock;

constexpr const char* kClientName = "Velmor Microphone Monitor";

class MicListener {
 public:
  MicListener(velmor_mic_callback callback, void* context) : callback_(callback), context_(context) {}

  // Stops listening; a callback in progress finishes first (the loop lock waits for it)
  // and none runs afterwards (the event thread is joined).
  ~MicListener() {
    if (connection_) {
      LoopLock lock(connection_->loop());
      pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
      stopping_ = true;
    }
    connection_.reset();
  }

  // Subscribes, then reads the current state without calling back; on failure the
  // server's description of why.
  Status start() {
    auto connection = Connection::open(kClientName);
    if (!connection) return Err{connection.error()};
    connection_ = std::move(connection.value());

    LoopLock lock(connection_->loop());
    pa_context* context = connection_->context();
    pa_context_set_subscribe_callback(context, &MicListener::on_event, this);
    struct Outcome {
      pa_threaded_mainloop* loop;
      bool success = false;
    } outcome{connection_->loop()};
    auto on_done = [](pa_context*, int success, void* userdata) noexcept {
      auto* o = static_cast<Outcome*>(userdata);
      o->success = success != 0;
      pa_threaded_mainloop_signal(o->loop, 0);
    };
    auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
    if (!connection_->await(pa_context_subscribe(context, mask, on_done, &outcome)) || !outcome.success) {
      return Err{context_error(context)};
    }

    refresh();
    while (refreshing_) {
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) return Err{context_error(context)};
      pa_threaded_mainloop_wait(connection_->loop());
    }
    connection_->add_failure_listener(this, [this](const std::string& message) {
      log::warn(log::targets::kAudioDevice, "microphone monitor lost the sound server: {}", message);
      failed_ = true;
    });
    return ok_status();
  }

  bool failed() const { return failed_; }

 private:
  // Re-reads the state, one read at a time: changes that arrive during a read are
  // folded into one more read after it.
  void refresh() {
    if (refreshing_) {
      again_ = true;
      return;
    }
    refreshing_ = true;
    again_ = false;
    reading_ = Reading{};
    pa_operation* operation =
        pa_context_get_source_info_by_name(connection_->context(), "@DEFAULT_SOURCE@", &MicListener::on_default, this);
    if (operation == nullptr) {
      finish_refresh();
      return;
    }
    pa_operation_unref(operation);
  }

  static void on_event(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* userdata) noexcept {
    auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER || facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
      static_cast<MicListener*>(userdata)->refresh();
    }
  }

  // The default source (none when there is none): then the streams attached to it.
  static void on_default(pa_context* context, const pa_source_info* info, int eol, void* userdata) noexcept {
    auto* self = static_cast<MicListener*>(userdata);
    if (eol == 0) {
      if (info != nullptr && info->name != nullptr) self->reading_.source = Source{info->name, info->index};
      return;
    }
    if (eol < 0 || !self->reading_.source) {  // no default source
      self->apply(std::nullopt, false);
      self->finish_refresh();
      return;
    }
    pa_operation* operation = pa_context_get_source_output_info_list(context, &MicListener::on_output, self);
    if (operation == nullptr) {
      self->finish_refresh();
      return;
    }
    pa_operation_unref(operation);
  }

  static void on_output(pa_context*, const pa_source_output_info* info, int eol, void* userdata) noexcept {
    auto* self = static_cast<MicListener*>(userdata);
    if (eol == 0) {
      if (info != nullptr && info->source == self->reading_.source->index) ++self->reading_.streams;
      return;
    }
    if (eol > 0) self->apply(self->reading_.source->name, self->reading_.streams > 0);
    self->finish_refresh();
  }

  // A change of the default source only moves the watch; on the same source a rising
  // edge calls back.
  void apply(const std::optional<std::string>& source, bool running) {
    if (source != watched_) {
      watched_ = source;
      last_running_ = source.has_value() && running;
      return;
    }
    if (!source) {
      last_running_ = false;
      return;
    }
    if (running && !last_running_ && callback_ != nullptr && !stopping_) callback_(context_);
    last_running_ = running;
  }

  void finish_refresh() {
    refreshing_ = false;
    pa_threaded_mainloop_signal(connection_->loop(), 0);
    if (again_ && !stopping_) refresh();
  }

  struct Source {
    std::string name;
    std::uint32_t index = PA_INVALID_INDEX;
  };
  struct Reading {
    std::optional<Source> source;
    std::size_t streams = 0;
  };

  velmor_mic_callback callback_;
  void* context_;
  std::unique_ptr<Connection> connection_;
  std::optional<std::string> watched_;  // the default source being watched; none for none
  bool last_running_ = false;
  bool refreshing_ = false;
  bool again_ = false;
  bool stopping_ = false;
  std::atomic<bool> failed_{false};
  Reading reading_;
};

}  // namespace
}  // namespace velmor::platform

extern "C" {

void* velmor_mic_monitor_start(velmor_mic_callback callback, void* context, char* error_buffer,
                               size_t error_buffer_len) {
  using namespace velmor::platform;
  clear_error(error_buffer, error_buffer_len);
  auto listener = std::make_unique<MicListener>(callback, context);
  if (auto started = listener->start(); !started) {
    write_error(error_buffer, error_buffer_len,
                fmt::format("failed to install PulseAudio mic listeners ({})", started.error()));
    return nullptr;
  }
  return listener.release();
}

void velmor_mic_monitor_stop(void* handle) { delete static_cast<velmor::platform::MicListener*>(handle); }

bool velmor_mic_monitor_failed(void* handle) {
  return handle != nullptr && static_cast<const velmor::platform::MicListener*>(handle)->failed();
}

}  // extern "C"
