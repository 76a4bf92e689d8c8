#pragma once
// A private PulseAudio daemon for one test, so the real capture path runs in CI.
//
// The daemon lives in its own runtime directory with:
//   - a null sink "speakers" (its monitor "speakers.monitor" is what the computer plays),
//   - a virtual microphone "virtual_mic", the default source: a second null sink
//     "mic_feed" remapped as a source; whatever is played into "mic_feed" is what the
//     microphone hears,
//   - low-latency keep-alive streams of silence into "mic_feed" and "speakers", because
//     an idle null sink drops the first part of a new stream.
// With `Outputs::None` there is no sink at all (a machine without any output device) and
// the virtual microphone is a steady 440 Hz sine source instead.
// While the harness exists, PULSE_SERVER, XDG_RUNTIME_DIR and PULSE_CLIENTCONFIG of this
// process point at it (every ctest test is its own process, so tests run in parallel).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace velmor::testing {

// A child process started by a test; stopped (by its id) when the object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the process to end; its exit status, or none on time-out.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // Asks the process to end (SIGTERM, then SIGKILL) and reaps it.
  void stop();

 private:
  pid_t pid_ = -1;
};

// Waits for a process that is not this one's child (it cannot be reaped here) to end;
// false when it still runs after `timeout`.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds timeout);

// Starts `argv` with changes to this process's environment ("NAME=value" sets, a bare
// "NAME" removes); its output goes to `output` (or nowhere).
ChildProcess spawn_process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {},
                           const std::optional<std::filesystem::path>& output = std::nullopt);

struct VirtualMic {
  std::uint32_t rate = 48000;
  std::uint16_t channels = 1;
  std::string format = "s16le";  // as PulseAudio names it: s16le, float32le, s32le ...
  std::string description = "Virtual Microphone";
};

void PrintTo(const VirtualMic& mic, std::ostream* out);

enum class Outputs { Speakers, None };

class PulseHarness {
 public:
  static constexpr const char* kSpeakers = "speakers";
  static constexpr const char* kMicFeed = "mic_feed";
  static constexpr const char* kMic = "virtual_mic";

  explicit PulseHarness(VirtualMic mic = {}, Outputs outputs = Outputs::Speakers);
  ~PulseHarness();
  PulseHarness(const PulseHarness&) = delete;
  PulseHarness& operator=(const PulseHarness&) = delete;

  // Whether the daemon came up; `error()` says why not.
  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::string server() const;

  // Runs pactl against the daemon; its standard output, or none when it failed.
  std::optional<std::string> pactl(const std::vector<std::string>& args) const;

  // Adds another microphone: a source `name` fed through its own null sink `name`_feed.
  bool add_microphone(const std::string& name, const VirtualMic& mic);
  bool set_default_source(const std::string& name) const;
  // The number of record streams attached to the daemon's sources (to `source` only,
  // when given).
  std::size_t record_stream_count(const std::optional<std::string>& source = std::nullopt) const;
  // Waits until exactly `count` record streams are attached to `source`.
  bool wait_for_record_streams(const std::string& source, std::size_t count, std::chrono::milliseconds timeout) const;
  // Waits until no record stream is attached any more (a recording was torn down).
  bool wait_for_no_record_streams(std::chrono::milliseconds timeout) const;

  // Test signals, made once per harness: a sine tone (sox) and spoken words (espeak-ng).
  std::filesystem::path make_tone(double frequency, double seconds, double volume, std::uint32_t rate = 48000) const;
  std::filesystem::path make_speech(const std::string& text) const;

  // Plays `file` into a sink (the virtual microphone's feed by default); the player
  // ends when the file has been played.
  ChildProcess play(const std::filesystem::path& file, const std::string& sink = kMicFeed) const;
  // Another application recording from `source` until the process is stopped.
  ChildProcess record(const std::string& source = kMic) const;
  // Makes the virtual microphone hear what "speakers" plays, `delay` later, as a
  // microphone hears the loudspeakers: an acoustic echo.
  bool echo_speakers_into_mic(std::chrono::milliseconds delay);
  // Plays silence into `sink` for as long as the harness lives.
  void keep_alive(const std::string& sink);
  // Ends the daemon now (a sound server going away under its clients).
  void stop_daemon();
  // Starts the daemon again as it was first set up (a sound server coming back, with its
  // devices and their keep-alive streams); false when it did not come up (see `error()`).
  bool start_daemon();

 private:
  bool load_module(const std::vector<std::string>& args);
  std::vector<std::string> daemon_env() const;
  std::vector<std::string> client_env() const;

  TempDir dir_;
  VirtualMic mic_;
  Outputs outputs_;
  std::string error_;
  ChildProcess daemon_;
  std::vector<ChildProcess> keep_alives_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  mutable unsigned files_made_ = 0;
};

}  // namespace velmor::testing
