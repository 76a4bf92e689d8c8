#pragma once
// The active recording and the registry that holds it, shared by the start and stop
// routines (audio.cpp) and the watch that reopens a lost capture (capture_recovery).
// Lock order: the registry before any ring buffer, the microphone ring before the system
// ring.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/audio_device.hpp"
#include "shell/app_handle.hpp"
#include "shell/result.hpp"
#include "src/recording/audio.hpp"
#include "src/recording/frame_queue.hpp"
#include "src/recording/mixer.hpp"
#include "src/recording/sample_ring.hpp"
#include "src/recording/system_audio_capture.hpp"

namespace velmor::audio {

// The active recording. Members are destroyed in reverse order of declaration, so a
// dropped session releases the microphone stream first, then the system capture (which
// stops the tap), then the rest.
struct Session {
  CompanionWindows windows;
  bool system_audio = false;
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 0;
  std::uint64_t started_at_unix_ms = 0;
  std::chrono::steady_clock::time_point started;
  FrameSender tx;  // the session's own sending end, until the finaliser releases it
  SharedRing sys_buf;
  SharedRing mic_buf;
  StopFlag stop;  // also what tells one recording from the next
  std::string meeting_id;
  std::string user_id;  // who started it; empty when the start named nobody
  std::optional<system_audio_capture::SystemCapture> system;
  std::unique_ptr<audio_device::InputStream> stream;

  RecordingStarted started_result() const { return {sample_rate, channels, started_at_unix_ms, system_audio}; }
};

// The recording registry: at most one session per process.
struct Registry {
  std::mutex mutex;
  std::optional<Session> session;

  // The stored session when it is the recording whose stop flag is `stop` (lock held).
  Session* recording(const StopFlag& stop) {
    return session && session->stop == stop ? &*session : nullptr;
  }
};

Registry& registry();

// Empties a ring under its lock.
void clear_ring(SampleRing& ring);

// The default microphone as it is now, recorded at `rate` Hz whatever its own rate (the
// sound server converts) and playing into `mic_buf`. The error is the start's text for
// the step that failed.
Result<std::unique_ptr<audio_device::InputStream>> open_default_microphone(const SharedRing& mic_buf, std::uint32_t rate);

// Watches the recording whose stop flag is `stop` until it stops, and reopens its
// microphone and tap when the sound server has gone away and come back.
void spawn_capture_watch(shell::AppHandle app, StopFlag stop, std::string meeting_id);

}  // namespace velmor::audio
