// The recording road across meetings and reloads in the real application: the next call
// started from the banner while the previous one still finalizes records on its own page,
// and a recording paused, resumed and reloaded stores every final once, in spoken order,
// though the resumed session's times start at 0 again.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "support/recording_road.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::RecordingRoad;
using testing::stt_metadata;
using testing::stt_result;
namespace stt = testing::stt;

// The tests join this two or three times for the text handed to RecordingRoad. No assertion looks
// for these words: the transcripts compared below come from the texts given to stt_result in each
// script.
constexpr const char* kSpeech =
    "Good morning everyone, thanks for joining the weekly planning call. Today we look at the launch plan, "
    "the budget for the next quarter, and who follows up with the customers. Let us start with the launch: "
    "the beta goes out on Monday, the documentation is nearly done, and support is ready for the first questions. "
    "Next, the budget. We keep the same numbers as last quarter and review them again in four weeks.";

// Every script below waits for this text before it sends its metadata and closes, so a scripted
// connection that gets that far stays open until the app asks for the end of the stream.
const std::string kCloseStream = R"({"type":"CloseStream"})";

// The texts of a meeting's transcript rows, by chunk index.
Json texts_of(RecordingRoad& road, const std::string& meeting_id) {
  // Rows are filtered by meeting before they are sorted because chunk indexes start at 0 in each
  // meeting; sorted together, two calls would interleave.
  Json rows = Json::array();
  for (const auto& row : road.rows("transcripts"))
    if (row.value("meeting_id", "") == meeting_id) rows.push_back(row);
  // Equal indexes are not merged and their relative order is unspecified, so a final stored twice
  // stays visible as an extra entry.
  std::sort(rows.begin(), rows.end(),
            [](const Json& a, const Json& b) { return a.value("chunk_index", 0) < b.value("chunk_index", 0); });
  Json texts = Json::array();
  // The index goes in front of the text, as in "0 Okay.", so one comparison checks wording,
  // numbering, order and duplicates at once. A row without an index shows as -1.
  for (const auto& row : rows) texts.push_back(fmt::format("{} {}", row.value("chunk_index", -1), row.value("text", "")));
  return texts;
}

Json meeting_row(RecordingRoad& road, const std::string& meeting_id) {
  for (const auto& row : road.rows("meetings"))
    if (row.value("id", "") == meeting_id) return row;
  // A null Json means that no row has this id. Callers read fields straight from the result with
  // value(), which needs an object, so they ask for meetings that are already stored.
  return Json();
}

// Polls until the condition holds and returns whether it did. Only the 100 ms sleeps count towards
// the timeout, not the time spent in the condition, so a slow condition makes the real wait longer
// than the 20 s default.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s) {
  for (auto waited = 0ms; waited < timeout; waited += 100ms) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  // One last check after the final sleep catches a change made during it, and lets a zero timeout
  // still test the condition once.
  return condition();
}

// Overlaps two meetings: the first is held in its finalizing phase while the second starts, then
// the first completes while the second is on screen. The second call is never ended here, so it
// must still be recording when the checks run.
TEST(RecordingEdges, TheNextCallStartedWhileThePreviousFinalizesRecordsOnItsOwnPage) {
  RecordingRoad road(VELMOR_BINARY,
                     {
                         {stt::wait_for_binary_frames(3), stt::send_text(stt_result("first call words", 0.5, true)),
                          stt::wait_for_text(kCloseStream), stt::send_text(stt_metadata("call-1", 2.0)), stt::close(1000, "")},
                         {stt::wait_for_binary_frames(3), stt::send_text(stt_result("second call words", 0.5, true)),
                          stt::wait_for_text(kCloseStream), stt::send_text(stt_metadata("call-2", 2.0)), stt::close(1000, "")},
                     },
                     std::string(kSpeech) + " " + kSpeech + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();
  auto first = road.start_recording();
  ASSERT_TRUE(first) << road.state();
  // The first call's only final has to be stored before the end is clicked, so that the later
  // check on its rows does not depend on what the closing stream drains.
  ASSERT_TRUE(wait_for([&] { return texts_of(road, *first).size() == 1; }));

  // End it, and while it finalizes take the banner's record action for the next call.
  ASSERT_TRUE(road.page("return click('End & summarize');"));
  // The next call must be requested inside this phase; before it the first call is still
  // recording, and after it there is no overlap left to test.
  ASSERT_TRUE(road.page_until("return phase() === 'finalizing';")) << road.state();
  ASSERT_TRUE(road.page("window.__VELMOR_INTERNALS__.invoke('request_meeting_action', {action: 'record', title: 'Next call'});"
                        " return true;"));

  // The page shows the new meeting, recording; the first one's end does not take it back.
  ASSERT_TRUE(road.page_until(fmt::format("return location.pathname.startsWith('/meeting/') && location.pathname !== '/meeting/{}'"
                                          " && phase() === 'recording';",
                                          *first)))
      << road.state();
  auto path = road.page("return location.pathname;");
  ASSERT_TRUE(path);
  // The new meeting's id is known only from the page's path: "/meeting/abc" without its first 9
  // characters gives "abc". The wait above has already made sure of the prefix.
  const std::string second = path.value().get<std::string>().substr(std::string("/meeting/").size());
  // The first call's completion is awaited after the page has moved on, since that completion is
  // the event that could pull the page back.
  ASSERT_TRUE(wait_for([&] { return meeting_row(road, *first).value("status", "") == "completed"; })) << road.state();
  ASSERT_TRUE(wait_for([&] { return texts_of(road, second).size() == 1; })) << road.state();
  // A navigation that should not happen cannot be polled for, so the page gets time to make it
  // before the path and phase are read.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(road.page("return location.pathname;").value(), "/meeting/" + second);
  EXPECT_EQ(road.page("return phase();").value(), "recording");
  EXPECT_EQ(meeting_row(road, second).value("status", ""), "recording");
  EXPECT_EQ(meeting_row(road, second).value("title", ""), "Next call");

  // Each meeting has its own finals.
  EXPECT_EQ(texts_of(road, *first), Json::parse(R"(["0 first call words"])"));
  // Numbering starts again at 0 for the second meeting instead of continuing after the first one's
  // row.
  EXPECT_EQ(texts_of(road, second), Json::parse(R"(["0 second call words"])"));
  EXPECT_EQ(road.service().connections().size(), 2u);
}

// Both sessions send "Okay." at 1.2, so text and time alone cannot tell the two apart: dropping
// matches on that basis would leave four rows instead of five. Ordering by time alone would also
// mix the sessions, as 1.2 and 2.0 from the second fall before or level with 2.0 from the first.
TEST(RecordingEdges, APausedResumedAndReloadedRecordingStoresEveryFinalOnceInSpokenOrder) {
  // The two 2500 ms pauses in the second script spread its finals out, leaving room for the reload
  // to begin after the first of them and before the last.
  RecordingRoad road(VELMOR_BINARY,
                     {
                         {stt::wait_for_binary_frames(3), stt::send_text(stt_result("Okay.", 1.2, true)),
                          stt::send_text(stt_result("Before the pause.", 2.0, true)), stt::wait_for_text(kCloseStream),
                          stt::send_text(stt_metadata("run-1", 3.0)), stt::close(1000, "")},
                         // After Resume a new native session: its times start at 0 again.
                         {stt::wait_for_binary_frames(3), stt::send_text(stt_result("Okay.", 1.2, true)), stt::pause(2500ms),
                          stt::send_text(stt_result("While it reloads.", 2.0, true)), stt::pause(2500ms),
                          stt::send_text(stt_result("After the reload.", 3.0, true)), stt::wait_for_text(kCloseStream),
                          stt::send_text(stt_metadata("run-2", 4.0)), stt::close(1000, "")},
                     },
                     std::string(kSpeech) + " " + kSpeech + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();
  auto meeting_id = road.start_recording();
  ASSERT_TRUE(meeting_id) << road.state();
  ASSERT_TRUE(wait_for([&] { return texts_of(road, *meeting_id).size() == 2; })) << road.state();

  ASSERT_TRUE(road.page("return click('Pause');"));
  ASSERT_TRUE(road.page_until("return phase() === 'paused';")) << road.state();
  ASSERT_TRUE(road.page("return click('Resume');"));
  ASSERT_TRUE(road.page_until("return phase() === 'recording';")) << road.state();
  // The third row shows that the resumed session has delivered its first final, so the reload
  // below falls into the script's pause and not before the session is running.
  ASSERT_TRUE(wait_for([&] { return texts_of(road, *meeting_id).size() == 3; })) << road.state();

  // The window reloads while the resumed session runs.
  ASSERT_TRUE(road.page("window.__beforeReload = true; setTimeout(() => location.reload(), 0); return true;"));
  // The flag lives on the old window object and disappears with it. Without that test the old
  // page, already on this path and recording, would satisfy the wait before the reload happened.
  ASSERT_TRUE(road.page_until(fmt::format("return !window.__beforeReload && location.pathname === '/meeting/{}'"
                                          " && phase() === 'recording';",
                                          *meeting_id)))
      << road.state();
  // At least five, not exactly five: a duplicate row then passes this wait and is reported by the
  // full comparison at the end, with its text.
  ASSERT_TRUE(wait_for([&] { return texts_of(road, *meeting_id).size() >= 5; }, 30s)) << road.state();

  // The live transcript shows the lines in the order they were spoken.
  ASSERT_TRUE(road.page("buttonStarting('View transcript').click(); return true;"));
  // indexOf gives -1 for a missing line, so the first position is checked against 0; each later
  // line must then be greater and is thereby present too. "Okay." is left out because it occurs
  // twice and indexOf finds just the first.
  EXPECT_TRUE(road.page_until("const t = document.querySelector('[data-testid=live-transcript]')?.textContent ?? '';"
                              " const at = s => t.indexOf(s);"
                              " return at('Before the pause.') >= 0 && at('Before the pause.') < at('While it reloads.')"
                              " && at('While it reloads.') < at('After the reload.');"))
      << road.state();
  ASSERT_TRUE(road.page("click('Close'); return click('End & summarize');"));
  ASSERT_TRUE(road.page_until("return document.querySelector('[data-testid=meeting-detail-page]')?.dataset.status === 'completed';", 30s))
      << road.state();

  // The resumed session continues the numbering at 2, and both "Okay." rows are kept because both
  // were spoken.
  EXPECT_EQ(texts_of(road, *meeting_id),
            Json::parse(R"(["0 Okay.", "1 Before the pause.", "2 Okay.", "3 While it reloads.", "4 After the reload."])"));
}

// Leaves and re-enters the meeting's page during its finalizing phase, then counts connections,
// record streams and meetings to show that the return did not start a recording again.
TEST(RecordingEdges, ComingBackToAMeetingWhileItsEndSavesOpensNoSecondCapture) {
  RecordingRoad road(VELMOR_BINARY,
                     {{stt::wait_for_binary_frames(3), stt::send_text(stt_result("said before the end", 0.5, true)),
                       stt::wait_for_text(kCloseStream), stt::send_text(stt_metadata("run-1", 2.0)), stt::close(1000, "")}},
                     std::string(kSpeech) + " " + kSpeech + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();
  auto meeting_id = road.start_recording();
  ASSERT_TRUE(meeting_id) << road.state();
  ASSERT_TRUE(wait_for([&] { return texts_of(road, *meeting_id).size() == 1; })) << road.state();

  // End it, and while it saves (the last results still drain) leave for the dashboard and
  // come straight back with Back.
  ASSERT_TRUE(road.page("return click('End & summarize');"));
  ASSERT_TRUE(road.page_until("return phase() === 'finalizing';")) << road.state();
  // The return is delayed by 300 ms so that the click's navigation to the dashboard comes first;
  // history.back() then has an entry to go back from.
  ASSERT_TRUE(road.page("click('Dashboard'); setTimeout(() => history.back(), 300); return true;"));
  // Either page is accepted, since the save may or may not have finished by the time the user is
  // back.
  ASSERT_TRUE(road.page_until(fmt::format("return location.pathname === '/meeting/{}' && !!document.querySelector("
                                          "'[data-testid=live-meeting], [data-testid=meeting-detail-page]');",
                                          *meeting_id)))
      << road.state();
  road.screenshot("end-saving-page-again");

  // The page shows the save and then the review; no second capture was opened.
  ASSERT_TRUE(road.page_until("return document.querySelector('[data-testid=meeting-detail-page]')?.dataset.status === 'completed';", 30s))
      << road.state();
  road.screenshot("end-saving-review");
  // Gives a wrongly opened second capture time to appear before the counts below are taken.
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(road.pulse().wait_for_no_record_streams(10s));
  // The one connection is the original recording's; a second capture that reached the service
  // would make it two.
  EXPECT_EQ(road.service().connections().size(), 1u);
  EXPECT_EQ(meeting_row(road, *meeting_id).value("status", ""), "completed");
  EXPECT_EQ(texts_of(road, *meeting_id), Json::parse(R"(["0 said before the end"])"));
  EXPECT_EQ(road.rows("meetings").size(), 1u);
}

TEST(RecordingEdges, APrivacySettingThatCannotBeReadStartsTheRecordingPrivate) {
  RecordingRoad road(VELMOR_BINARY,
                     {{stt::wait_for_binary_frames(3), stt::send_text(stt_result("kept out of training", 0.5, true)),
                       stt::wait_for_text(kCloseStream), stt::send_text(stt_metadata("run-1", 2.0)), stt::close(1000, "")}},
                     std::string(kSpeech) + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();

  // Her stored choice is private; at the start the profile cannot be read.
  auto& backend = road.backend();
  ASSERT_TRUE(backend.control("PATCH", "/tables/profiles",
                              {{"match", {{"email", RecordingRoad::kEmail}}}, {"set", {{"privacy_mode", true}}}}));
  // Set after sign-in, so signing in still reads the profile normally, and limited to GET, so only
  // reads of the table are answered with the 503.
  ASSERT_TRUE(backend.control("POST", "/failures/profiles",
                              {{"status", 503}, {"code", "PGRST000"}, {"message", "service unavailable"}, {"methods", {"GET"}}}));
  auto meeting_id = road.start_recording();
  ASSERT_TRUE(meeting_id) << road.state();
  ASSERT_TRUE(backend.control("POST", "/failures/profiles"));

  ASSERT_TRUE(wait_for([&] { return texts_of(road, *meeting_id).size() == 1; })) << road.state();
  auto connections = road.service().connections();
  // This has to stop the test on failure, because the next line indexes the first connection.
  ASSERT_EQ(connections.size(), 1u);
  // The privacy choice is checked where it takes effect, in the request target the service
  // received, and not only in what the page says.
  EXPECT_NE(connections[0].target.find("mip_opt_out=true"), std::string::npos) << connections[0].target;
  EXPECT_TRUE(road.page_until("return toasts().includes('Recording started private');")) << road.state();
  road.screenshot("privacy-unread-start");

  ASSERT_TRUE(road.page("return click('End & summarize');"));
  ASSERT_TRUE(road.page_until("return document.querySelector('[data-testid=meeting-detail-page]')?.dataset.status === 'completed';", 30s))
      << road.state();
}

}  // namespace
}  // namespace velmor
