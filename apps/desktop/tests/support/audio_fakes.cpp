/*
 * Stands in for the transcription engine in recording tests by keeping what spawn is given, above
 * all the receiving end of the audio queue. The test then drains that queue itself, by polling,
 * through collect or wait_for_end. One mutex guards the stored values and the queue end, as spawn
 * may run on another thread than the test.
 */
#include "support/audio_fakes.hpp"

#include <cstdlib>
#include <thread>

#include "src/recording/audio.hpp"

namespace velmor::testing {

using namespace std::chrono_literals;

Status CapturingTranscriber::spawn(shell::AppHandle, std::string meeting_id, transcriber::TranscriberConfig config,
                                   audio::FrameReceiver audio) {
  std::lock_guard lock(mutex_);
  // Counted before the failure check, so refused attempts show up in spawns() too.
  ++spawns_;
  if (failure_) return Err{*failure_};
  meeting_id_ = std::move(meeting_id);
  config_ = std::move(config);
  receiver_ = std::move(audio);
  return ok_status();
}

void CapturingTranscriber::fail_with(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

int CapturingTranscriber::spawns() const {
  std::lock_guard lock(mutex_);
  return spawns_;
}

std::optional<transcriber::TranscriberConfig> CapturingTranscriber::config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

std::string CapturingTranscriber::meeting_id() const {
  std::lock_guard lock(mutex_);
  return meeting_id_;
}

std::vector<audio::PcmBlock> CapturingTranscriber::collect(
    const std::function<bool(const std::vector<audio::PcmBlock>&)>& enough, std::chrono::milliseconds timeout) {
  std::vector<audio::PcmBlock> blocks;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::unique_lock lock(mutex_);
    // Read before draining: blocks sent before the last sender went are then still picked up
    // below. Asked afterwards, it could end the loop with a block left behind.
    bool ended = receiver_.senders_gone();
    while (auto block = receiver_.try_recv()) blocks.push_back(std::move(*block));
    lock.unlock();
    if (enough(blocks) || ended || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  return blocks;
}

bool CapturingTranscriber::wait_for_end(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex_);
      bool ended = receiver_.senders_gone();
      // Blocks are thrown away here, so whatever a test wants to inspect has to be collected
      // first.
      while (receiver_.try_recv()) {
      }
      if (ended) return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

StopRecordingAtExit::~StopRecordingAtExit() {
  if (audio::is_recording()) (void)audio::stop_recording_internal(app);
}

NoSoundServer::NoSoundServer() { setenv("PULSE_SERVER", ("unix:" + (dir_.path() / "nothing-here").string()).c_str(), 1); }

NoSoundServer::~NoSoundServer() { unsetenv("PULSE_SERVER"); }

}  // namespace velmor::testing
