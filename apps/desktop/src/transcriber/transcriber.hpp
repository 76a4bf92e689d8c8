#pragma once
// Live transcription: what a recording start hands the transcription engine, and the
// engine interface. The one engine is `deepgram::DeepgramTranscriber`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/json.hpp"
#include "shell/result.hpp"
#include "src/recording/frame_queue.hpp"

namespace velmor::transcriber {

struct TranscriberConfig {
  std::vector<std::string> keyterms;          // may hold blank or padded entries
  std::optional<std::string> deepgram_token;  // short-lived access key; none: cannot start
  std::uint32_t sample_rate = 0;              // Hz, the microphone's native rate
  std::uint16_t channels = 1;                 // 1 (microphone) or 2 (microphone, system audio)
  bool privacy_mode = false;
};

// One stretch of recognised speech: the payload of "transcript_partial" and
// "transcript_final". Times are milliseconds on the timeline of the audio this recording
// sent to the service.
struct TranscriptEvent {
  std::string meeting_id;
  bool is_final = false;
  std::string transcript;  // exactly as the service sent it
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::optional<std::uint8_t> channel;  // 0 microphone, 1 system audio; none when unknown

  bool operator==(const TranscriptEvent&) const = default;
};

// The event's JSON form; `channel` is left out (not null) when unknown.
inline Json to_json(const TranscriptEvent& event) {
  Json json{{"meeting_id", event.meeting_id},
            {"is_final", event.is_final},
            {"transcript", event.transcript},
            {"start_ms", event.start_ms},
            {"end_ms", event.end_ms}};
  if (event.channel) json["channel"] = *event.channel;
  return json;
}

class Transcriber {
 public:
  virtual ~Transcriber() = default;
  // The engine's name for logs ("deepgram").
  virtual std::string_view name() const = 0;
  // Starts a detached transcription task that owns `audio` and returns at once.
  virtual Status spawn(shell::AppHandle app, std::string meeting_id, TranscriberConfig config,
                       audio::FrameReceiver audio) = 0;
};

}  // namespace velmor::transcriber
