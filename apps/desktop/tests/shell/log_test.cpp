/*
 * Exercises the process-wide logger through what it emits: formatted text, lines handed to an
 * observer callback, files on disk, and the directory chosen for them. Tests that log first
 * install a settings object with log::configure, which replaces the active settings, and then
 * write through log::log or log::info. Formatting and directory lookup are checked by direct calls
 * and need no configuration.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "shell/log.hpp"
#include "support/temp_dir.hpp"

namespace velmor {
namespace {

using namespace std::chrono;

// Restores the default settings after each test so suites do not leak log state.
class LogTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test body early, so an observer or file set there does not
  // stay configured.
  void TearDown() override { log::configure({}); }
};

TEST_F(LogTest, LineFormatIsUtcDateTimeTargetLevelMessage) {
  // The 890 ms are dropped, not rounded: 05:06:07.890 prints as 05:06:07.
  auto when = sys_days{year{2026} / 3 / 4} + hours{5} + minutes{6} + seconds{7} + milliseconds{890};
  EXPECT_EQ(log::format_line(when, "velmor_lib::audio", log::Level::Warn, "mixer · late tick"),
            "[2026-03-04][05:06:07][velmor_lib::audio][WARN] mixer · late tick");
  EXPECT_EQ(log::format_line(when, "velmor_lib", log::Level::Error, "x"), "[2026-03-04][05:06:07][velmor_lib][ERROR] x");
}

TEST_F(LogTest, PerTargetLevelsCoverSubTargetsAndLongestMatchWins) {
  std::vector<std::string> lines;
  log::Settings settings;
  settings.to_stdout = false;
  settings.global = log::Level::Info;
  // websocket::inner::deep matches both websocket entries; the longer one wins, so Debug passes
  // although the global level is Info.
  settings.targets = {{"velmor", log::Level::Info}, {"audio_device", log::Level::Warn},
                      {"websocket", log::Level::Warn}, {"websocket::inner", log::Level::Debug}};
  settings.observer = [&](std::string_view line) { lines.emplace_back(line); };
  log::configure(settings);

  struct Case {
    const char* target;
    log::Level level;
    bool written;
  };
  const Case cases[] = {
      {"velmor_lib", log::Level::Info, true},          // global Info; "velmor" is no prefix of it
      {"velmor_lib::audio", log::Level::Debug, false},  // below global Info
      {"velmor::x", log::Level::Info, true},
      {"audio_device", log::Level::Info, false},
      {"audio_device", log::Level::Warn, true},
      {"audio_device::stream", log::Level::Info, false},
      {"audio_devices", log::Level::Info, true},  // another target, only the global level applies
      {"websocket::inner", log::Level::Debug, true},
      {"websocket::inner::deep", log::Level::Debug, true},
      {"websocket::other", log::Level::Info, false},
  };
  for (const auto& c : cases) {
    // Each count must cover the current case alone.
    lines.clear();
    log::log(c.target, c.level, "message");
    EXPECT_EQ(lines.size(), c.written ? 1u : 0u) << c.target << " at " << log::level_name(c.level);
  }
}

TEST_F(LogTest, FileRotatesPastTheSizeLimitKeepingOnePreviousFile) {
  testing::TempDir dir;
  log::Settings settings;
  settings.to_stdout = false;
  // The test does not create the logs directory itself.
  settings.file = dir.path() / "logs" / "Velmor.log";
  log::configure(settings);

  const std::string message(100, 'x');
  // Each line takes about 146 bytes with its prefix and newline, so 500 make roughly 73,000 bytes,
  // too many for one file of 40,000.
  for (int i = 0; i < 500; ++i) log::info("velmor_lib", "{} {}", i, message);
  log::configure({});  // closes the file

  ASSERT_TRUE(std::filesystem::exists(*settings.file));
  EXPECT_LE(std::filesystem::file_size(*settings.file), 40'000u);
  auto rotated = dir.path() / "logs" / "Velmor.1.log";
  ASSERT_TRUE(std::filesystem::exists(rotated));
  EXPECT_LE(std::filesystem::file_size(rotated), 40'000u);

  std::ifstream in(*settings.file);
  std::string first;
  std::getline(in, first);
  // Matching the whole line shows that the live file starts at a line boundary, not partway
  // through a message.
  EXPECT_TRUE(std::regex_match(first, std::regex(R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[velmor_lib\]\[INFO\] \d+ x+)")))
      << first;
  std::string last, line;
  while (std::getline(in, line)) last = line;
  // The bracket and the trailing space tie 499 to the counter field.
  EXPECT_NE(last.find("] 499 "), std::string::npos) << "newest line is in the live file";
}

TEST_F(LogTest, DefaultLogDirIsTheXdgStateDirectoryOfTheIdentifier) {
  setenv("XDG_STATE_HOME", "/tmp/state-home", 1);
  EXPECT_EQ(log::default_log_dir("app.velmor.desktop"), "/tmp/state-home/app.velmor.desktop/logs");
  // With the variable gone, the lookup falls back to .local/state under HOME.
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(log::default_log_dir("app.velmor.desktop"), "/home/someone/.local/state/app.velmor.desktop/logs");
}

}  // namespace
}  // namespace velmor
