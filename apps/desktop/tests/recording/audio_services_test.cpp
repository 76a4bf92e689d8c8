// The small audio services: microphone permission, the device list's marking, the
// hardware probe's arithmetic, and the clock conversions of the stop routine.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "src/recording/audio.hpp"
#include "src/recording/clock_util.hpp"
#include "src/recording/hw_probe.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;

// The numbers 1 to 3 are settled states with a text of their own. Both 0 and an unknown number
// such as 7 yield no answer, which leaves the decision to the caller.
TEST(AudioServices, AuthorisationStatusesThatNeedNoPrompt) {
  EXPECT_EQ(audio::authorization_answer(1), "restricted");
  EXPECT_EQ(audio::authorization_answer(2), "denied");
  EXPECT_EQ(audio::authorization_answer(3), "authorized");
  EXPECT_FALSE(audio::authorization_answer(0));
  EXPECT_FALSE(audio::authorization_answer(7));
  // This platform answers without asking.
  auto answer = rt::block_on([]() -> rt::Task<std::string> {
    auto probed = co_await audio::probe_mic();
    // A failure is folded into the text so that the comparison below prints its reason instead of
    // a bare mismatch.
    co_return probed.ok() ? probed.value() : "error: " + probed.error();
  }());
  EXPECT_EQ(answer, "authorized");
}

TEST(AudioServices, DevicesNamedLikeTheDefaultAreMarked) {
  using Names = std::vector<std::optional<std::string>>;
  struct Case {
    const char* name;
    Names names;
    std::optional<std::string> default_name;
    std::vector<std::pair<std::string, bool>> listed;
  };
  // Marking goes by name alone, so two devices called USB are both marked when the default is USB.
  // A nameless device does not match a default called Mic A, but its listed text can match a
  // default that bears the same text.
  const std::vector<Case> cases = {
      {"one default", {"Mic A", "Mic B"}, "Mic B", {{"Mic A", false}, {"Mic B", true}}},
      {"no default device", {"Mic A"}, std::nullopt, {{"Mic A", false}}},
      {"unnamed is never the default", {std::nullopt, "Mic A"}, "Mic A", {{"<unnamed>", false}, {"Mic A", true}}},
      {"unless the default is literally so named", {std::nullopt}, "<unnamed>", {{"<unnamed>", true}}},
      {"shared names are all default", {"USB", "USB"}, "USB", {{"USB", true}, {"USB", true}}},
      {"byte for byte", {"mic a"}, "Mic A", {{"mic a", false}}},
      {"no devices", {}, "Mic A", {}},
  };
  for (const auto& c : cases) {
    auto devices = audio::mark_default(c.names, c.default_name);
    // The sizes must agree before the loop, since it indexes both lists with the same counter.
    ASSERT_EQ(devices.size(), c.listed.size()) << c.name;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      EXPECT_EQ(devices[i].name, c.listed[i].first) << c.name;
      EXPECT_EQ(devices[i].is_default, c.listed[i].second) << c.name;
    }
  }
  // The name comes before the flag, so the fields keep the order they were added in and are not
  // sorted by key.
  EXPECT_EQ(audio::to_json(audio::AudioDevice{"Mic", true}).dump(), R"({"name":"Mic","is_default":true})");
}

TEST(AudioServices, ProbeScoresAreDotProductsPerSecond) {
  // The time carries a fraction below the millisecond, 0.456789 ms, so that cutting it off can be
  // told from keeping or rounding it.
  const auto at = std::chrono::system_clock::time_point(1'700'000'000'123'456'789ns);
  // A count of 500 in one second gives a score of 500, and the estimate is a hundredth of the
  // score, here 5.0.
  auto probe = hw_probe::make_probe(500, 1s, at);
  EXPECT_DOUBLE_EQ(probe.compute_score, 500.0);
  EXPECT_DOUBLE_EQ(probe.whisper_realtime_estimate, 5.0);
  EXPECT_EQ(probe.probed_at_unix_ms, 1'700'000'000'123u);
  EXPECT_EQ(probe.os, "linux");
  EXPECT_EQ(probe.probe_version, 1u);
  // The count is divided by the elapsed time and not merely copied: 1500 in 1.5 seconds is 1000
  // per second.
  EXPECT_DOUBLE_EQ(hw_probe::make_probe(1500, 1500ms, at).compute_score, 1000.0);

  EXPECT_EQ(hw_probe::to_json(probe).dump(),
            R"({"os":"linux","arch":"x86_64","compute_score":500.0,"whisper_realtime_estimate":5.0,)"
            R"("probed_at_unix_ms":1700000000123,"probe_version":1})");
}

TEST(AudioServices, ProbeLogLineHasOneAndTwoDecimals) {
  const auto at = std::chrono::system_clock::time_point(0ns);
  // The estimate is rounded from the full score and not from the printed one. For 123,457 in ten
  // seconds the score is 12,345.7 and the estimate 123.457, printed as 123.46. For 7 in two
  // seconds they are 3.5 and 0.035, printed as 0.04.
  const struct {
    std::uint64_t count;
    std::chrono::nanoseconds elapsed;
    std::string_view scores;
  } cases[] = {
      {20'000, 1s, "compute_score=20000.0 whisper_realtime=200.00"},
      {123'457, 10s, "compute_score=12345.7 whisper_realtime=123.46"},
      {7, 2s, "compute_score=3.5 whisper_realtime=0.04"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hw_probe::log_line(hw_probe::make_probe(c.count, c.elapsed, at)),
              fmt::format("hw_probe · os=linux arch=x86_64 {}", c.scores));
  }
}

TEST(AudioServices, ProbeTakesAtLeastOneSecond) {
  // The steady clock is used because an adjustment of the wall clock during the probe would
  // falsify the measured time.
  const auto start = std::chrono::steady_clock::now();
  auto probe = hw_probe::run_hardware_probe();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_GT(probe.compute_score, 0.0);
  EXPECT_DOUBLE_EQ(probe.whisper_realtime_estimate, probe.compute_score / 100.0);
  // The lower bound lies in 2020 when read as milliseconds, so a timestamp in seconds, or one left
  // at zero, would fail.
  EXPECT_GT(probe.probed_at_unix_ms, 1'600'000'000'000u);
}

TEST(AudioServices, ClockConversions) {
  // The result is unsigned, so a time before the epoch has to be held at zero instead of wrapping
  // to a huge number.
  EXPECT_EQ(unix_millis(std::chrono::system_clock::time_point(-5s)), 0u);
  // Part milliseconds are cut off, so 2.999999 ms counts as 2.
  EXPECT_EQ(unix_millis(std::chrono::system_clock::time_point(2'999'999ns)), 2u);
  EXPECT_DOUBLE_EQ(seconds_f64(2500ms), 2.5);
  EXPECT_DOUBLE_EQ(seconds_f64(1'000'000'001ns), 1.000000001);

  struct Case {
    std::chrono::nanoseconds in;
    const char* text;
  };
  // The unit is the largest one that leaves at least 1 before the point, and trailing zeros of the
  // fraction are dropped: 15,250 ns is written as 15.25µs and 2500 ms as 2.5s. The fraction can go
  // down to a single nanosecond.
  for (auto [in, text] : std::vector<Case>{{0ns, "0ns"},
                                           {999ns, "999ns"},
                                           {15'000ns, "15µs"},
                                           {15'250ns, "15.25µs"},
                                           {1'200'000ns, "1.2ms"},
                                           {1'234'567ns, "1.234567ms"},
                                           {2s, "2s"},
                                           {2500ms, "2.5s"},
                                           {1'000'000'001ns, "1.000000001s"}}) {
    EXPECT_EQ(duration_text(in), text);
  }
}

}  // namespace
}  // namespace velmor
