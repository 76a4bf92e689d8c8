// The decisions of the watch that reopens a lost capture, followed check by check on a
// fixed clock.
#include <gtest/gtest.h>

#include <vector>

#include "src/recording/capture_recovery.hpp"

namespace velmor::audio {
namespace {

using namespace std::chrono_literals;
using Clock = CaptureOutage::Clock;

const CaptureHealth kIntact{};
const CaptureHealth kMicrophoneLost{"Connection terminated", false};
const CaptureHealth kBothLost{"Connection terminated", true};
const CaptureHealth kSystemAudioLost{std::nullopt, true};

struct Check {
  std::chrono::milliseconds at;  // since the first check
  CaptureHealth health;
  bool announce;
  bool reopen;
  bool report;
};

void follow(const std::vector<Check>& checks) {
  const Clock::time_point start{};  // any fixed origin
  CaptureOutage outage;
  for (const auto& check : checks) {
    const auto steps = outage.on_check(check.health, start + check.at);
    EXPECT_EQ(steps.announce, check.announce) << "at " << check.at.count() << " ms";
    EXPECT_EQ(steps.reopen, check.reopen) << "at " << check.at.count() << " ms";
    EXPECT_EQ(steps.report_unresumable, check.report) << "at " << check.at.count() << " ms";
  }
}

TEST(CaptureOutage, ALostMicrophoneIsAnnouncedOnceTriedEverySecondAndReportedOnceAtTheLimit) {
  follow({
      {0ms, kIntact, false, false, false},
      {250ms, kBothLost, true, true, false},
      {500ms, kBothLost, false, false, false},
      {1250ms, kBothLost, false, true, false},
      {10'000ms, kBothLost, false, true, false},
      {10'250ms, kMicrophoneLost, false, false, true},  // the limit counts from the first loss
      {10'500ms, kMicrophoneLost, false, false, false},
      {11'250ms, kMicrophoneLost, false, true, false},   // still tried after the report
      {30'000ms, kMicrophoneLost, false, true, false},   // and never reported twice
  });
}

TEST(CaptureOutage, AResumedCaptureEndsTheOutageAndALaterLossStartsAfresh) {
  follow({
      {0ms, kMicrophoneLost, true, true, false},
      {10'000ms, kMicrophoneLost, false, true, true},
      {10'250ms, kIntact, false, false, false},
      {20'000ms, kMicrophoneLost, true, true, false},
      {29'750ms, kMicrophoneLost, false, true, false},
      {30'000ms, kMicrophoneLost, false, false, true},
  });
}

// The tap alone missing is tried again, but never reported: the words still come through
// the microphone. A microphone that comes back within such an outage gets a fresh limit.
TEST(CaptureOutage, SystemAudioAloneIsReopenedWithoutAReport) {
  follow({
      {0ms, kSystemAudioLost, true, true, false},
      {60'000ms, kSystemAudioLost, false, true, false},
      {61'000ms, kBothLost, false, true, false},
      {62'000ms, kSystemAudioLost, false, true, false},
      {63'000ms, kBothLost, false, true, false},
      {72'750ms, kBothLost, false, true, false},
      {73'000ms, kBothLost, false, false, true},  // ten seconds after the microphone went again
  });
}

}  // namespace
}  // namespace velmor::audio
