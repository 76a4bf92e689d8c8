// The product's main road in the real application: a person signs in, starts a recording
// from the interface, sees the live transcript and level, takes notes, leaves the page and
// comes back, pauses, resumes and ends it, and every final segment is saved with the
// meeting; "Back" on the review page leaves the meeting. A reload of the main window in the
// middle of a recording loses no final, and Discard lands on the dashboard.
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
using testing::SttStep;
namespace stt = testing::stt;

constexpr const char* kSpeech =
    "Good morning everyone, thanks for joining the weekly planning call. Today we look at the launch plan, "
    "the budget for the next quarter, and who follows up with the customers. Let us start with the launch: "
    "the beta goes out on Monday, the documentation is nearly done, and support is ready for the first questions. "
    "Next, the budget. We keep the same numbers as last quarter and review them again in four weeks.";

// The stand-in's transcript rows by chunk index.
Json transcripts_in_order(RecordingRoad& road) {
  auto rows = road.rows("transcripts");
  std::sort(rows.begin(), rows.end(),
            [](const Json& a, const Json& b) { return a.value("chunk_index", 0) < b.value("chunk_index", 0); });
  return rows;
}

Json column(const Json& rows, const std::string& name) {
  Json values = Json::array();
  for (const auto& row : rows) values.push_back(row.value(name, Json()));
  return values;
}

TEST(MeetingRecording, StartLeaveComeBackPauseResumeAndEndSavesEveryFinal) {
  const std::string close_stream = R"({"type":"CloseStream"})";
  RecordingRoad road(
      VELMOR_BINARY,
      {
          // The first run: a partial, then its final; another final while the page is away;
          // one more while the pause drains the stream.
          {stt::wait_for_binary_frames(3), stt::send_text(stt_result("good morning", 0.5, false)), stt::pause(1200ms),
           stt::send_text(stt_result("good morning everyone", 0.5, true)), stt::pause(3000ms),
           stt::send_text(stt_result("while you were away", 3.0, true)), stt::wait_for_text(close_stream),
           stt::send_text(stt_result("just before the pause", 6.0, true)), stt::send_text(stt_metadata("run-1", 7.5)),
           stt::close(1000, "")},
          // After Resume: a new connection of the same meeting.
          {stt::wait_for_binary_frames(3), stt::send_text(stt_result("after the pause", 0.4, true)),
           stt::wait_for_text(close_stream), stt::send_text(stt_metadata("run-2", 2.0)), stt::close(1000, "")},
      },
      std::string(kSpeech) + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();
  auto meeting_id = road.start_recording();
  ASSERT_TRUE(meeting_id) << road.state();

  // The live transcript: the partial first, then its final; the level meter moves.
  ASSERT_TRUE(road.page("buttonStarting('View transcript').click(); return true;"));
  EXPECT_TRUE(road.page_until("return [...document.querySelectorAll('[data-speaker=You]')]"
                              ".some(p => p.textContent.includes('good morning everyone'));"));
  EXPECT_EQ(road.page("return window.__velmorPartials;").value(), Json::parse(R"(["good morning"])"));
  EXPECT_TRUE(road.page_until(
      "return Number(document.querySelector('[role=meter][aria-label=\"Input level\"]')?.getAttribute('aria-valuenow')) > 0;",
      10s));
  road.screenshot("live-page-recording");

  // Notes, saved as they are typed, are there again when the user comes back.
  ASSERT_TRUE(road.page("click('Close'); const notes = document.querySelector('[data-tour=meeting-notes]');"
                        " Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(notes, 'ask about the budget');"
                        " notes.dispatchEvent(new Event('input', {bubbles: true})); return true;"));
  for (int i = 0; i < 100 && road.rows("meetings").at(0).value("notes", Json()).is_null(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(road.rows("meetings").at(0).value("notes", Json()), "ask about the budget");

  // Leave for the meetings page: the chip leads back; the final spoken meanwhile is saved.
  ASSERT_TRUE(road.page("return click('Dashboard');"));
  ASSERT_TRUE(road.page_until("return location.pathname === '/' && !!document.querySelector('a[href=\"/meetings\"]');"));
  ASSERT_TRUE(road.page("document.querySelector('a[href=\"/meetings\"]').click(); return true;"));
  ASSERT_TRUE(road.page_until("return location.pathname === '/meetings';"));
  ASSERT_TRUE(road.page_until("return !!document.querySelector('[data-testid=active-recording-chip]');"));
  for (int i = 0; i < 100 && road.rows("transcripts").size() < 2; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(road.rows("transcripts").size(), 2u);
  EXPECT_EQ(road.page("return location.pathname;").value(), "/meetings");
  ASSERT_TRUE(road.page("document.querySelector('[data-testid=active-recording-chip]').click(); return true;"));
  ASSERT_TRUE(road.page_until(fmt::format("return location.pathname === '/meeting/{}' && phase() === 'recording';", *meeting_id)));
  EXPECT_EQ(road.page("return document.querySelector('[data-tour=meeting-notes]').value;").value(), "ask about the budget");
  ASSERT_TRUE(road.page("buttonStarting('View transcript').click(); return true;"));
  EXPECT_TRUE(road.page_until("const t = document.querySelector('[data-testid=live-transcript]')?.textContent ?? '';"
                              " return t.includes('good morning everyone') && t.includes('while you were away');"));

  // Pause (the stream drains one more final), resume, end.
  ASSERT_TRUE(road.page("click('Close'); return click('Pause');"));
  ASSERT_TRUE(road.page_until("return phase() === 'paused';", 20s));
  EXPECT_EQ(road.rows("meetings").at(0).value("status", ""), "paused");
  ASSERT_TRUE(road.page("return click('Resume');"));
  ASSERT_TRUE(road.page_until("return phase() === 'recording';", 20s));
  for (int i = 0; i < 100 && road.rows("transcripts").size() < 4; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(road.page("return click('End & summarize');"));

  // The meeting page shows the completed meeting for review; its duration is stored.
  ASSERT_TRUE(road.page_until(fmt::format("return location.pathname === '/meeting/{}'"
                                          " && document.querySelector('[data-testid=meeting-detail-page]')?.dataset.status === 'completed';",
                                          *meeting_id),
                              30s));
  auto meetings = road.rows("meetings");
  ASSERT_EQ(meetings.size(), 1u);
  const auto& meeting = meetings.at(0);
  EXPECT_EQ(meeting.value("status", ""), "completed");
  const int duration = meeting.value("duration_seconds", 0);
  EXPECT_GE(duration, 3);
  EXPECT_EQ(meeting["metadata"]["deepgram_request_id"], "run-2");
  EXPECT_EQ(meeting["metadata"]["deepgram_segments"].size(), 2u);
  EXPECT_TRUE(road.page("return window.__velmorToasts.includes('Meeting saved');").value() == true);

  // Every final, in order, once, with its chunk index, source and speaker.
  auto transcripts = transcripts_in_order(road);
  EXPECT_EQ(column(transcripts, "text"),
            Json::parse(R"(["good morning everyone", "while you were away", "just before the pause", "after the pause"])"));
  EXPECT_EQ(column(transcripts, "chunk_index"), Json::parse("[0, 1, 2, 3]"));
  EXPECT_EQ(column(transcripts, "source"), Json::parse(R"(["mic", "mic", "mic", "mic"])"));
  EXPECT_EQ(column(transcripts, "speaker_label"), Json::parse(R"(["You", "You", "You", "You"])"));
  EXPECT_EQ(column(transcripts, "meeting_id"), Json::array({*meeting_id, *meeting_id, *meeting_id, *meeting_id}));
  EXPECT_EQ(meeting.value("notes", ""), "ask about the budget");

  // The review page took the live page's place: "Back" leaves the meeting for where the
  // user came from (the meetings page, through the chip).
  ASSERT_TRUE(road.page("return click('Back');"));
  EXPECT_TRUE(road.page_until("return location.pathname === '/meetings';")) << road.state();
}

TEST(MeetingRecording, AReloadOfTheMainWindowLosesNoFinalAndDiscardLandsOnTheDashboard) {
  std::vector<SttStep> steps = {stt::wait_for_binary_frames(3)};
  for (int i = 1; i <= 9; ++i) {
    steps.push_back(stt::send_text(stt_result(fmt::format("sentence {}", i), i * 1.0, true)));
    steps.push_back(stt::pause(700ms));
  }
  steps.push_back(stt::wait_for_text(R"({"type":"CloseStream"})"));
  steps.push_back(stt::send_text(stt_metadata("run-1", 10.0)));
  steps.push_back(stt::close(1000, ""));
  RecordingRoad road(VELMOR_BINARY, {steps}, std::string(kSpeech) + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();
  auto meeting_id = road.start_recording();
  ASSERT_TRUE(meeting_id) << road.state();

  // The page goes away mid-recording: the finals the service sends meanwhile wait for it.
  for (int i = 0; i < 100 && road.rows("transcripts").empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_FALSE(road.rows("transcripts").empty());
  ASSERT_TRUE(road.page("window.__beforeReload = true; setTimeout(() => location.reload(), 0); return true;"));
  ASSERT_TRUE(road.page_until(fmt::format("return !window.__beforeReload && location.pathname === '/meeting/{}'"
                                          " && phase() === 'recording';",
                                          *meeting_id)))
      << road.state();

  // Every final is stored, once, in order.
  for (int i = 0; i < 150 && road.rows("transcripts").size() < 9; ++i) std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(500ms);
  auto transcripts = transcripts_in_order(road);
  Json expected = Json::array();
  for (int i = 1; i <= 9; ++i) expected.push_back(fmt::format("sentence {}", i));
  EXPECT_EQ(column(transcripts, "text"), expected);
  EXPECT_EQ(column(transcripts, "chunk_index"), Json::parse("[0, 1, 2, 3, 4, 5, 6, 7, 8]"));

  // Pause, then Discard: the dashboard, and the meeting is discarded.
  ASSERT_TRUE(road.page("return click('Pause');"));
  ASSERT_TRUE(road.page_until("return phase() === 'paused';", 20s)) << road.state();
  ASSERT_TRUE(road.page("return click('Discard');"));
  EXPECT_TRUE(road.page_until("return location.pathname === '/';")) << road.state();
  for (int i = 0; i < 50 && road.rows("meetings").at(0).value("status", "") != "discarded"; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(road.rows("meetings").at(0).value("status", ""), "discarded");
  std::this_thread::sleep_for(500ms);  // nothing moves the page back to the meeting
  EXPECT_EQ(road.page("return location.pathname;").value(), "/");
}

TEST(MeetingRecording, ADroppedConnectionReconnectsAndLosesNoFinal) {
  RecordingRoad road(
      VELMOR_BINARY,
      {
          {stt::wait_for_binary_frames(3), stt::send_text(stt_result("before the drop", 0.5, true)), stt::pause(800ms),
           stt::drop()},
          {stt::wait_for_binary_frames(3), stt::send_text(stt_result("after the drop", 0.6, true)),
           stt::wait_for_text(R"({"type":"CloseStream"})"), stt::send_text(stt_metadata("run-2", 2.0)),
           stt::close(1000, "")},
      },
      std::string(kSpeech) + " " + kSpeech);
  ASSERT_TRUE(road.ready()) << road.error();
  ASSERT_TRUE(road.sign_in()) << road.state();
  auto meeting_id = road.start_recording();
  ASSERT_TRUE(meeting_id) << road.state();

  EXPECT_TRUE(road.page_until("return window.__velmorToasts.includes('Reconnecting (1/3)');"));
  // Streaming, then connecting again while it reconnects, then streaming on the new connection.
  EXPECT_TRUE(road.page_until("const s = window.__velmorStatuses, i = s.indexOf('streaming'), j = s.indexOf('connecting', i);"
                              " return i >= 0 && j > i && s.lastIndexOf('streaming') > j;"));
  for (int i = 0; i < 100 && road.rows("transcripts").size() < 2; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(road.page("return click('End & summarize');"));
  ASSERT_TRUE(road.page_until("return document.querySelector('[data-testid=meeting-detail-page]')?.dataset.status === 'completed';", 30s));

  auto transcripts = transcripts_in_order(road);
  EXPECT_EQ(column(transcripts, "text"), Json::parse(R"(["before the drop", "after the drop"])"));
  EXPECT_EQ(column(transcripts, "chunk_index"), Json::parse("[0, 1]"));
  EXPECT_EQ(road.service().connections().size(), 2u);
}

}  // namespace
}  // namespace velmor
