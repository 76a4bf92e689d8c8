#pragma once
// The audio-device layer on the PulseAudio client API: the default input device, its
// default configuration, the list of input devices and input streams that deliver the
// device's samples to a data callback. PipeWire desktops serve the same API.
//
// "Input devices" are the server's sources that capture something: the monitor sources
// of the sinks (what the computer plays) are not microphones and are left out.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace velmor::audio_device {

// Sample formats by signedness and width, whatever their byte order on the server.
enum class SampleFormat { I16, U16, F32, U8, I24, I32, ALaw, ULaw };

// The format's name as the recorder reports it ("I16", "F32", ...).
std::string_view debug_name(SampleFormat format);
std::size_t sample_size(SampleFormat format);

struct StreamConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  SampleFormat sample_format = SampleFormat::I16;
};

struct Device {
  std::string id;                   // the server's name for the source
  std::optional<std::string> name;  // its human-readable description, when it has one
};

// One delivered buffer: interleaved samples in the stream's format.
struct InputBuffer {
  const void* data = nullptr;
  std::size_t samples = 0;
  SampleFormat format = SampleFormat::I16;

  template <class T>
  std::span<const T> as() const {
    return {static_cast<const T*>(data), samples};
  }
};

using DataCallback = std::function<void(const InputBuffer&)>;
using ErrorCallback = std::function<void(const std::string&)>;

// The server's default source, or none (no server, no default, or only a monitor).
std::optional<Device> default_input_device();
// The same, with an error (unlogged) instead of none when the server cannot be asked.
Result<std::optional<Device>> find_default_input_device();

// The device's own channel count and sample rate, and the sample format it is recorded
// in: signed 16-bit for 16-bit sources, 32-bit float for every other format (the server
// converts), so wide-format USB and PipeWire microphones need no conversion of ours.
Result<StreamConfig> default_input_config(const Device& device);

// Every input device, in the server's order.
Result<std::vector<Device>> input_devices();

class InputStream {
 public:
  // Opens a paused capture stream on `device` with `config`. `on_data` runs on the
  // layer's own thread for every buffer (fragments of about 10 ms); `on_error` when the
  // stream or the server connection fails after it was built.
  static Result<std::unique_ptr<InputStream>> build(const Device& device, const StreamConfig& config,
                                                    DataCallback on_data, ErrorCallback on_error);
  // Stops capture; once it returns neither callback runs any more.
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Starts delivering samples.
  Status play();

  // Why the stream stopped delivering for good (the stream or the server connection
  // failed after it was built), or none while it delivers. Callable from any thread.
  std::optional<std::string> failure() const;

  struct State;

 private:
  explicit InputStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace velmor::audio_device
