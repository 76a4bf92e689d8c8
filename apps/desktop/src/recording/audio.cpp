/*
 * Records the microphone, and the system audio where it can be captured, and feeds a transcriber.
 * Device callbacks turn each buffer into mono 16-bit samples, move the level meter and append to a
 * ring; the mixer task, and a last drain after a stop, empty the rings into a queue that the
 * engine reads. The registry holds the one running session, and its mutex orders starts, stops and
 * queries. A start opens everything before it stores the session; a stop takes the session out,
 * answers at once and leaves draining and closing to a detached task.
 */
#include "src/recording/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/linux/audio_device.hpp"
#include "platform/linux/velmor_platform.h"
#include "shell/log.hpp"
#include "shell/panic.hpp"
#include "src/recording/aec.hpp"
#include "src/recording/clock_util.hpp"
#include "src/recording/system_audio_capture.hpp"
#include "src/recording/mic_monitor.hpp"
#include "src/recording/mixer.hpp"
#include "src/recording/session.hpp"

namespace velmor::audio {

// The meter's level: moved by the capture callback, set to 0 by a stop or a stream error.
std::atomic<std::uint32_t> CURRENT_LEVEL{0};
// Changes together with the registry's session, under its lock; being atomic, it can be read
// without that lock.
std::atomic<bool> IS_RECORDING{false};

Registry& registry() {
  static Registry* instance = new Registry();  // never destroyed: detached tasks may outlive main
  return *instance;
}

namespace {

constexpr std::string_view kTarget = "velmor_lib::audio";

using Clock = std::chrono::steady_clock;

// Converts each sample to 16 bits before averaging, so all formats share one path. The average is
// cut toward zero: stereo 100 and -103 give -1. Samples after the last whole frame are dropped.
template <class T>
PcmBlock mono_of(std::span<const T> samples, std::uint16_t channels) {
  // A channel count of 0 ends here too, which keeps the divisions below from dividing by zero.
  if (channels <= 1) {
    PcmBlock block(samples.size());
    std::transform(samples.begin(), samples.end(), block.begin(), [](T s) { return to_i16(s); });
    return block;
  }
  const std::size_t frames = samples.size() / channels;
  PcmBlock block(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    // 32 bits are enough: 65535 channels of magnitude 32768 still sum to less than 2^31.
    std::int32_t sum = 0;
    for (std::size_t c = 0; c < channels; ++c) sum += to_i16(samples[f * channels + c]);
    block[f] = static_cast<std::int16_t>(sum / static_cast<std::int32_t>(channels));
  }
  return block;
}

// Does the work for one captured buffer. The meter measures the mono mix, not the single channels,
// so channels in opposite phase that cancel out read as quiet.
template <class T>
void deliver(const MicCallback& callback, std::span<const T> samples) {
  PcmBlock block = mono_of(samples, callback.channels);
  update_level(block_level(block));
  append_to_ring(*callback.ring, block);
}

// The sound server's thread calls these: a fault ends the process instead of unwinding
// into the server's library.
template <class Sample>
audio_device::DataCallback mic_data_callback(MicCallback callback) {
  // The closure holds its own `MicCallback`, and with it a handle on the ring, so a later buffer
  // needs nothing from the function that built the stream.
  return [callback](const audio_device::InputBuffer& b) {
    end_process_on_panic([&] { on_mic_buffer(callback, b.as<Sample>()); });
  };
}

// Picks, from the format the device reports at run time, the callback compiled for that sample
// type. An empty answer lets `build_microphone` name the unsupported format in its error.
std::optional<audio_device::DataCallback> data_callback_for(audio_device::SampleFormat format, MicCallback callback) {
  using audio_device::SampleFormat;
  switch (format) {
    case SampleFormat::I16:
      return mic_data_callback<std::int16_t>(std::move(callback));
    case SampleFormat::U16:
      return mic_data_callback<std::uint16_t>(std::move(callback));
    case SampleFormat::F32:
      return mic_data_callback<float>(std::move(callback));
    default:
      return std::nullopt;
  }
}

// The stream has stopped for good: nothing is captured from here on, so the meter reads
// silence rather than the last sound heard, until a reopened stream delivers again.
void on_stream_error(const std::string& description) {
  set_current_level(0.0f);
  end_process_on_panic([&] { fmt::print(stderr, "audio stream error: {}\n", description); });
}

// The microphone stream for `device` in `config`, paused, its data callback appending to
// `mic_buf`.
Result<std::unique_ptr<audio_device::InputStream>> build_microphone(const audio_device::Device& device,
                                                                    const audio_device::StreamConfig& config,
                                                                    const SharedRing& mic_buf) {
  // Chosen before the stream is built, so an unsupported format fails without opening the device.
  auto on_data = data_callback_for(config.sample_format, MicCallback{mic_buf, config.channels});
  if (!on_data) return Err{fmt::format("unsupported sample format: {}", audio_device::debug_name(config.sample_format))};
  auto built = audio_device::InputStream::build(device, config, std::move(*on_data), on_stream_error);
  if (!built) return Err{AudioError{AudioError::Kind::BuildStream, built.error()}.text()};
  return std::move(built.value());
}

// An empty `meeting_id` announces that nothing is being recorded: "active" is false and
// "meeting_id" null.
void emit_session_state(const shell::AppHandle& app, const std::optional<std::string>& meeting_id) {
  Json payload{{"active", meeting_id.has_value()}, {"meeting_id", meeting_id ? Json(*meeting_id) : Json(nullptr)}};
  (void)app.emit("session_state", payload);  // a failed emit never stops a start or a stop
}

// The teardown of a stopped session, detached from the stop's answer.
rt::Task<void> finalize(shell::AppHandle app, Session session) {
  if (session.windows.hide_recording_pill) session.windows.hide_recording_pill(app);
  if (session.windows.hide_copilot_popout) session.windows.hide_copilot_popout(app);
  const auto entered = Clock::now();
  log::info(kTarget, "finalize · entering");

  // The mixer ends at its next tick. The drain below sends what the rings still hold, so it has to
  // come before `tx` is released.
  session.stop->store(true);
  drain_and_emit(*session.mic_buf, *session.sys_buf, &session.tx, session.system_audio);
  log::info(kTarget, "finalize · final drain done @ {}", duration_text(Clock::now() - entered));
  session.tx.release();  // when the mixer has ended too, the queue ends here

  const auto dropping = Clock::now();
  session.stream.reset();
  // Buffers delivered between the stop and this release may have moved the meter again;
  // with the microphone closed it must read 0, unless a new recording already runs.
  if (!is_recording()) set_current_level(0.0f);
  log::info(kTarget, "finalize · dropped mic stream @ {}", duration_text(Clock::now() - dropping));
  session.system.reset();
  log::info(kTarget, "finalize · dropped system capture @ {}", duration_text(Clock::now() - dropping));
  co_return;
}

}  // namespace

// Holds the ring's mutex because a capture thread may be appending at the same time.
void clear_ring(SampleRing& ring) {
  std::lock_guard lock(ring.mutex);
  ring.samples.clear();
}

// Three kinds put `cause`, the device layer's own message, into their text; the others have a
// fixed text and are created with an empty cause.
std::string AudioError::text() const {
  switch (kind) {
    case Kind::NoInputDevice:
      return "no input device available";
    case Kind::DeviceConfig:
      return fmt::format("could not query audio device config: {}", cause);
    case Kind::BuildStream:
      return fmt::format("could not build audio stream: {}", cause);
    case Kind::StartStream:
      return fmt::format("could not start audio stream: {}", cause);
    case Kind::AlreadyRecording:
      return "recording is already in progress";
    case Kind::NotRecording:
      return "no recording in progress";
  }
  return "audio error";
}

// --- microphone path ---------------------------------------------------------------------------

std::int16_t to_i16(std::int16_t sample) { return sample; }

// Shifts the unsigned midpoint to zero: 0 becomes -32768, 32768 becomes 0 and 65535 becomes 32767.
std::int16_t to_i16(std::uint16_t sample) { return static_cast<std::int16_t>(static_cast<std::int32_t>(sample) - 32768); }

// Full scale is 1.0: 0.5 gives 16384, while 1.0 scales to 32768 and is clamped to 32767. Louder
// input is clamped as well, and fractions are cut toward zero.
std::int16_t to_i16(float sample) {
  float scaled = sample * 32768.0f;
  // A NaN would pass through the clamp, and converting it to an integer is undefined, so it counts
  // as silence.
  if (std::isnan(scaled)) return 0;
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

PcmBlock to_mono(std::span<const std::int16_t> samples, std::uint16_t channels) { return mono_of(samples, channels); }
PcmBlock to_mono(std::span<const std::uint16_t> samples, std::uint16_t channels) { return mono_of(samples, channels); }
PcmBlock to_mono(std::span<const float> samples, std::uint16_t channels) { return mono_of(samples, channels); }

// The block's peak as a share of 32767, from 0 to 1: a peak of 16384 gives about 0.5, an empty
// block 0.
float block_level(std::span<const std::int16_t> block) {
  int peak = 0;
  // Widened before `abs`, since -32768 has no positive 16-bit counterpart; the cap then counts it
  // as 32767, so the level cannot exceed 1.
  for (std::int16_t s : block) peak = std::max(peak, std::min(std::abs(static_cast<int>(s)), 32767));
  return static_cast<float>(peak) / 32767.0f;
}

// A louder block raises the meter at once; after a quieter one it falls by no more than the factor
// `kLevelDecay` per buffer, so short peaks stay visible.
void update_level(float level) { set_current_level(std::max(level, kLevelDecay * current_level())); }

void on_mic_buffer(const MicCallback& callback, std::span<const std::int16_t> samples) { deliver(callback, samples); }
void on_mic_buffer(const MicCallback& callback, std::span<const std::uint16_t> samples) { deliver(callback, samples); }
void on_mic_buffer(const MicCallback& callback, std::span<const float> samples) { deliver(callback, samples); }

// --- recording sessions -----------------------------------------------------------------------

Result<std::unique_ptr<audio_device::InputStream>> open_default_microphone(const SharedRing& mic_buf,
                                                                           std::uint32_t rate) {
  // Asked quietly: while the server is away this is tried every second.
  auto found = audio_device::find_default_input_device();
  // An error means the query itself failed; a successful query may still find no default device,
  // which is tested next.
  if (!found) return Err{found.error()};
  const std::optional<audio_device::Device>& device = found.value();
  if (!device) return Err{AudioError{AudioError::Kind::NoInputDevice, {}}.text()};
  auto config = audio_device::default_input_config(*device);
  if (!config) return Err{AudioError{AudioError::Kind::DeviceConfig, config.error()}.text()};
  config.value().sample_rate = rate;  // the recording's rate stays what the transcriber was told
  auto built = build_microphone(*device, config.value(), mic_buf);
  if (!built) return built;
  // The stream was built paused, so nothing is captured until this call; if it fails, returning
  // destroys the stream.
  if (auto played = built.value()->play(); !played) {
    return Err{AudioError{AudioError::Kind::StartStream, played.error()}.text()};
  }
  return built;
}

// The rings are drained even when `tx` is null; the block is then discarded.
void drain_and_emit(SampleRing& mic_buf, SampleRing& sys_buf, const FrameSender* tx, bool system_audio) {
  auto block = drain_pcm(mic_buf, sys_buf, system_audio);
  if (block && tx != nullptr) tx->send(std::move(*block));  // a closed queue discards it
}

// The registry lock is held from the session check until the new session is stored, so two starts
// cannot both open the device, and a stop waits for the outcome. Until the mixer is spawned, an
// early return releases what was opened through its local owners. After that a failure must also
// raise `stop`, because the mixer task has its own handles on the rings and the queue.
Result<RecordingStarted> start_recording(const shell::AppHandle& app, transcriber::Transcriber& engine,
                                         const CompanionWindows& windows, StartRequest request) {
  // Even a refused start keeps the microphone monitor quiet for a moment: the interface
  // may retry at once, and a start opens the device before the session is stored.
  mic_monitor::set_grace_until(Clock::now() + mic_monitor::kStartGrace);

  std::unique_lock lock(registry().mutex);
  if (const auto& running = registry().session) {
    // The same meeting started again by its own user answers the running session; by
    // anyone else it is someone else's recording.
    if (running->meeting_id == request.meeting_id && running->user_id == request.user_id.value_or("")) {
      return running->started_result();
    }
    return Err{AudioError{AudioError::Kind::AlreadyRecording, {}}.text()};
  }
  // Checked before a device is opened, so a missing key leaves nothing to undo.
  if (!request.deepgram_token) return Err{std::string(kNoTranscriptionKey)};

  auto device = audio_device::default_input_device();
  if (!device) return Err{AudioError{AudioError::Kind::NoInputDevice, {}}.text()};
  auto config = audio_device::default_input_config(*device);
  if (!config) return Err{AudioError{AudioError::Kind::DeviceConfig, config.error()}.text()};
  // The microphone's rate becomes the rate of the whole recording: the system capture, the echo
  // canceller and the transcriber are all given it.
  const std::uint32_t rate = config.value().sample_rate;

  // The sender is cloned for the mixer and then kept by the session for its last drain; the
  // receiver goes to the transcriber.
  FrameQueue queue = make_frame_queue();
  SharedRing mic_buf = make_ring();
  SharedRing sys_buf = make_ring();

  auto built = build_microphone(*device, config.value(), mic_buf);
  if (!built) return Err{built.error()};
  std::unique_ptr<audio_device::InputStream> stream = std::move(built.value());

  // System audio is optional: when the capture cannot start, the failure is logged and the
  // recording goes on with the microphone alone.
  std::optional<system_audio_capture::SystemCapture> system;
  if (auto tap = system_audio_capture::start_system_capture(sys_buf, rate)) {
    system.emplace(std::move(tap.value()));
  } else {
    log::warn(kTarget, "system-audio capture unavailable: {}", tap.error());
  }
  // Settled here for the whole session: the channel count, the mixer and the final drain must
  // agree on it.
  const bool system_audio = system.has_value();
  const std::uint16_t channels = system_audio ? 2 : 1;

  if (auto played = stream->play(); !played) {
    system.reset();  // stops the tap before the stream and rings go
    return Err{AudioError{AudioError::Kind::StartStream, played.error()}.text()};
  }
  log::info(kTarget, "audio capture · meeting={} mic={}Hz×{} output_channels={} system_audio={}", request.meeting_id,
            rate, config.value().channels, channels, system_audio ? "loopback" : "off");

  std::optional<aec::EchoCanceller> canceller;
  // Only an explicit false turns cancellation off. Without system audio there is no reference to
  // cancel against, so no canceller is made.
  if (request.aec_enabled != false && system_audio) {
    canceller = aec::EchoCanceller::create(rate);
    if (canceller) {
      log::info(kTarget, "echo cancellation: ON ({}Hz)", rate);
    } else {
      log::warn(kTarget, "echo cancellation unavailable at {}Hz — using raw mic", rate);
    }
  }
  if (system_audio) {
    // Both channels start from the same moment.
    clear_ring(*mic_buf);
    clear_ring(*sys_buf);
  }

  // Shared by the mixer, the capture watch and the session, so raising it through the session
  // reaches both tasks.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // The mixer starts before the transcriber, so blocks may already be queued when the engine
  // begins to read.
  spawn_mixer_task(app, mic_buf, sys_buf, queue.sender.clone(), stop, system_audio, std::move(canceller));

  transcriber::TranscriberConfig transcriber_config{request.keywords.value_or(std::vector<std::string>{}),
                                                    request.deepgram_token, rate, channels,
                                                    request.privacy_mode.value_or(false)};
  log::info(kTarget, "transcriber · engine={} meeting={}", engine.name(), request.meeting_id);
  if (auto spawned = engine.spawn(app, request.meeting_id, std::move(transcriber_config), std::move(queue.receiver));
      !spawned) {
    stop->store(true);  // the mixer ends at its next tick
    system.reset();
    return Err{fmt::format("Couldn't start transcriber: {}", spawned.error())};
  }

  // No step from here on returns an error, so what was opened above can move into the session,
  // which owns it until a stop.
  Session session;
  // The steady clock serves the duration that a stop reports, since a change of the system time
  // would falsify it; the Unix time beside it gives the moment of the start.
  session.started = Clock::now();
  session.started_at_unix_ms = unix_millis(std::chrono::system_clock::now());
  session.windows = windows;
  session.system_audio = system_audio;
  session.channels = channels;
  session.sample_rate = rate;
  session.tx = std::move(queue.sender);
  session.sys_buf = std::move(sys_buf);
  session.mic_buf = std::move(mic_buf);
  session.stop = stop;
  session.meeting_id = request.meeting_id;
  // A missing user is stored as empty text, the same form the check for a repeated start compares
  // with.
  session.user_id = request.user_id.value_or("");
  session.system = std::move(system);
  session.stream = std::move(stream);
  // Taken before `session` is moved into the registry.
  const RecordingStarted result = session.started_result();
  registry().session = std::move(session);
  // Flag and event change under the registry lock: a stop waiting for it comes after
  // both, so the last flag and the last "session_state" always match the registry.
  IS_RECORDING = true;
  emit_session_state(app, request.meeting_id);
  // Unlocked before the watch and the pill hook: a hook that asked for the current session on this
  // thread would otherwise wait for a mutex it already holds.
  lock.unlock();
  spawn_capture_watch(app, std::move(stop), request.meeting_id);

  if (windows.sync_pill_visibility) windows.sync_pill_visibility(app);
  return result;
}

// Takes the session out of the registry and answers without waiting for the devices to close. The
// command, the control endpoint and the exit cleanup all end up here: whichever comes first gets
// the session, and a later call gets the "no recording in progress" error.
Result<StopRecordingResult> stop_recording_internal(const shell::AppHandle& app) {
  const auto entered = Clock::now();
  std::fputs("stop_recording · entered\n", stderr);
  log::info(kTarget, "stop_recording · entered");

  const auto locking = Clock::now();
  std::unique_lock lock(registry().mutex);
  fmt::print(stderr, "stop_recording · acquired CURRENT_SESSION lock after {}\n", duration_text(Clock::now() - locking));
  fmt::print(stderr, "stop_recording · acquired lock @ {}\n", duration_text(Clock::now() - entered));
  // `exchange` leaves the registry truly empty; a plain move would leave an optional that still
  // holds a moved-from session, and the next start would be refused.
  std::optional<Session> session = std::exchange(registry().session, std::nullopt);
  if (!session) return Err{AudioError{AudioError::Kind::NotRecording, {}}.text()};
  set_current_level(0.0f);
  IS_RECORDING = false;  // under the lock, as in the start
  emit_session_state(app, std::nullopt);
  // From here a new recording may start while the old one is still being torn down; the old
  // session now belongs to this call alone.
  lock.unlock();
  fmt::print(stderr, "stop_recording · took session out @ {}\n", duration_text(Clock::now() - entered));

  // Computed before the session moves into the teardown task, so the duration leaves out the time
  // that teardown takes.
  const StopRecordingResult result{seconds_f64(Clock::now() - session->started), session->channels};
  rt::spawn(finalize(app, std::move(*session)));

  std::string returning =
      fmt::format("stop_recording · returning result to the interface @ {}", duration_text(Clock::now() - entered));
  fmt::print(stderr, "{}\n", returning);
  log::info(kTarget, "{}", returning);
  return result;
}

// Wraps the plain routine for callers that await it; the body itself never suspends.
rt::Task<Result<StopRecordingResult>> stop_recording(shell::AppHandle app) { co_return stop_recording_internal(app); }

// Answers a copy made under the lock, which stays valid when a stop removes the session right
// afterwards.
std::optional<std::string> current_session_meeting_id() {
  std::lock_guard lock(registry().mutex);
  if (!registry().session) return std::nullopt;
  return registry().session->meeting_id;
}

// Both ids are read under one lock, so they belong to the same session even if a stop and a new
// start follow closely.
std::optional<SessionOwner> current_session_owner() {
  std::lock_guard lock(registry().mutex);
  if (!registry().session) return std::nullopt;
  return SessionOwner{registry().session->meeting_id, registry().session->user_id};
}

// --- permission and devices ------------------------------------------------------------------

std::optional<std::string> authorization_answer(std::int32_t status) {
  switch (status) {
    case 1:
      return "restricted";
    case 2:
      return "denied";
    case 3:
      return "authorized";
    default:
      return std::nullopt;
  }
}

rt::Task<Result<std::string>> probe_mic() {
  if (auto answer = authorization_answer(velmor_mic_authorization_status())) co_return *answer;
  try {
    auto ask = [] { return velmor_mic_request_access(); };  // named: see spawn_blocking
    // The request may block, so it runs on a blocking thread while this coroutine waits; an
    // exception from it becomes an error answer below.
    bool granted = co_await rt::spawn_blocking(ask);
    co_return std::string(granted ? "authorized" : "denied");
  } catch (const std::exception& e) {
    co_return Err{fmt::format("mic request failed: {}", e.what())};
  }
}

// Keeps the order of `names`. The default is recognised by its name alone, so two devices that
// share the default's name are both marked; without a default name none is.
std::vector<AudioDevice> mark_default(const std::vector<std::optional<std::string>>& names,
                                      const std::optional<std::string>& default_name) {
  std::vector<AudioDevice> devices;
  devices.reserve(names.size());
  for (const auto& name : names) {
    std::string shown = name.value_or("<unnamed>");
    // Compared before `shown` is moved into the list.
    bool is_default = default_name.has_value() && *default_name == shown;
    devices.push_back({std::move(shown), is_default});
  }
  return devices;
}

Result<std::vector<AudioDevice>> list_audio_devices() {
  std::optional<std::string> default_name;
  // Having no default device is no error here: the list then comes back with nothing marked. Only
  // a failed listing is reported.
  if (auto device = audio_device::default_input_device()) default_name = device->name;
  auto devices = audio_device::input_devices();
  if (!devices) return Err{fmt::format("could not list devices: {}", devices.error())};
  std::vector<std::optional<std::string>> names;
  for (const auto& device : devices.value()) names.push_back(device.name);
  return mark_default(names, default_name);
}

}  // namespace velmor::audio
