#pragma once
// When the sound server goes away mid-recording (it crashed, or PipeWire restarted) the
// microphone stream and the system-audio tap stop for good. A recording watches its
// capture and reopens what was lost once the server is back, on whatever the default
// devices are then. This file holds the decisions of that watch, apart from the devices,
// so that they can be followed check by check with any clock.
#include <chrono>
#include <optional>
#include <string>

namespace velmor::audio {

// How often a recording looks at its capture.
inline constexpr std::chrono::milliseconds kCaptureCheckPeriod{250};
// How often a lost capture is tried again while the server stays away.
inline constexpr std::chrono::seconds kCaptureReopenInterval{1};
// How long the microphone may stay lost before the interface is told that no words are
// being captured. A restarting sound server is back well within it.
inline constexpr std::chrono::seconds kCaptureResumeLimit{10};

// What one check found.
struct CaptureHealth {
  std::optional<std::string> microphone_lost;  // why, while the microphone delivers nothing
  bool system_audio_lost = false;              // the recording's tap has stopped delivering

  bool intact() const { return !microphone_lost && !system_audio_lost; }
};

// One outage of a recording's capture, from the first check that finds something lost
// to the first that finds everything delivering again.
class CaptureOutage {
 public:
  using Clock = std::chrono::steady_clock;

  struct Steps {
    bool announce = false;            // the outage begins with this check
    bool reopen = false;              // try to reopen what is lost now
    bool report_unresumable = false;  // the microphone has stayed lost past the limit
  };

  Steps on_check(const CaptureHealth& health, Clock::time_point now);

 private:
  bool in_outage_ = false;
  std::optional<Clock::time_point> microphone_since_;
  std::optional<Clock::time_point> last_reopen_;
  bool reported_ = false;
};

}  // namespace velmor::audio
