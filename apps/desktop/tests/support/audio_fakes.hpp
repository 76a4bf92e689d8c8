#pragma once
// Test doubles for recording tests: a transcription engine that keeps the frame queue's
// receiving end instead of streaming it, a capture of the log lines, and guards for a
// recording left running and for a missing sound server.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/log.hpp"
#include "src/transcriber/transcriber.hpp"
#include "support/log_lines.hpp"
#include "support/temp_dir.hpp"

namespace velmor::testing {

class CapturingTranscriber : public transcriber::Transcriber {
 public:
  std::string_view name() const override { return "deepgram"; }
  Status spawn(shell::AppHandle app, std::string meeting_id, transcriber::TranscriberConfig config,
               audio::FrameReceiver audio) override;

  // Makes every later spawn fail with `message`.
  void fail_with(std::string message);

  int spawns() const;
  std::optional<transcriber::TranscriberConfig> config() const;
  std::string meeting_id() const;

  // Takes the queued blocks, waiting for more until `enough` says so, the queue ends or
  // `timeout` passes (0: only what is queued now); answers them all.
  std::vector<audio::PcmBlock> collect(const std::function<bool(const std::vector<audio::PcmBlock>&)>& enough,
                                       std::chrono::milliseconds timeout);
  // Waits until every sending end of the queue is gone and nothing is left in it.
  bool wait_for_end(std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> failure_;
  int spawns_ = 0;
  std::string meeting_id_;
  std::optional<transcriber::TranscriberConfig> config_;
  audio::FrameReceiver receiver_;
};

// Stops whatever recording a failed assertion left behind, so the next test starts idle.
struct StopRecordingAtExit {
  const shell::AppHandle& app;
  ~StopRecordingAtExit();
};

// Points this process at a sound server that does not exist while it lives.
class NoSoundServer {
 public:
  NoSoundServer();
  ~NoSoundServer();

 private:
  TempDir dir_;
};

}  // namespace velmor::testing
