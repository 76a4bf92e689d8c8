/*
 * Formats log lines and writes them to stdout, a rotating file and an observer, as the settings
 * ask. One process-wide state holds the settings and the sink built from them; configure()
 * replaces both under an exclusive lock, while enabled() and write() take it shared. write() does
 * not filter, so a caller that wants levels respected asks enabled() first.
 */
#include "shell/log.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace velmor::log {
namespace {

struct State {
  Settings settings;
  std::shared_ptr<spdlog::logger> sink;  // plain "%v" pattern: we format lines ourselves
};

// Never destroyed: detached runtime tasks may still log while the process exits.
std::shared_mutex& state_mutex() {
  static auto* mutex = new std::shared_mutex;
  return *mutex;
}

std::shared_ptr<spdlog::logger> make_sink(const Settings& settings) {
  std::vector<spdlog::sink_ptr> sinks;
  if (settings.to_stdout) sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  if (settings.file) {
    std::filesystem::create_directories(settings.file->parent_path());
    // One rotated file is kept beside the live one.
    sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        settings.file->string(), settings.max_file_bytes, 1));
  }
  auto logger = std::make_shared<spdlog::logger>("velmor", sinks.begin(), sinks.end());
  logger->set_pattern("%v");
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  return logger;
}

State& state() {
  // First use builds a sink from the default settings, so logging works before configure() is
  // called.
  static State* current = [] {
    auto* initial = new State;
    initial->sink = make_sink(initial->settings);
    return initial;
  }();
  return *current;
}

// Matches whole segments: "net" covers "net" and "net::tcp" but not "network".
bool covers(std::string_view directive, std::string_view target) {
  if (!target.starts_with(directive)) return false;
  return target.size() == directive.size() || target.substr(directive.size()).starts_with("::");
}

Level level_for(const Settings& settings, std::string_view target) {
  Level level = settings.global;
  std::size_t best = 0;
  for (const auto& [directive, directive_level] : settings.targets) {
    // The longest covering directive wins, in whatever order they are listed: with "net" and
    // "net::tcp" set, "net::tcp::read" takes the level of the second, 8 characters against 3.
    if (directive.size() >= best && covers(directive, target)) {
      best = directive.size();
      level = directive_level;
    }
  }
  return level;
}

}  // namespace

void configure(Settings settings) {
  // Built before the lock is taken: opening the file does not hold up other threads that log, and
  // if it throws, the old settings and sink stay in use.
  auto sink = make_sink(settings);
  std::unique_lock lock(state_mutex());
  state().settings = std::move(settings);
  state().sink = std::move(sink);
}

bool enabled(std::string_view target, Level level) {
  if (level == Level::Off) return false;
  std::shared_lock lock(state_mutex());
  return level >= level_for(state().settings, target);
}

void write(std::string_view target, Level level, std::string_view message) {
  std::string line = format_line(std::chrono::system_clock::now(), target, level, message);
  std::shared_lock lock(state_mutex());
  state().sink->info(line);
  // Runs under the shared lock, so the observer must not call configure(), which would wait for
  // this lock forever. Several threads may be in the observer at once.
  if (state().settings.observer) state().settings.observer(line);
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace: return "TRACE";
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warn: return "WARN";
    case Level::Error: return "ERROR";
    case Level::Off: return "OFF";
  }
  return "OFF";
}

std::string format_line(std::chrono::system_clock::time_point when, std::string_view target,
                        Level level, std::string_view message) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // Times are UTC; tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, target,
                     level_name(level), message);
}

std::filesystem::path default_log_dir(std::string_view identifier) {
  std::filesystem::path base;
  // An empty variable counts as unset. With only HOME=/home/u set, the identifier "app" gives
  // /home/u/.local/state/app/logs.
  if (const char* state_home = std::getenv("XDG_STATE_HOME"); state_home && *state_home) {
    base = state_home;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / std::string(identifier) / "logs";
}

}  // namespace velmor::log
