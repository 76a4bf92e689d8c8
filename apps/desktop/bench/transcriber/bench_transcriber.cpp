// Costs of the live-transcription client against the fake service on loopback TLS:
//  - latency: from a block entering the frame queue to its bytes arriving at the service;
//  - CPU: time the runtime's threads spend per second of streamed 48 kHz stereo audio.
#include <benchmark/benchmark.h>

#include <boost/asio/use_future.hpp>
#include <dirent.h>
#include <fstream>
#include <future>
#include <sstream>

#include "shell/log.hpp"
#include "src/transcriber/deepgram.hpp"
#include "support/fake_stt_server.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using transcriber::deepgram::DeepgramEndpoint;
using transcriber::deepgram::SessionEnd;

constexpr std::uint32_t kRate = 48'000;
constexpr std::uint16_t kChannels = 2;
// 48000 / 20 × 2 = 4800 interleaved samples, so twenty blocks make one second of audio.
constexpr std::size_t kBlockSamples = kRate / 20 * kChannels;  // 50 ms, the mixer's tick
constexpr int kBlocksPerSecond = 20;

// The session's events are not what is measured here.
class DiscardingBackend : public shell::AppBackend {
 public:
  Status emit(std::string_view, const Json&) override { return ok_status(); }
};

// One open streaming session to a fake service, shared by the benchmarks of a run.
struct LiveSession {
  // The order matters: the service's certificate must be trusted and the config filled before the
  // session starts connecting. Waiting for the upgrade at the end keeps connection set-up out of
  // the first measurement and guarantees that connection 0 exists for the benchmarks, which index
  // it unchecked.
  LiveSession() {
    log::Settings quiet;
    quiet.to_stdout = false;
    log::configure(quiet);
    server.trust_in_this_process();
    auto queue = audio::make_frame_queue();
    sender = std::move(queue.sender);
    receiver = std::move(queue.receiver);
    config.sample_rate = kRate;
    config.channels = kChannels;
    config.deepgram_token = "bench";
    done = rt::asio::co_spawn(rt::Runtime::shared().executor(),
                              transcriber::deepgram::connect_and_run({server.host(), server.port()}, app,
                                                                     config, receiver, "bench", "bench", 0),
                              rt::asio::use_future);
    server.wait_until([](const auto& c) { return !c.empty() && c[0].upgraded; });
  }

  ~LiveSession() {
    // Gives up the sending end before waiting for the session's result. The wait comes before the
    // members are destroyed, since the session was handed several of them, and is bounded so that
    // a stuck session cannot block exit forever.
    sender.release();
    done.wait_for(10s);
  }

  // The service's script for its one connection: take in whatever arrives until the CloseStream
  // text, then close with code 1000. Declared first, the server is destroyed last.
  testing::FakeSttServer server{{{testing::stt::wait_for_text(R"({"type":"CloseStream"})"),
                                  testing::stt::close(1000, "")}}};
  shell::AppHandle app{std::make_shared<DiscardingBackend>()};
  transcriber::TranscriberConfig config;
  audio::FrameSender sender;
  audio::FrameReceiver receiver;
  std::future<SessionEnd> done;
};

// Built on first use and kept until exit. Frames of earlier benchmarks therefore stay in the
// connection's list, which is why each measurement counts from a starting number.
LiveSession& live_session() {
  static LiveSession session;
  return session;
}

// CPU time of the shared runtime's worker threads, where the session does its work.
std::chrono::nanoseconds runtime_cpu_time() {
  std::chrono::nanoseconds total{0};
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return total;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::string base = std::string("/proc/self/task/") + entry->d_name;
    std::string name;
    // A thread that ended since the listing leaves the name empty and is skipped by the prefix
    // test.
    std::getline(std::ifstream(base + "/comm"), name);
    // Only threads with the runtime's name prefix count, so work on threads named otherwise does
    // not enter the figure.
    if (!name.starts_with("velmor-rt-")) continue;
    long long on_cpu_ns = 0;
    // The first number in schedstat is the time spent on a processor, in nanoseconds, far finer
    // than clock ticks.
    std::ifstream(base + "/schedstat") >> on_cpu_ns;
    total += std::chrono::nanoseconds(on_cpu_ns);
  }
  closedir(tasks);
  return total;
}

void BM_BlockToSocketLatency(benchmark::State& state) {
  auto& live = live_session();
  audio::PcmBlock block(kBlockSamples, 1234);
  for (auto _ : state) {
    // Read before sending, or the new block could already be in the count and the wait would look
    // for one more.
    std::size_t before = live.server.frames_received(0);
    auto queued_at = std::chrono::steady_clock::now();
    live.sender.send(block);
    std::chrono::steady_clock::time_point arrived_at;
    live.server.wait_until(
        [&](const auto& c) {
          const auto& frames = c[0].frames;
          // With 7 frames before, this holds out for an eighth, and the newest must be binary, so
          // a text message is not taken for the audio.
          if (frames.size() <= before || frames.back().kind != testing::ReceivedFrame::Kind::Binary) return false;
          arrived_at = frames.back().at;
          return true;
        },
        10s);
    // Uses the arrival time recorded with the frame, so the delay in waking this thread is not
    // counted.
    state.SetIterationTime(std::chrono::duration<double>(arrived_at - queued_at).count());
  }
}
BENCHMARK(BM_BlockToSocketLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_CpuPerSecondOfStereoAudio(benchmark::State& state) {
  auto& live = live_session();
  audio::PcmBlock block(kBlockSamples, -321);
  std::chrono::nanoseconds cpu{0};
  for (auto _ : state) {
    std::size_t before = live.server.frames_received(0);
    auto cpu_before = runtime_cpu_time();
    // The second of audio is queued at once, not paced at 50 ms, so this measures work per amount
    // of audio and not the load of a live stream.
    for (int i = 0; i < kBlocksPerSecond; ++i) live.sender.send(block);
    // Expects one frame per block; only after all twenty have arrived is the processor time read
    // again.
    live.server.wait_until([&](const auto& c) { return c[0].frames.size() >= before + kBlocksPerSecond; }, 10s);
    cpu += runtime_cpu_time() - cpu_before;
  }
  // Each iteration sends exactly one second of audio, so iterations equal seconds. For example,
  // 400 ms of processor time over 200 iterations is 2 ms per second of audio, or 0.2 % of a core.
  double seconds_of_audio = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_audio_s"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(cpu).count() / seconds_of_audio);
  state.counters["cpu_share_of_one_core_%"] =
      benchmark::Counter(std::chrono::duration<double>(cpu).count() / seconds_of_audio * 100.0);
}
BENCHMARK(BM_CpuPerSecondOfStereoAudio)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace velmor

BENCHMARK_MAIN();
