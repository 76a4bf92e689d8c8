/*
 * Finds the sound server's capture sources and records from one of them through PulseAudio's
 * threaded main loop. Each device query opens its own connection, sends an asynchronous request
 * under the loop lock and waits while a callback on the event thread fills a query struct on the
 * caller's stack. A recording uses the shared connection instead: build connects a paused stream
 * and waits until it is ready, play starts it, and from then on on_read passes fragments to the
 * data callback through deliver. Stream and connection failures both end in State::report, which
 * keeps the first one for failure().
 */
#include "platform/linux/audio_device.hpp"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstring>
#include <fmt/format.h>
#include <mutex>

#include "platform/linux/pulse_connection.hpp"
#include "shell/log.hpp"

namespace velmor::audio_device {
namespace {

constexpr const char* kClientName = "Velmor";
// Small fragments keep the level meter and the mixer fed steadily; without an explicit
// fragment size the server delivers record data in chunks of about two seconds.
constexpr pa_usec_t kFragmentUsec = 10'000;

using pulse::Connection;
using pulse::context_error;
using pulse::LoopLock;

// Opens a connection for the layer; its failure reads as the layer's own cause.
Result<std::unique_ptr<Connection>> connect() {
  auto connection = Connection::open(kClientName);
  if (!connection) return Err{fmt::format("connect to sound server: {}", connection.error())};
  return connection;
}

// The connection a recording's streams share (see `Connection::shared`).
Result<std::shared_ptr<Connection>> connect_shared() {
  auto connection = Connection::shared(kClientName);
  if (!connection) return Err{fmt::format("connect to sound server: {}", connection.error())};
  return connection;
}

// The format a source is recorded in. The server converts between sample formats, so
// sources in formats the recorder has no conversion for (24- and 32-bit integers, 8-bit,
// A-law, µ-law, ...) are recorded as 32-bit float rather than refused.
std::optional<SampleFormat> served_format(pa_sample_format_t format) {
  // Both byte orders map to I16 because the stream is opened in native order and the server swaps
  // the bytes. A value that PulseAudio does not accept as a format gives none, which
  // default_input_config turns into an error.
  switch (format) {
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE:
      return SampleFormat::I16;
    default:
      return pa_sample_format_valid(format) ? std::optional(SampleFormat::F32) : std::nullopt;
  }
}

// The stream format that delivers `format` in this machine's byte order.
std::optional<pa_sample_format_t> stream_format_of(SampleFormat format) {
  switch (format) {
    case SampleFormat::I16:
      return PA_SAMPLE_S16NE;
    case SampleFormat::F32:
      return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::U8:
      return PA_SAMPLE_U8;
    case SampleFormat::I32:
      return PA_SAMPLE_S32NE;
    case SampleFormat::I24:
      // S24_32 carries 24 bits in a 32-bit word, which is why sample_size counts 4 bytes for I24
      // and not 3.
      return PA_SAMPLE_S24_32NE;
    case SampleFormat::ALaw:
      return PA_SAMPLE_ALAW;
    case SampleFormat::ULaw:
      return PA_SAMPLE_ULAW;
    case SampleFormat::U16:
      // PulseAudio has no unsigned 16-bit format, so build refuses U16 before it connects.
      break;
  }
  return std::nullopt;
}

struct SourceDetails {
  Device device;
  pa_sample_spec spec{};
  bool monitor = false;
};

SourceDetails details_of(const pa_source_info& info) {
  SourceDetails details;
  details.device.id = info.name != nullptr ? info.name : "";
  if (info.description != nullptr && *info.description != '\0') details.device.name = info.description;
  details.spec = info.sample_spec;
  // PA_INVALID_INDEX here means the source belongs to no sink, so it is not a monitor.
  details.monitor = info.monitor_of_sink != PA_INVALID_INDEX;
  return details;
}

struct SourceQuery {
  Connection* connection;
  std::vector<SourceDetails> sources;
};

// Runs with eol 0 for each source, then once with a nonzero eol at the end of the list or on an
// error; that last call wakes the waiting thread. PulseAudio's info struct is valid only during
// the call, so details_of copies the strings out of it.
void collect_source(pa_context*, const pa_source_info* info, int eol, void* userdata) noexcept {
  auto* query = static_cast<SourceQuery*>(userdata);
  if (eol == 0 && info != nullptr) query->sources.push_back(details_of(*info));
  if (eol != 0) pa_threaded_mainloop_signal(query->connection->loop(), 0);
}

Result<std::optional<SourceDetails>> source_by_name(Connection& connection, const std::string& name) {
  SourceQuery query{&connection, {}};
  LoopLock lock(connection.loop());
  if (!connection.await(pa_context_get_source_info_by_name(connection.context(), name.c_str(), collect_source, &query))) {
    return Err{context_error(connection.context())};
  }
  // A finished query without an entry gives an empty optional rather than an error, and the caller
  // decides what that means: default_input_config reports the device as gone, default_source
  // passes the empty result on.
  if (query.sources.empty()) return std::optional<SourceDetails>();
  return std::optional<SourceDetails>(std::move(query.sources.front()));
}

Result<std::optional<SourceDetails>> default_source(Connection& connection) {
  struct ServerQuery {
    Connection* connection;
    std::string default_source;
  } query{&connection, {}};
  {
    // The enclosing block releases the lock before source_by_name takes it for its own request.
    LoopLock lock(connection.loop());
    auto on_info = [](pa_context*, const pa_server_info* info, void* userdata) noexcept {
      auto* q = static_cast<ServerQuery*>(userdata);
      if (info != nullptr && info->default_source_name != nullptr) q->default_source = info->default_source_name;
      pa_threaded_mainloop_signal(q->connection->loop(), 0);
    };
    if (!connection.await(pa_context_get_server_info(connection.context(), on_info, &query))) {
      return Err{context_error(connection.context())};
    }
  }
  if (query.default_source.empty()) return std::optional<SourceDetails>();
  auto source = source_by_name(connection, query.default_source);
  if (!source) return source;
  // Recording a monitor would capture what the computer plays, so a monitor as default counts as
  // no device. source_by_name itself accepts monitors, hence the check here.
  if (source.value() && source.value()->monitor) return std::optional<SourceDetails>();
  return source;
}

}  // namespace

std::string_view debug_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I16:
      return "I16";
    case SampleFormat::U16:
      return "U16";
    case SampleFormat::F32:
      return "F32";
    case SampleFormat::U8:
      return "U8";
    case SampleFormat::I24:
      return "I24";
    case SampleFormat::I32:
      return "I32";
    case SampleFormat::ALaw:
      return "ALaw";
    case SampleFormat::ULaw:
      return "ULaw";
  }
  return "Unknown";
}

std::size_t sample_size(SampleFormat format) {
  switch (format) {
    case SampleFormat::I16:
    case SampleFormat::U16:
      return 2;
    case SampleFormat::F32:
    case SampleFormat::I32:
    case SampleFormat::I24:
      return 4;
    case SampleFormat::U8:
    case SampleFormat::ALaw:
    case SampleFormat::ULaw:
      return 1;
  }
  return 1;
}

Result<std::optional<Device>> find_default_input_device() {
  auto connection = connect();
  if (!connection) return Err{connection.error()};
  auto source = default_source(*connection.value());
  if (!source) return Err{source.error()};
  if (!source.value()) return std::optional<Device>();
  return std::optional<Device>(source.value()->device);
}

std::optional<Device> default_input_device() {
  auto found = find_default_input_device();
  // A failed query is logged and folded into none. A server that answers but has no usable default
  // also gives none, without a log line.
  if (!found) {
    log::warn(log::targets::kAudioDevice, "no default input device: {}", found.error());
    return std::nullopt;
  }
  return found.value();
}

Result<StreamConfig> default_input_config(const Device& device) {
  auto connection = connect();
  if (!connection) return Err{connection.error()};
  auto source = source_by_name(*connection.value(), device.id);
  if (!source) return Err{source.error()};
  if (!source.value()) return Err{fmt::format("the device {} is no longer available", device.id)};
  const pa_sample_spec& spec = source.value()->spec;
  // Channel count and rate pass through unchanged while the format may differ: a 24-bit stereo
  // source at 48000 Hz gives 2 channels, 48000 Hz and F32.
  auto format = served_format(spec.format);
  if (!format) return Err{fmt::format("the device reports an unknown sample format ({})", static_cast<int>(spec.format))};
  return StreamConfig{spec.channels, spec.rate, *format};
}

Result<std::vector<Device>> input_devices() {
  auto connection = connect();
  if (!connection) return Err{connection.error()};
  SourceQuery query{connection.value().get(), {}};
  {
    LoopLock lock(connection.value()->loop());
    if (!connection.value()->await(pa_context_get_source_info_list(connection.value()->context(), collect_source, &query))) {
      return Err{context_error(connection.value()->context())};
    }
  }
  std::vector<Device> devices;
  for (auto& source : query.sources) {
    if (!source.monitor) devices.push_back(std::move(source.device));
  }
  return devices;
}

// --- input stream -------------------------------------------------------------------------

struct InputStream::State {
  std::shared_ptr<Connection> connection;
  pa_stream* stream = nullptr;
  SampleFormat format = SampleFormat::I16;
  DataCallback on_data;
  ErrorCallback on_error;
  std::atomic<bool> built{false};    // failures before this are the build's own errors
  std::atomic<bool> closing{false};  // our own teardown is no failure
  // Lets one failure through, since the state callback, the read callback and the connection's
  // listener can all report the same outage.
  std::atomic<bool> error_reported{false};
  mutable std::mutex failure_mutex;  // taken alone, never with the loop lock awaited
  std::optional<std::string> failure;
  std::vector<std::byte> realigned;  // only for a buffer the server hands over misaligned

  // Disconnects the stream and stops the event thread before any other member goes, so
  // no callback can run against a half-destroyed state.
  ~State() {
    // Set before the lock is taken, so a failure that arrives while this thread waits for the lock
    // is already ignored by report.
    closing = true;
    if (connection) {
      LoopLock lock(connection->loop());
      connection->remove_failure_listener(this);
    }
    if (stream != nullptr) {
      LoopLock lock(connection->loop());
      // The callbacks go before the disconnect, because disconnecting takes the stream out of its
      // good states and on_state would treat that as a failure.
      pa_stream_set_read_callback(stream, nullptr, nullptr);
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
      stream = nullptr;
    }
    // Released after the stream, which belongs to this connection's context, and outside the lock,
    // because a threaded main loop must not be stopped by a thread that holds its lock.
    connection.reset();
  }

  void report(const std::string& message) {
    // The order of the tests matters: exchange runs only for a built stream that is not closing,
    // so an error during build does not use up the single report.
    if (!built.load() || closing.load() || error_reported.exchange(true)) return;
    {
      std::lock_guard lock(failure_mutex);
      failure = message;
    }
    // Called after the mutex is released, so on_error can call failure() without deadlock and
    // already finds the message there.
    if (on_error) on_error(message);
  }

  // The callbacks run inside the sound server library's own frames: a failure in them
  // must end the process rather than unwind through C code.
  static void on_state(pa_stream* stream, void* userdata) noexcept {
    auto* self = static_cast<State*>(userdata);
    // Creating and ready are the good states; failed and terminated are reported. The signal below
    // wakes build, which waits for the state to change.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) self->report(context_error(pa_stream_get_context(stream)));
    pa_threaded_mainloop_signal(self->connection->loop(), 0);
  }

  static void on_read(pa_stream* stream, std::size_t, void* userdata) noexcept {
    auto* self = static_cast<State*>(userdata);
    if (!pulse::read_fragments(stream, [self](const void* data, std::size_t bytes) { self->deliver(data, bytes); })) {
      self->report(context_error(pa_stream_get_context(stream)));
    }
  }

  void deliver(const void* data, std::size_t bytes) {
    std::size_t size = sample_size(format);
    // Reading samples through a misaligned pointer is undefined behaviour, so such a buffer is
    // copied first. The next misaligned buffer overwrites the copy, so on_data must not keep the
    // pointer after it returns.
    if (reinterpret_cast<std::uintptr_t>(data) % size != 0) {
      realigned.resize(bytes);
      std::memcpy(realigned.data(), data, bytes);
      data = realigned.data();
    }
    // Samples are counted across all channels: 3840 bytes of F32 are 960 samples, which in stereo
    // is 480 frames.
    on_data(InputBuffer{data, bytes / size, format});
  }
};

InputStream::InputStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<InputStream>> InputStream::build(const Device& device, const StreamConfig& config,
                                                        DataCallback on_data, ErrorCallback on_error) {
  auto stream_format = stream_format_of(config.sample_format);
  if (!stream_format) {
    return Err{fmt::format("the sound server cannot deliver {} samples", debug_name(config.sample_format))};
  }
  pa_sample_spec spec{*stream_format, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
  // The channel limit is tested on the value before narrowing: 258 channels cast to 8 bits become
  // 2, which pa_sample_spec_valid alone would accept.
  if (config.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) {
    return Err{fmt::format("invalid stream configuration: {} channels at {} Hz", config.channels, config.sample_rate)};
  }

  auto connection = connect_shared();
  if (!connection) return Err{connection.error()};

  auto state = std::make_unique<State>();
  state->connection = std::move(connection.value());
  state->format = config.sample_format;
  state->on_data = std::move(on_data);
  state->on_error = std::move(on_error);
  State* raw = state.get();

  Connection& conn = *state->connection;
  // Declared after state, so every early return below releases the lock before ~State runs, which
  // takes the lock itself and then drops the connection.
  LoopLock lock(conn.loop());
  // The raw pointer stays good when state is moved into the InputStream, since only the unique_ptr
  // moves and not the object. ~State removes the listener under the same key.
  conn.add_failure_listener(raw, [raw](const std::string& message) { raw->report(message); });
  state->stream = pa_stream_new(conn.context(), "Velmor microphone", &spec, nullptr);
  if (state->stream == nullptr) return Err{context_error(conn.context())};
  pa_stream_set_state_callback(state->stream, &State::on_state, raw);
  pa_stream_set_read_callback(state->stream, &State::on_read, raw);

  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  // For stereo F32 at 48000 Hz, 10 ms is 480 frames of 8 bytes, so 3840 bytes.
  attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
  // These three apply to playback only; the all-ones value leaves them to the server, as it does
  // for maxlength.
  attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
  // Starting corked keeps samples from flowing until play is called.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
  if (pa_stream_connect_record(state->stream, device.id.c_str(), &attributes, flags) < 0) {
    return Err{context_error(conn.context())};
  }
  // The wait releases the loop lock while it sleeps, which lets the event thread run on_state. A
  // wake-up can have another cause on this shared loop, so the state is read again each time.
  for (;;) {
    pa_stream_state_t stream_state = pa_stream_get_state(state->stream);
    if (stream_state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(stream_state)) return Err{context_error(conn.context())};
    pa_threaded_mainloop_wait(conn.loop());
  }
  // Set while the loop lock is still held, so no stream callback can run between the ready check
  // and this line and have its failure dropped by report.
  state->built = true;
  return std::unique_ptr<InputStream>(new InputStream(std::move(state)));
}

Status InputStream::play() {
  Connection& conn = *state_->connection;
  struct Outcome {
    pa_threaded_mainloop* loop;
    bool success = false;
  } outcome{conn.loop()};
  LoopLock lock(conn.loop());
  auto on_done = [](pa_stream*, int success, void* userdata) {
    auto* o = static_cast<Outcome*>(userdata);
    o->success = success != 0;
    pa_threaded_mainloop_signal(o->loop, 0);
  };
  // A cork value of 0 resumes the stream. The request can fail in two ways, by not completing or
  // by completing with a success value of 0, and both are returned as the context's error.
  if (!conn.await(pa_stream_cork(state_->stream, 0, on_done, &outcome)) || !outcome.success) {
    return Err{context_error(conn.context())};
  }
  return ok_status();
}

std::optional<std::string> InputStream::failure() const {
  std::lock_guard lock(state_->failure_mutex);
  return state_->failure;
}

// Defaulted here and not in the header because unique_ptr needs the complete State to delete it;
// the teardown itself is in ~State.
InputStream::~InputStream() = default;

}  // namespace velmor::audio_device
