// Costs of the recording path at 48 kHz: one mixer tick (50 ms of audio) with one and two
// channels, with and without the echo canceller, and the microphone and system-audio data
// callbacks per delivered buffer (10 ms).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "shell/app_handle.hpp"
#include "shell/log.hpp"
#include "src/recording/audio.hpp"
#include "src/recording/system_audio_capture.hpp"
#include "src/recording/mixer.hpp"

namespace velmor::audio {
namespace {

// At this rate one tick is 48000 / 20 = 2400 samples per channel, and one device buffer is 48000 /
// 100 = 480 frames.
constexpr std::uint32_t kRate = 48'000;
constexpr std::size_t kTickSamples = kRate / 20;    // 50 ms
constexpr std::size_t kBufferFrames = kRate / 100;  // 10 ms

// Accepts every event and drops it, so the tick's time holds no delivery to a real backend.
class NullBackend : public shell::AppBackend {
 public:
  Status emit(std::string_view, const Json&) override { return ok_status(); }
};

// Speech-like noise loud enough that the gate forwards it.
PcmBlock noise(std::size_t n, unsigned seed) {
  // A fixed seed gives the same samples in each run, so timings can be compared; callers pass
  // different seeds so that microphone and system audio are not the same signal.
  std::mt19937 random(seed);
  std::normal_distribution<double> dist(0.0, 4000.0);
  PcmBlock block(n);
  // The clamp comes before the cast because converting a double outside the 16-bit range is
  // undefined. At a deviation of 4000 the limit sits at eight deviations, so it hardly ever shapes
  // the noise.
  for (auto& s : block) s = static_cast<std::int16_t>(std::clamp(dist(random), -32000.0, 32000.0));
  return block;
}

// args: output channels (1 or 2), echo canceller (0 or 1)
void BM_MixerTick(benchmark::State& state) {
  const bool system_audio = state.range(0) == 2;
  const bool with_aec = state.range(1) == 1;
  shell::AppHandle app(std::make_shared<NullBackend>());
  auto mic = make_ring();
  auto sys = make_ring();
  FrameQueue queue = make_frame_queue();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::optional<aec::EchoCanceller> canceller;
  if (with_aec) canceller = aec::EchoCanceller::create(kRate);
  Mixer mixer(MixerInputs{app, mic, sys, queue.sender.clone(), stop, system_audio, std::move(canceller)});

  const PcmBlock mic_samples = noise(kTickSamples, 1);
  const PcmBlock sys_samples = noise(kTickSamples, 2);
  for (auto _ : state) {
    // Refilling the rings and emptying the queue stay outside the timing. Each tick needs a fresh
    // 50 ms waiting in the ring, and frames left by the tick before must not pile up in the queue.
    state.PauseTiming();
    append_to_ring(*mic, mic_samples);
    if (system_audio) append_to_ring(*sys, sys_samples);
    while (queue.receiver.try_recv()) {
    }
    state.ResumeTiming();
    // Keeps the compiler from dropping a result that nothing else reads.
    benchmark::DoNotOptimize(mixer.tick());
  }
  state.SetLabel(fmt::format("48 kHz, {} ch, canceller {}", system_audio ? 2 : 1, with_aec ? "on" : "off"));
}
// The first two cases differ by the system-audio channel, the last two by the canceller alone, so
// subtracting neighbours gives the cost of each.
BENCHMARK(BM_MixerTick)->Args({1, 0})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMicrosecond);

// args: device channels; sample type chosen by the template
template <class T>
void BM_MicCallback(benchmark::State& state) {
  const auto channels = static_cast<std::uint16_t>(state.range(0));
  MicCallback callback{make_ring(), channels};
  // Holds samples, not frames: a stereo buffer is 480 × 2 = 960 values.
  std::vector<T> buffer(kBufferFrames * channels);
  PcmBlock source = noise(buffer.size(), 3);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if constexpr (std::is_same_v<T, float>) {
      // Scales to the -1 to 1 range of float audio; the noise limit of 32000 becomes about 0.977.
      buffer[i] = static_cast<float>(source[i]) / 32768.0f;
    } else {
      buffer[i] = source[i];
    }
  }
  for (auto _ : state) on_mic_buffer(callback, std::span<const T>(buffer));
  state.SetLabel(fmt::format("10 ms buffer at 48 kHz, {} ch", channels));
}
BENCHMARK_TEMPLATE(BM_MicCallback, std::int16_t)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MicCallback, float)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// args: the speakers' rate; a stereo float buffer resampled to the microphone's 48 kHz
void BM_TapCallback(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  system_audio_capture::TapContext context;
  context.sys_buf = make_ring();
  // Must be set before the first callback, which is handed only the device's own rate.
  context.resampler.target_rate = kRate;
  // 10 ms at 44100 Hz is 441 frames, or 882 floats in stereo.
  const std::size_t frames = rate / 100;
  std::vector<float> buffer(frames * 2);
  PcmBlock source = noise(buffer.size(), 4);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<float>(source[i]) / 32768.0f;
  for (auto _ : state) {
    // The count passed is frames per channel, 441 and not 882; the channel count follows
    // separately.
    system_audio_capture::tap_audio_cb(&context, buffer.data(), static_cast<std::uint32_t>(frames), 2, rate);
  }
  state.SetLabel(fmt::format("10 ms stereo buffer at {} Hz to 48 kHz", rate));
}
// 44100 Hz needs a real rate conversion, while 48000 Hz already equals the target, so the two show
// what resampling adds.
BENCHMARK(BM_TapCallback)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmor::audio

// Written out instead of using the library's main so that the log level is set before a benchmark
// runs.
int main(int argc, char** argv) {
  velmor::log::Settings quiet;
  quiet.global = velmor::log::Level::Warn;
  velmor::log::configure(quiet);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
