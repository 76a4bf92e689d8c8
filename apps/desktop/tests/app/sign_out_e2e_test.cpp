// Signing out in the middle of a recording, in the real application: the user is asked,
// ends the recording and signs out; the capture stops, the companion windows close and
// the meeting holds every final spoken before the sign-out. The next user who signs in on
// the machine sees nothing of it, and nothing more is stored.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "support/recording_road.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::RecordingRoad;
using testing::stt_metadata;
using testing::stt_result;
namespace stt = testing::stt;

constexpr const char* kSpeech =
    "Thanks for making time today. I want to go over the renewal terms and the onboarding plan for the new team, "
    "then agree on who sends the summary. The renewal stays at the same price if we sign before the end of the month.";

constexpr const char* kBeaId = "7d1c7a52-1b8c-4a57-9a39-7b0d3a2d00b2";
constexpr const char* kBeaEmail = "bea@example.com";

// A second person with an account on the same machine, past the account gates.
void add_bea(RecordingRoad& road) {
  ASSERT_TRUE(road.backend().control("POST", "/users",
                                     {{"id", kBeaId}, {"email", kBeaEmail}, {"password", RecordingRoad::kPassword}}));
  ASSERT_TRUE(road.backend().control("POST", "/tables/profiles",
                                     {{"rows", Json::array({{{"id", kBeaId},
                                                             {"email", kBeaEmail},
                                                             {"full_name", "Bea Smith"},
                                                             {"onboarding_completed_at", "2026-01-05T09:00:00Z"}}})}}));
  Json acceptances = Json::array();
  for (const char* type : {"terms_of_service", "privacy_policy", "acceptable_use_policy", "recording_consent_notice",
                           "beta_acknowledgement"}) {
    acceptances.push_back({{"user_id", kBeaId}, {"document_type", type}, {"document_version", "v1.0"},
                           {"context", "onboarding"}, {"accepted_at", "2026-01-05T09:00:00Z"}});
  }
  ASSERT_TRUE(road.backend().control("POST", "/tables/legal_acceptances", {{"rows", acceptances}}));
}

Json texts(RecordingRoad& road) {
  auto rows = road.rows("transcripts");
  std::sort(rows.begin(), rows.end(),
            [](const Json& a, const Json& b) { return a.value("chunk_index", 0) < b.value("chunk_index", 0); });
  Json values = Json::array();
  for (const auto& row : rows) values.push_back(row.value("text", ""));
  return values;
}

TEST(SignOut, DuringARecordingEndsItForItsOwnerAndLeavesNothingToTheNextUser) {
  RecordingRoad road(VELMOR_BINARY,
                     {{stt::wait_for_binary_frames(3), stt::send_text(stt_result("renewal terms first", 0.5, true)),
                       stt::send_text(stt_result("then the onboarding plan", 2.0, true)),
                       stt::wait_for_text(R"({"type":"CloseStream"})"),
                       stt::send_text(stt_result("said just before signing out", 3.5, true)),
                       stt::send_text(stt_metadata("run-1", 4.0)), stt::close(1000, "")}},
                     std::string(kSpeech) + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();
  auto meeting_id = road.start_recording();
  ASSERT_TRUE(meeting_id) << road.state();
  for (int i = 0; i < 150 && road.rows("transcripts").size() < 2; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(road.rows("transcripts").size(), 2u);

  // Signing out (from the dashboard's sidebar; the recording goes on meanwhile) asks
  // first; ending the recording is the user's choice.
  ASSERT_TRUE(road.page("return click('Dashboard');")) << road.state();
  ASSERT_TRUE(road.page_until("return location.pathname === '/' && !!byText('button', 'Sign out');")) << road.state();
  ASSERT_TRUE(road.page("return click('Sign out');")) << road.state();
  ASSERT_TRUE(road.page_until("return document.body.textContent.includes('A recording is running');")) << road.state();
  road.screenshot("sign-out-asks");
  ASSERT_TRUE(road.page("return click('End recording and sign out');"));
  ASSERT_TRUE(road.page_until("return location.pathname === '/sign-in';", 60s)) << road.state();

  // The capture stopped, only the main window is left, and the meeting is complete with
  // every final, the one the stopped stream drained included.
  EXPECT_TRUE(road.pulse().wait_for_no_record_streams(10s));
  auto handles = road.app().window_handles();
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_EQ(handles.value().size(), 1u) << handles.value().dump();
  auto meetings = road.rows("meetings");
  ASSERT_EQ(meetings.size(), 1u);
  EXPECT_EQ(meetings.at(0).value("id", ""), *meeting_id);
  EXPECT_EQ(meetings.at(0).value("status", ""), "completed");
  EXPECT_EQ(texts(road), Json::parse(R"(["renewal terms first", "then the onboarding plan", "said just before signing out"])"));

  // The next user on the machine: nothing of the recording shows, runs or is stored.
  add_bea(road);
  ASSERT_TRUE(testing::BackendStandIn::sign_in(road.app(), kBeaEmail, RecordingRoad::kPassword)) << road.state();
  std::this_thread::sleep_for(2s);
  road.screenshot("sign-out-next-user");
  EXPECT_FALSE(road.page("return !!document.querySelector('[data-testid=active-recording-chip]');").value() == true);
  EXPECT_FALSE(road.page("return document.body.textContent.includes('renewal terms');").value() == true);
  EXPECT_EQ(road.pulse().record_stream_count(testing::PulseHarness::kMic), 0u);
  EXPECT_EQ(road.rows("transcripts").size(), 3u);
  EXPECT_EQ(road.rows("meetings").size(), 1u);
  EXPECT_EQ(road.rows("meetings").at(0).value("status", ""), "completed");
}

TEST(SignOut, WhileARecordingIsStillStartingLeavesNoCaptureRunningAndTheMeetingNotRecording) {
  RecordingRoad road(VELMOR_BINARY,
                     {{stt::wait_for_binary_frames(3), stt::wait_for_text(R"({"type":"CloseStream"})"),
                       stt::send_text(stt_metadata("run-1", 1.0)), stt::close(1000, "")}},
                     std::string(kSpeech) + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();
  // The speech-to-text key answers late: the start waits for it while the user signs out.
  ASSERT_TRUE(road.backend().control("POST", "/functions/deepgram-token",
                                     {{"json", {{"key", "test-key"}}}, {"delayMs", 4000}}));
  ASSERT_TRUE(road.page("document.querySelector('[data-tour=topbar-record]').click(); return true;"));
  ASSERT_TRUE(road.page_until("return !!byText('button', 'Skip — start without documents');")) << road.state();
  ASSERT_TRUE(road.page("return click('Skip — start without documents');"));
  ASSERT_TRUE(road.page_until("return location.pathname.startsWith('/meeting/') && phase() === 'starting';")) << road.state();
  auto path = road.page("return location.pathname;");
  ASSERT_TRUE(path);
  const std::string meeting_id = path.value().get<std::string>().substr(std::string("/meeting/").size());

  ASSERT_TRUE(road.page("return click('Dashboard');")) << road.state();
  ASSERT_TRUE(road.page_until("return location.pathname === '/' && !!byText('button', 'Sign out');")) << road.state();
  ASSERT_TRUE(road.page("return click('Sign out');")) << road.state();
  // The sign-out waits for the start; what the start left running is the user's to end.
  ASSERT_TRUE(road.page_until("return location.pathname === '/sign-in' || document.body.textContent.includes('A recording is running');",
                              60s))
      << road.state();
  if (road.page("return location.pathname;").value() != "/sign-in") {
    road.screenshot("sign-out-while-starting-asks");
    ASSERT_TRUE(road.page("return click('End recording and sign out');"));
    ASSERT_TRUE(road.page_until("return location.pathname === '/sign-in';", 60s)) << road.state();
  }

  // Past the key's late answer nothing captures for the user who left, and the meeting
  // does not stay "recording".
  std::this_thread::sleep_for(5s);
  EXPECT_TRUE(road.pulse().wait_for_no_record_streams(10s));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(road.pulse().record_stream_count(testing::PulseHarness::kMic), 0u);
  auto meetings = road.rows("meetings");
  ASSERT_EQ(meetings.size(), 1u);
  EXPECT_EQ(meetings.at(0).value("id", ""), meeting_id);
  EXPECT_NE(meetings.at(0).value("status", ""), "recording");
}

}  // namespace
}  // namespace velmor
