#pragma once
// Audio capture and processing: recording sessions, the microphone path and the level,
// and the small audio services (microphone permission, device list).
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
#include "src/recording/frame_queue.hpp"
#include "src/recording/sample_ring.hpp"
#include "src/transcriber/transcriber.hpp"

namespace velmor::audio {

// The current input level (0..1) as the bit pattern of a 32-bit float. Written by the
// microphone callback and reset by the stop routine; read without locking.
extern std::atomic<std::uint32_t> CURRENT_LEVEL;

inline float current_level() { return std::bit_cast<float>(CURRENT_LEVEL.load(std::memory_order_relaxed)); }
inline void set_current_level(float level) {
  CURRENT_LEVEL.store(std::bit_cast<std::uint32_t>(level), std::memory_order_relaxed);
}

// True while a recording is stored in the registry (set after a start, cleared by a stop).
extern std::atomic<bool> IS_RECORDING;

inline bool is_recording() { return IS_RECORDING.load(); }

// --- results and errors ---------------------------------------------------------------------

// The answer of a start.
struct RecordingStarted {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 1;
  std::uint64_t started_at_unix_ms = 0;
  bool system_audio = false;
};

inline Json to_json(const RecordingStarted& r) {
  return Json{{"sample_rate", r.sample_rate},
              {"channels", r.channels},
              {"started_at_unix_ms", r.started_at_unix_ms},
              {"system_audio", r.system_audio}};
}

// The answer of a stop: how long the recording ran and how many channels it had.
struct StopRecordingResult {
  double duration_seconds = 0;
  std::uint16_t channels = 1;
};

inline Json to_json(const StopRecordingResult& r) {
  return Json{{"duration_seconds", r.duration_seconds}, {"channels", r.channels}};
}

// The failures of the recording commands; `text()` is the command's error string.
struct AudioError {
  enum class Kind { NoInputDevice, DeviceConfig, BuildStream, StartStream, AlreadyRecording, NotRecording };
  Kind kind;
  std::string cause;  // the device layer's description, for the three kinds that carry one

  std::string text() const;
};

// The refusal of a start without a speech-to-text key.
inline constexpr std::string_view kNoTranscriptionKey =
    "Live transcription unavailable — Velmor can only record while Deepgram is reachable.";

// --- recording sessions -----------------------------------------------------------------------

// The companion windows a recording updates: the pill follows the recording state, and
// the finaliser closes the pill and the co-pilot pop-out. An empty entry is skipped.
struct CompanionWindows {
  std::function<void(const shell::AppHandle&)> sync_pill_visibility;
  std::function<void(const shell::AppHandle&)> hide_recording_pill;
  std::function<void(const shell::AppHandle&)> hide_copilot_popout;
};

struct StartRequest {
  std::string meeting_id;
  // The signed-in user who starts the recording: its transcript belongs to that user
  // alone, so a window signed in as someone else must not take it over.
  std::optional<std::string> user_id;
  std::optional<std::string> deepgram_token;
  std::optional<std::vector<std::string>> keywords;
  std::optional<bool> privacy_mode;  // none: off
  std::optional<bool> aec_enabled;   // none: on
};

// Starts recording the default microphone (and the system audio where it can be
// captured) for a meeting and hands the audio to `engine`. Holds the registry lock while
// it opens the devices; answers the running session for the same meeting.
Result<RecordingStarted> start_recording(const shell::AppHandle& app, transcriber::Transcriber& engine,
                                         const CompanionWindows& windows, StartRequest request);

// Takes the recording out of the registry, reports the stop and leaves the teardown to
// a detached finaliser. Blocks only for the registry lock; callable from any thread.
Result<StopRecordingResult> stop_recording_internal(const shell::AppHandle& app);

// The "stop_recording" command: the stop routine on the shared runtime.
rt::Task<Result<StopRecordingResult>> stop_recording(shell::AppHandle app);

// The meeting id of the running recording, if any.
std::optional<std::string> current_session_meeting_id();

// The running recording's meeting and the user who started it (empty when the start
// named none).
struct SessionOwner {
  std::string meeting_id;
  std::string user_id;
};
std::optional<SessionOwner> current_session_owner();

// One plain drain of both rings straight onto the queue (no canceller, no gate).
void drain_and_emit(SampleRing& mic_buf, SampleRing& sys_buf, const FrameSender* tx, bool system_audio);

// --- microphone path -----------------------------------------------------------------------

inline constexpr float kLevelDecay = 0.85f;

// One input sample as signed 16-bit.
std::int16_t to_i16(std::int16_t sample);
std::int16_t to_i16(std::uint16_t sample);
std::int16_t to_i16(float sample);

// Converts interleaved samples of `channels` channels to signed 16-bit mono (the integer
// mean of each whole frame).
PcmBlock to_mono(std::span<const std::int16_t> samples, std::uint16_t channels);
PcmBlock to_mono(std::span<const std::uint16_t> samples, std::uint16_t channels);
PcmBlock to_mono(std::span<const float> samples, std::uint16_t channels);

// The block's peak magnitude ÷ 32767 (0 for an empty block).
float block_level(std::span<const std::int16_t> block);

// Peak-hold meter: the level becomes the larger of `level` and 0.85 × its previous value.
void update_level(float level);

// What the microphone stream's data callback works with.
struct MicCallback {
  SharedRing ring;
  std::uint16_t channels = 1;
};

// The data callback for one delivered buffer: convert, downmix, update the level, append.
void on_mic_buffer(const MicCallback& callback, std::span<const std::int16_t> samples);
void on_mic_buffer(const MicCallback& callback, std::span<const std::uint16_t> samples);
void on_mic_buffer(const MicCallback& callback, std::span<const float> samples);

// --- permission and devices ------------------------------------------------------------------

// The "probe_mic" command: "authorized", "denied" or "restricted", asking the user when
// the platform has no answer yet.
rt::Task<Result<std::string>> probe_mic();

// The answer for a platform authorisation status that needs no prompt, if any.
std::optional<std::string> authorization_answer(std::int32_t status);

struct AudioDevice {
  std::string name;
  bool is_default = false;
};

inline Json to_json(const AudioDevice& d) { return Json{{"name", d.name}, {"is_default", d.is_default}}; }

// The input devices with the default one marked.
Result<std::vector<AudioDevice>> list_audio_devices();

// Names each device ("<unnamed>" without one) and marks those named like the default.
std::vector<AudioDevice> mark_default(const std::vector<std::optional<std::string>>& names,
                                      const std::optional<std::string>& default_name);

}  // namespace velmor::audio
