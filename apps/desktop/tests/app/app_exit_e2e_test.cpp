// Quitting the real program (the built binary on a private display), as the desktop asks
// it to: the exit status and the log lines of the two-phase exit.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/private_desktop.hpp"
#include "support/pulse_harness.hpp"
#include "support/temp_dir.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;

struct RealAppExit : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path output;

  void SetUp() override {
    testing::isolate_user_directories(dir.path() / "home");
    ASSERT_TRUE(testing::use_private_display());
    output = dir.path() / "velmor.out";
  }

  std::string log() const {
    std::ifstream in(output);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  bool wait_for_log(std::string_view text, std::chrono::milliseconds timeout = 60s) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Starts the program and waits until its setup has run.
  testing::ChildProcess start() {
    auto app = testing::spawn_process({VELMOR_BINARY}, {}, output);
    EXPECT_TRUE(wait_for_log("control_server · listening")) << log();
    return app;
  }
};

TEST_F(RealAppExit, AQuitCleansUpFirstAndExitsWithZero) {
  auto app = start();
  ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
  auto status = app.wait(20s);
  ASSERT_TRUE(status) << log();
  EXPECT_EQ(*status, 0) << log();
  auto text = log();
  auto started = text.find("[velmor_lib][INFO] exit_requested · cleanup thread started");
  auto done = text.find("[velmor_lib][INFO] exit_requested · cleanup done, exiting");
  ASSERT_NE(started, std::string::npos) << text;
  ASSERT_NE(done, std::string::npos) << text;
  EXPECT_LT(started, done);
  // No recording was running: the stop routine's refusal is ignored.
  EXPECT_NE(text.find("stop_recording · entered"), std::string::npos) << text;
  EXPECT_EQ(text.find("deadline reached"), std::string::npos) << text;
}

TEST_F(RealAppExit, ASecondQuitDuringTheCleanupExitsAtOnce) {
  auto app = start();
  ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
  ASSERT_TRUE(wait_for_log("exit_requested · cleanup thread started")) << log();
  ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
  auto status = app.wait(20s);
  ASSERT_TRUE(status) << log();
  EXPECT_EQ(*status, 0) << log();
  EXPECT_EQ(log().find("cleanup done"), std::string::npos) << log();
}

}  // namespace
}  // namespace velmor
