#include "src/recording/mic_monitor.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/linux/velmor_platform.h"
#include "shell/log.hpp"
#include "shell/panic.hpp"
#include "shell/runtime.hpp"
#include "src/recording/audio.hpp"
#include "src/recording/capture_recovery.hpp"
#include "src/recording/native_text.hpp"

namespace velmor::mic_monitor {
namespace {

constexpr std::string_view kTarget = "velmor_lib::mic_monitor";
constexpr std::string_view kPlatformTarget = "velmor_lib::mic_monitor::platform";
constexpr std::size_t kErrorBufferSize = 256;

// What the listener's callback gets back: the application to emit to. Freed only after
// the listener has stopped.
struct MonitorCtx {
  shell::AppHandle app;
};

// A running listener. Releasing it stops the listener first, then frees its context.
class PlatformMonitor {
 public:
  PlatformMonitor(std::unique_ptr<MonitorCtx> ctx, void* handle) : ctx_(std::move(ctx)), handle_(handle) {}
  PlatformMonitor(PlatformMonitor&& other) noexcept
      : ctx_(std::move(other.ctx_)), handle_(std::exchange(other.handle_, nullptr)) {}
  PlatformMonitor& operator=(PlatformMonitor&&) = delete;
  ~PlatformMonitor() {
    if (handle_ != nullptr) velmor_mic_monitor_stop(std::exchange(handle_, nullptr));
    ctx_.reset();
  }

  const shell::AppHandle& app() const { return ctx_->app; }
  // The listener lost its sound server and watches nothing any more.
  bool failed() const { return velmor_mic_monitor_failed(handle_); }

 private:
  std::unique_ptr<MonitorCtx> ctx_;
  void* handle_ = nullptr;
};

Result<PlatformMonitor> start_platform_monitor(const shell::AppHandle& app) {
  auto ctx = std::make_unique<MonitorCtx>(MonitorCtx{app});
  std::array<char, kErrorBufferSize> error{};
  void* handle = velmor_mic_monitor_start(&mic_on_trampoline, ctx.get(), error.data(), error.size());
  if (handle == nullptr) {
    std::string text = native_error_text(error.data(), error.size());
    if (text.empty()) text = "mic monitor init failed";
    return Err{std::move(text)};  // the context goes with this scope
  }
  log::info(kPlatformTarget, "mic_monitor · PulseAudio source-output subscription started");
  return PlatformMonitor(std::move(ctx), handle);
}

template <class T>
struct Guarded {
  std::mutex mutex;
  T value{};
};

// The running listener, and which start it belongs to (a watch ends with its start's
// monitor).
struct Held {
  std::optional<PlatformMonitor> listener;
  std::uint64_t start = 0;
};

// Process-wide and never destroyed: the listener's thread may call in until the very end.
Guarded<Held>& monitor() {
  static auto* slot = new Guarded<Held>();
  return *slot;
}

// When the sound server goes away (it crashed, or PipeWire restarted) the listener stops
// for good. Like a recording's capture, it is started anew once the server is back: one
// try a second. False once the monitor of this start has been stopped.
bool restart_if_failed(std::uint64_t start) {
  std::lock_guard lock(monitor().mutex);
  Held& held = monitor().value;
  if (!held.listener || held.start != start) return false;
  if (!held.listener->failed()) return true;
  auto restarted = start_platform_monitor(held.listener->app());
  if (restarted) held.listener.emplace(std::move(restarted.value()));  // the failed one stops here
  return true;
}

rt::Task<void> watch_listener(std::uint64_t start) {
  rt::asio::steady_timer timer(co_await rt::asio::this_coro::executor);
  for (;;) {
    timer.expires_after(audio::kCaptureReopenInterval);
    co_await timer.async_wait(rt::asio::use_awaitable);
    auto check = [start] { return restart_if_failed(start); };
    auto checked = rt::spawn_blocking(std::move(check));  // named: see the g++ 12 note in runtime.hpp
    if (!co_await std::move(checked)) co_return;
  }
}

Guarded<std::optional<Instant>>& grace() {
  static auto* slot = new Guarded<std::optional<Instant>>();
  return *slot;
}

Guarded<std::optional<Instant>>& last_emitted() {
  static auto* slot = new Guarded<std::optional<Instant>>();
  return *slot;
}

}  // namespace

void start(const shell::AppHandle& app) {
  std::lock_guard lock(monitor().mutex);
  Held& held = monitor().value;
  if (held.listener) return;
  auto started = start_platform_monitor(app);
  if (!started) {
    log::warn(kTarget, "mic_monitor · failed to start: {}", started.error());
    return;
  }
  held.listener.emplace(std::move(started.value()));
  rt::spawn(watch_listener(++held.start));
}

void stop() {
  std::lock_guard lock(monitor().mutex);
  monitor().value.listener.reset();  // the listener's queue is drained before this returns
}

void maybe_emit(const shell::AppHandle& app) { maybe_emit(app, std::chrono::steady_clock::now()); }

void maybe_emit(const shell::AppHandle& app, Instant now) {
  if (audio::is_recording()) return;
  {
    std::lock_guard lock(grace().mutex);
    if (grace().value && now < *grace().value) return;
  }
  {
    std::lock_guard lock(last_emitted().mutex);
    auto& last = last_emitted().value;
    if (last && std::chrono::duration_cast<std::chrono::seconds>(now - *last) < kMinEmitInterval) return;
    last = now;
  }
  log::info(kTarget, "mic_monitor · system mic turned on (not Velmor) — nudging renderer");
  (void)app.emit("system_mic_on", nullptr);  // a failed emit is ignored
}

void set_grace_until(Instant deadline) {
  std::lock_guard lock(grace().mutex);
  grace().value = deadline;
}

std::optional<Instant> grace_until() {
  std::lock_guard lock(grace().mutex);
  return grace().value;
}

std::optional<Instant> last_emit() {
  std::lock_guard lock(last_emitted().mutex);
  return last_emitted().value;
}

extern "C" void mic_on_trampoline(void* context) noexcept {
  if (context == nullptr) return;
  // Called on the sound server's thread: a fault ends the process rather than unwind there.
  end_process_on_panic([&] { maybe_emit(static_cast<MonitorCtx*>(context)->app); });
}

}  // namespace velmor::mic_monitor
