// The two-phase exit against the recording application backend. The first exit request
// of a process starts the cleanup, so each test here needs a process of its own (as
// ctest runs them).
#include <gtest/gtest.h>

#include <chrono>

#include "src/exit.hpp"
#include "support/log_lines.hpp"
#include "support/recording_app.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TwoPhaseExit, TheFirstRequestCleansUpThenExitsAndTheWatchdogExitsAnyway) {
  testing::LogCapture log_lines;
  testing::RecordingApp app;
  for (const char* label : {"main", "pill", "copilot-popout", "meeting-banner"}) {
    shell::WindowSpec spec;
    spec.label = label;
    (void)app.handle.create_window(spec).value();
  }
  auto pill = app.backend->window("pill");

  const auto requested = Clock::now();
  shell::RunEvent first{shell::RunEvent::Kind::ExitRequested, 3};
  handle_run_event(app.handle, first);
  EXPECT_TRUE(first.exit_prevented);
  // Every later request passes, whatever its status.
  shell::RunEvent again{shell::RunEvent::Kind::ExitRequested, std::nullopt};
  handle_run_event(app.handle, again);
  EXPECT_FALSE(again.exit_prevented);
  shell::RunEvent exit{shell::RunEvent::Kind::Exit, 0};
  handle_run_event(app.handle, exit);
  EXPECT_FALSE(exit.exit_prevented);

  // The cleanup asks to exit with 0 once the flush wait is over, the companion windows
  // closed and "main" left alone.
  auto wait_for_requests = [&](std::size_t count) {
    return testing::eventually([&] { return app.backend->exit_requests().size() >= count; }, 20s);
  };
  ASSERT_TRUE(wait_for_requests(1));
  const auto cleaned = Clock::now();
  EXPECT_GE(cleaned - requested, kExitFlushWait);
  EXPECT_EQ(app.backend->exit_requests(), std::vector<int>{0});
  EXPECT_EQ(app.backend->window_labels(), std::vector<std::string>{"main"});
  EXPECT_EQ(pill->operations(), std::vector<std::string>{"close"});
  EXPECT_TRUE(app.backend->events_named("session_state").empty());  // nothing was recording

  // The watchdog asks again when the deadline has passed.
  ASSERT_TRUE(wait_for_requests(2));
  EXPECT_GE(Clock::now() - requested, kExitDeadline);
  EXPECT_EQ(app.backend->exit_requests(), (std::vector<int>{0, 0}));

  std::vector<std::string> ours;
  for (const auto& line : log_lines.containing("exit_requested")) ours.push_back(line.substr(line.find("][velmor_lib]")));
  EXPECT_EQ(ours, (std::vector<std::string>{"][velmor_lib][INFO] exit_requested · cleanup thread started",
                                            "][velmor_lib][INFO] exit_requested · cleanup done, exiting",
                                            "][velmor_lib][WARN] exit_requested · deadline reached, force-exiting"}));
}

}  // namespace
}  // namespace velmor
