#pragma once
// The leveled logging facade. Every record has a target (the emitting module's path,
// "velmor_lib::audio"), a level and a message, and is written as
//   [YYYY-MM-DD][HH:MM:SS][target][LEVEL] message
// in UTC, to standard output and to a size-rotated log file.
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor::log {

enum class Level { Trace = 0, Debug, Info, Warn, Error, Off };

struct Settings {
  Level global = Level::Info;
  // Per-target levels. A directive applies to its target and the targets below it
  // ("velmor" covers "velmor::x" but not "velmor_lib"); the longest match wins.
  std::vector<std::pair<std::string, Level>> targets;
  bool to_stdout = true;
  std::optional<std::filesystem::path> file;
  std::size_t max_file_bytes = 40'000;
  // Receives every written line (without newline); for tests that assert log lines.
  std::function<void(std::string_view)> observer;
};

// Replaces the active settings. Before the first call records go to standard output at Info.
void configure(Settings settings);

bool enabled(std::string_view target, Level level);
void write(std::string_view target, Level level, std::string_view message);

std::string_view level_name(Level level);
std::string format_line(std::chrono::system_clock::time_point when, std::string_view target,
                        Level level, std::string_view message);

// The platform's log directory for an application identifier: on Linux the XDG state
// directory ($XDG_STATE_HOME, else ~/.local/state) / identifier / "logs".
std::filesystem::path default_log_dir(std::string_view identifier);

template <class... Args>
void log(std::string_view target, Level level, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(target, level)) write(target, level, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(target, Level::Trace, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(target, Level::Debug, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(target, Level::Info, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(target, Level::Warn, format, std::forward<Args>(args)...);
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(target, Level::Error, format, std::forward<Args>(args)...);
}

}  // namespace velmor::log

namespace velmor::log::targets {
// Targets of the libraries beneath the application (kept at Warn by the application).
inline constexpr std::string_view kAudioDevice = "audio_device";
inline constexpr std::string_view kWebSocket = "websocket";
inline constexpr std::string_view kWebSocketStream = "websocket_stream";
inline constexpr std::string_view kHttp = "http";
inline constexpr std::string_view kTls = "tls";
}  // namespace velmor::log::targets
