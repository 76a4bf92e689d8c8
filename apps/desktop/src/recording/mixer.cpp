/*
 * Turns captured microphone and system samples into gated blocks for the frame queue. run_mixer
 * keeps the time and calls Mixer::tick, which drains the rings, gates and sends the result, then
 * runs the silence watches and emits the level on every second call. The watches read the counters
 * and levels left by the drain, so they must follow it. The tick that sees the stop flag does this
 * work once more before finish releases the inputs. The mixer's own state belongs to one task and
 * has no lock, while the rings are shared under their mutexes.
 */
#include "src/recording/mixer.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <exception>
#include <string>

#include "shell/json.hpp"
#include "shell/log.hpp"
#include "shell/runtime.hpp"
#include "src/recording/audio.hpp"

namespace velmor::audio {
namespace {

// The mixer is part of the audio module and logs as such.
constexpr std::string_view kTarget = "velmor_lib::audio";

// A tick that ran more than this late shifts the following ticks instead of catching up.
constexpr std::chrono::milliseconds kLateTolerance{5};

// The microphone sets the length: {1, 2, 3} with {9} gives {1, 9, 2, 0, 3, 0}. System samples
// beyond it are ignored.
PcmBlock interleave(const PcmBlock& mic, const PcmBlock& sys) {
  PcmBlock block(mic.size() * 2);
  for (std::size_t i = 0; i < mic.size(); ++i) {
    block[2 * i] = mic[i];
    block[2 * i + 1] = i < sys.size() ? sys[i] : 0;
  }
  return block;
}

std::string panic_message(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "<non-string panic>";
}

// The shared pointer is taken by value so that the coroutine frame keeps the mixer alive between
// ticks.
rt::Task<void> run_mixer(std::shared_ptr<Mixer> mixer) {
  rt::asio::steady_timer timer(co_await rt::asio::this_coro::executor);
  auto deadline = std::chrono::steady_clock::now();  // the first tick completes at once
  for (;;) {
    timer.expires_at(deadline);
    co_await timer.async_wait(rt::asio::use_awaitable);
    auto now = std::chrono::steady_clock::now();
    // With a deadline of 100 ms, a tick at 103 is followed by one at 150, keeping the grid; a tick
    // at 120 moves the next to 170, so missed ticks do not run in a burst.
    deadline = now > deadline + kLateTolerance ? now + kMixerPeriod : deadline + kMixerPeriod;
    if (!mixer->tick()) break;
  }
}

}  // namespace

std::optional<PcmBlock> drain_pcm(SampleRing& mic_buf, SampleRing& sys_buf, bool system_audio) {
  PcmBlock mic;
  PcmBlock sys;
  {
    // Both drains lock the microphone ring first and the system ring second. Code that holds both
    // must keep this order, or two threads could deadlock.
    std::lock_guard mic_lock(mic_buf.mutex);
    // Leaving here does not touch the system ring, so its samples wait for a tick that has
    // microphone samples.
    if (mic_buf.samples.empty()) return std::nullopt;
    mic = mic_buf.samples.take_all();
    if (system_audio) {
      std::lock_guard sys_lock(sys_buf.mutex);
      sys = sys_buf.samples.take(mic.size());
    }
  }
  if (!system_audio) return mic;
  return interleave(mic, sys);
}

std::optional<PcmBlock> drain_pcm_aec(SampleRing& mic_buf, SampleRing& sys_buf, aec::EchoCanceller& canceller) {
  PcmBlock mic;
  PcmBlock sys;
  {
    std::lock_guard mic_lock(mic_buf.mutex);
    if (mic_buf.samples.empty()) return std::nullopt;
    mic = mic_buf.samples.take_all();
    std::lock_guard sys_lock(sys_buf.mutex);
    sys = sys_buf.samples.take_all();
  }
  auto out = canceller.process(mic, sys);
  // The canceller may yield nothing for this tick; the caller then counts it as silent, just as
  // for an empty ring.
  if (out.cleaned.empty()) return std::nullopt;
  return interleave(out.cleaned, out.reference);
}

// The gate is told the channel count once, from `in_`, which must stay declared before `gate_`.
// The echo-cancelling drain always produces two channels, so a canceller has to come with
// `system_audio` set.
Mixer::Mixer(MixerInputs inputs)
    : in_(std::move(inputs)), gate_(static_cast<std::uint16_t>(in_.system_audio ? 2 : 1)) {}

bool Mixer::tick() {
  if (finished_) return false;
  // Read before the drain, so whatever was in the rings when the flag went up is still drained by
  // this last tick. Read afterwards, samples arriving between drain and flag would be lost.
  const bool stopping = in_.stop->load();
  bool contained = true;
  try {
    drain_gate_send();
  } catch (...) {
    contained = false;
    log::error(kTarget, "audio mixer panicked: {}", panic_message(std::current_exception()));
  }
  // After an exception the counters may not reflect this tick, so the watches are skipped. The
  // level and the stop check still run, so a failing drain cannot keep the recording from ending.
  if (contained) {
    watch_prolonged_silence();
    watch_system_silence();
  }
  // True on the second, fourth and later even calls, which is about every 100 ms.
  if (ticks_++ % 2 == 1) (void)in_.app.emit("audio_level", float_json(current_level()));
  if (stopping) {
    finish();
    return false;
  }
  return true;
}

void Mixer::drain_gate_send() {
  std::optional<PcmBlock> block = in_.canceller ? drain_pcm_aec(*in_.mic_buf, *in_.sys_buf, *in_.canceller)
                                                : drain_pcm(*in_.mic_buf, *in_.sys_buf, in_.system_audio);
  if (!block) {
    // The count saturates, since wrapping to zero would look like fresh sound.
    if (silent_ticks_ < UINT32_MAX) ++silent_ticks_;
    return;
  }
  if (gate_.should_forward(*block)) {
    in_.tx.send(std::move(*block));  // a closed queue discards it
    // Only a forwarded block ends the silence; a block that the gate holds back counts as silent,
    // like an empty ring.
    silent_ticks_ = 0;
  } else if (silent_ticks_ < UINT32_MAX) {
    ++silent_ticks_;
  }
}

void Mixer::watch_prolonged_silence() {
  if (prolonged_silence_reported_ || silent_ticks_ < kProlongedSilenceTicks) return;
  log::warn(kTarget, "audio · prolonged silence detected ({}s+) — emitting watchdog event", 600);
  (void)in_.app.emit("prolonged_silence_detected", nullptr);
  prolonged_silence_reported_ = true;
}

void Mixer::watch_system_silence() {
  if (!in_.system_audio || system_silence_reported_) return;
  // One tick at this level settles the matter for the whole recording: the warning can no longer
  // be raised.
  if (gate_.last_sys_rms() >= kSystemHeardRms) system_heard_ = true;
  // Speech ticks add up across pauses and are never reset, so 600 of them mean 30 s of speech in
  // total, not in one stretch.
  if (gate_.last_mic_rms() >= kLocalSpeechRms && speech_ticks_ < UINT32_MAX) ++speech_ticks_;
  if (system_heard_ || speech_ticks_ < kSystemSilenceSpeechTicks) return;
  log::warn(kTarget,
            "audio · system channel silent through {}s+ of local speech — the other side isn't being captured "
            "(dead tap / wrong output device / muted). Emitting system_audio_silent.",
            30);
  (void)in_.app.emit("system_audio_silent", nullptr);
  system_silence_reported_ = true;
}

void Mixer::finish() {
  finished_ = true;
  (void)in_.app.emit("audio_level", float_json(0.0f));
  // The share of frames forwarded, so 30 of 120 gives 0.25; a recording without frames gives 0
  // instead of a division by zero.
  const double ratio =
      gate_.frames() == 0 ? 0.0 : static_cast<double>(gate_.forwarded()) / static_cast<double>(gate_.frames());
  log::info(kTarget, "vad summary · frames={} forwarded={} bytes_filtered={} filter_ratio={:.2f} peak_mic_rms={} peak_sys_rms={}",
            gate_.frames(), gate_.forwarded(), gate_.bytes_filtered(), ratio, gate_.peak_mic_rms(), gate_.peak_sys_rms());
  // Releasing the sending end lets the transcription task see the queue end.
  in_.canceller.reset();
  // Comes after the last drain has sent its block, because a released sender accepts nothing more.
  in_.tx.release();
  in_.mic_buf.reset();
  in_.sys_buf.reset();
}

void spawn_mixer_task(shell::AppHandle app, SharedRing mic_buf, SharedRing sys_buf, FrameSender tx, StopFlag stop,
                      bool system_audio, std::optional<aec::EchoCanceller> canceller) {
  auto mixer = std::make_shared<Mixer>(MixerInputs{std::move(app), std::move(mic_buf), std::move(sys_buf), std::move(tx),
                                                   std::move(stop), system_audio, std::move(canceller)});
  rt::spawn(run_mixer(std::move(mixer)));
}

}  // namespace velmor::audio
