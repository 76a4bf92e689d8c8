#pragma once
// Live transcription: what a recording start hands the transcription engine, and the
// engine interface. The one engine is `deepgram::DeepgramTranscriber`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/result.hpp"
#include "src/frame_queue.hpp"

namespace velmor::transcriber {

struct TranscriberConfig {
  std::vector<std::string> keyterms;          // may hold blank or padded entries
  std::optional<std::string> deepgram_token;  // short-lived access key; none: cannot start
  std::uint32_t sample_rate = 0;              // Hz, the microphone's native rate
  std::uint16_t channels = 1;                 // 1 (microphone) or 2 (microphone, system audio)
  bool privacy_mode = false;
};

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
