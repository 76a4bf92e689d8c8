#pragma once
// A connection to the PulseAudio sound server (also served by PipeWire's pulse server)
// with its own event thread, shared by the device layer, the system-audio tap and the
// microphone-in-use listener.
//
// Every call into the context happens under the loop's lock (`LoopLock`); the server's
// callbacks run on the loop's thread with that lock held, so taking the lock from another
// thread also waits until no callback is in progress.
#include <pulse/pulseaudio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/result.hpp"

namespace velmor::pulse {

// The server's description of the context's last error.
std::string context_error(pa_context* context);

class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// Hands every fragment a record stream has buffered to `deliver(data, bytes)` and drops
// it; holes (stretches without data) are skipped. False when reading failed.
template <class Deliver>
bool read_fragments(pa_stream* stream, Deliver&& deliver) {
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0) return false;
    if (bytes == 0) return true;  // nothing buffered after all
    if (data != nullptr) deliver(data, bytes);
    pa_stream_drop(stream);
  }
  return true;
}

class Connection {
 public:
  // Connects and waits until the context is ready; on failure the server's (or the
  // library's) description of why, such as "Connection refused".
  static Result<std::unique_ptr<Connection>> open(const char* client_name);

  // The connection a recording's streams share, so that the microphone and the system
  // audio are served by one context and one event thread: the one still held by someone
  // (and ready), or a new one. It closes when its last holder lets it go.
  static Result<std::shared_ptr<Connection>> shared(const char* client_name);

  // Disconnects and stops the event thread; once it returns no callback runs any more.
  // Must not be called on the loop's own thread.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }

  // Waits (with the loop lock held) until `operation` has completed; its callback
  // signals the loop. False when the operation could not be issued or was cancelled.
  bool await(pa_operation* operation);

  // `listener` is called on the loop's thread when the connection fails after it was
  // ready, until its owner removes it. Both under the loop lock.
  void add_failure_listener(const void* owner, std::function<void(const std::string&)> listener);
  void remove_failure_listener(const void* owner);

 private:
  Connection() = default;
  static void on_state(pa_context* context, void* userdata) noexcept;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool started_ = false;
  std::map<const void*, std::function<void(const std::string&)>> failure_listeners_;
};

}  // namespace velmor::pulse
