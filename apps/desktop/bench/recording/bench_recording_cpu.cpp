// The processor cost of recording, as a ratio against a yardstick measured in the same
// run (the machine's system calls may be dear; only the ratio says something).
//
// Native: a recording of a 48 kHz stereo-capable private PulseAudio daemon (virtual
// microphone and speakers, both playing), with the echo canceller, streaming to a fake
// speech-to-text service in a child process; the CPU time of this process while it runs.
// Yardstick: two plain `pacat` record streams on the same two sources at the same
// fragment size, plus the canceller alone on the same amount of audio.
// Target: native ≤ 0.9 × yardstick.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/process_stats.hpp"
#include "bench/support/recording_floor.hpp"
#include "shell/log.hpp"
#include "src/recording/audio.hpp"
#include "src/transcriber/deepgram.hpp"
#include "support/fake_stt_server.hpp"
#include "support/pulse_harness.hpp"
#include "support/recording_app.hpp"

namespace {

using namespace std::chrono_literals;
using velmor::testing::ChildProcess;
using velmor::testing::PulseHarness;

constexpr auto kMeasured = 10s;
constexpr double kTarget = 0.9;

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double own_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

// The fake service runs in a child so that its TLS work is not counted as ours.
struct ServiceChild {
  pid_t pid = -1;
  std::uint16_t port = 0;
  std::string ca_file;

  ~ServiceChild() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

std::optional<ServiceChild> start_service_child() {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    velmor::testing::FakeSttServer server;
    std::string line = fmt::format("{} {}\n", server.port(), server.ca_file().string());
    (void)!write(fds[1], line.data(), line.size());
    close(fds[1]);
    pause();
    _exit(0);
  }
  close(fds[1]);
  std::string line;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  ServiceChild child;
  child.pid = pid;
  std::istringstream parts(line);
  parts >> child.port >> child.ca_file;
  if (child.port == 0) return std::nullopt;
  return child;
}

}  // namespace

int main() {
  auto service = start_service_child();
  if (!service) {
    fmt::print("recording CPU: the fake service did not start\n");
    return 1;
  }
  setenv("SSL_CERT_FILE", service->ca_file.c_str(), 1);
  setenv("SSL_CERT_DIR", "/nonexistent", 1);
  velmor::log::Settings quiet;
  quiet.global = velmor::log::Level::Warn;
  velmor::log::configure(quiet);

  PulseHarness pulse(velmor::testing::VirtualMic{48000, 2, "s16le", "Virtual Microphone"});
  if (!pulse.ready()) {
    fmt::print("recording CPU: no PulseAudio daemon: {}\n", pulse.error());
    return 1;
  }
  const auto seconds = std::chrono::duration<double>(kMeasured).count();
  auto tone = pulse.make_tone(440, seconds * 3 + 10, 0.3);
  ChildProcess mic_player = pulse.play(tone);
  ChildProcess speaker_player = pulse.play(tone, PulseHarness::kSpeakers);
  std::this_thread::sleep_for(1s);

  // Yardstick: two plain record streams at the recording's fragment size (10 ms) and the
  // canceller alone.
  double yardstick = 0;
  {
    velmor::bench::FloorStreams streams(pulse);
    std::this_thread::sleep_for(1s);
    const double before = streams.cpu_seconds();
    std::this_thread::sleep_for(kMeasured);
    yardstick = streams.cpu_seconds() - before + velmor::bench::canceller_cpu_seconds(seconds);
  }

  // Native: the recording as the application runs it.
  double native = 0;
  {
    velmor::testing::RecordingApp app;
    velmor::transcriber::deepgram::DeepgramTranscriber engine({"localhost", service->port});
    velmor::audio::StartRequest request;
    request.meeting_id = "bench";
    request.deepgram_token = "key";
    request.aec_enabled = true;
    auto started = velmor::audio::start_recording(app.handle, engine, {}, request);
    if (!started.ok()) {
      fmt::print("recording CPU: the recording did not start: {}\n", started.error());
      return 1;
    }
    std::this_thread::sleep_for(1s);
    const double before = own_cpu_seconds();
    std::this_thread::sleep_for(kMeasured);
    native = own_cpu_seconds() - before;
    (void)velmor::audio::stop_recording_internal(app.handle);
    std::this_thread::sleep_for(500ms);
  }

  const double ratio = yardstick > 0 ? native / yardstick : 0;
  fmt::print("recording CPU: native {:.1f} % of a core, yardstick (2 × pacat + speexdsp) {:.1f} %, "
             "ratio {:.2f} (target ≤ {:.2f}) {}\n",
             native / seconds * 100, yardstick / seconds * 100, ratio, kTarget, ratio <= kTarget ? "MET" : "NOT MET");
  return 0;
}
