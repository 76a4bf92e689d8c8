// The companion windows (recording pill, co-pilot pop-out, meeting banner) and the
// commands that drive them, against the recording application backend: what is created
// with which properties where, what is done to existing windows, what is emitted.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include "src/recording/audio.hpp"
#include "src/commands.hpp"
#include "src/companion/copilot_popout_window.hpp"
#include "src/companion/meeting_banner_window.hpp"
#include "src/companion/pill_window.hpp"
#include "support/log_lines.hpp"
#include "support/recording_app.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::RecordingWindow;

// A recording application with a "main" window and the dispatcher in front of it.
struct Companions : ::testing::Test {
  testing::RecordingApp app;
  ControlServerState control;
  // Built from the two members above, so it has to stay declared after them.
  CommandContext context{app.handle, control};

  // The flag is global to the process and would otherwise carry over into the next test.
  void TearDown() override { audio::IS_RECORDING = false; }

  std::shared_ptr<RecordingWindow> add_window(const std::string& label) {
    shell::WindowSpec spec;
    spec.label = label;
    (void)app.handle.create_window(spec).value();
    return app.backend->window(label);
  }

  // Sends a command through the dispatcher and turns its callback answer into a return value. The
  // promise is shared because std::promise cannot be copied, while the callback holding it may
  // need to be. Waiting on the future also covers commands that answer from another thread.
  Result<Json> call(const std::string& name, Json args = Json::object()) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    shell::Invocation invocation{name, std::move(args), "main",
                                 [promise](Result<Json> answer) { promise->set_value(std::move(answer)); }};
    // An invocation that no command took gets an error here, because waiting on the future would
    // then never end.
    if (!dispatch(context, invocation)) return Err{"not handled"};
    return future.get();
  }

  // The spec of the last window created with this label.
  std::optional<shell::WindowSpec> created(const std::string& label) const {
    // Later matches overwrite earlier ones, so the newest spec wins. Specs stay listed after their
    // window is closed, so this tells what was created, not what is open.
    std::optional<shell::WindowSpec> found;
    for (const auto& spec : app.backend->created_windows()) {
      if (spec.label == label) found = spec;
    }
    return found;
  }

  // std::to_string prints a double with six decimals, which is why the expected positions read
  // like "1846.000000,24.000000". A window never created and one created without a position both
  // give "none".
  std::string position_of(const std::string& label) const {
    auto spec = created(label);
    if (!spec || !spec->position) return "none";
    return std::to_string(spec->position->x) + "," + std::to_string(spec->position->y);
  }
};

// Position and size are physical pixels; dividing them by the scale gives the logical units in
// which windows are placed.
shell::MonitorInfo monitor(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, double scale) {
  return shell::MonitorInfo{"screen", {x, y}, {width, height}, scale};
}

// The pill and the banner sit at the top right, the pop-out at the bottom right. On 1920x1080 the
// pill's x is 1920 - 50 - 24 = 1846 and the pop-out's y is 1080 - 580 - 24 = 476. At scale 2 the
// second monitor starts at 1920,100 and measures 1440x900, so the pill's x is 1920 + 1440 - 50 -
// 24 = 3286. The fallback positions match a 1280x720 area at the origin: 1280 - 50 - 24 = 1206.
TEST_F(Companions, EachWindowIsPlacedFromTheMonitorOfMainOrItsFallback) {
  struct Case {
    const char* name;
    std::function<void(Companions&)> arrange;
    // Expected positions as "x,y", in the format of position_of.
    std::string pill, popout, banner;
  };
  const std::vector<Case> cases = {
      {"full-HD monitor at the origin",
       [](Companions& t) { t.add_window("main")->set_monitor(monitor(0, 0, 1920, 1080, 1)); },
       "1846.000000,24.000000", "1516.000000,476.000000", "1544.000000,16.000000"},
      // A second monitor right of the first, at scale 2: every physical value halves.
      {"scaled monitor beside another",
       [](Companions& t) { t.add_window("main")->set_monitor(monitor(3840, 200, 2880, 1800, 2)); },
       "3286.000000,124.000000", "2956.000000,396.000000", "2984.000000,116.000000"},
      {"no main window", [](Companions&) {}, "1206.000000,24.000000", "876.000000,116.000000", "904.000000,16.000000"},
      {"monitor of main unknown", [](Companions& t) { t.add_window("main"); }, "1206.000000,24.000000",
       "876.000000,116.000000", "904.000000,16.000000"},
      {"asking main fails",
       [](Companions& t) {
         auto main = t.add_window("main");
         main->set_monitor(monitor(0, 0, 1920, 1080, 1));
         // The monitor is set but can no longer be queried, so the fallback 1206 is expected for
         // the pill and not 1846.
         main->fail_with("gone");
       },
       "1206.000000,24.000000", "876.000000,116.000000", "904.000000,16.000000"},
  };
  for (const auto& c : cases) {
    // Each case needs an application without windows, because a companion left open by the
    // previous case would be reused and not placed again. The fixture's app and the context are
    // both switched, so commands and checks work on the same backend.
    testing::RecordingApp fresh;
    app = fresh;
    context.app = fresh.handle;
    c.arrange(*this);
    ASSERT_TRUE(call("show_recording_pill").ok()) << c.name;
    ASSERT_TRUE(call("show_copilot_popout", {{"meetingId", "m"}}).ok()) << c.name;
    ASSERT_TRUE(call("show_meeting_banner", {{"meetingId", "m"}, {"title", "t"}, {"minutesUntil", 5}}).ok()) << c.name;
    EXPECT_EQ(position_of("pill"), c.pill) << c.name;
    EXPECT_EQ(position_of("copilot-popout"), c.popout) << c.name;
    EXPECT_EQ(position_of("meeting-banner"), c.banner) << c.name;
  }
}

TEST_F(Companions, WindowsAreCreatedWithTheirProperties) {
  // A command without a result answers JSON null on success.
  ASSERT_EQ(call("show_recording_pill").value(), nullptr);
  ASSERT_EQ(call("show_copilot_popout", {{"meetingId", "42"}}).value(), nullptr);
  ASSERT_EQ(call("show_meeting_banner", {{"meetingId", "7"}, {"title", "Standup"}, {"minutesUntil", 2},
                                         {"variant", "video"}, {"meetingUrl", "https://meet.example/x"}})
                .value(),
            nullptr);

  auto pill = created("pill").value();
  EXPECT_EQ(pill.page, "floating-pill");
  EXPECT_EQ(pill.title, "Velmor Recording");
  EXPECT_EQ(pill.inner_size.width, 50);
  EXPECT_EQ(pill.inner_size.height, 56);
  EXPECT_FALSE(pill.decorations);
  EXPECT_TRUE(pill.transparent);
  EXPECT_TRUE(pill.always_on_top);
  EXPECT_FALSE(pill.resizable);
  EXPECT_FALSE(pill.shadow);
  // The pill is the only one of the three created without focus: it appears while the user works
  // in another window and must not interrupt that.
  EXPECT_FALSE(pill.focused);

  auto popout = created("copilot-popout").value();
  EXPECT_EQ(popout.page, "copilot-popout?meeting_id=42");
  EXPECT_EQ(popout.title, "Velmor co-pilot");
  EXPECT_EQ(popout.inner_size.width, 380);
  EXPECT_EQ(popout.inner_size.height, 580);
  // Stops the test before the optional is dereferenced below.
  ASSERT_TRUE(popout.min_inner_size);
  EXPECT_EQ(popout.min_inner_size->width, 300);
  EXPECT_EQ(popout.min_inner_size->height, 360);
  EXPECT_FALSE(popout.decorations);
  EXPECT_TRUE(popout.transparent);
  EXPECT_TRUE(popout.always_on_top);
  EXPECT_TRUE(popout.resizable);
  EXPECT_TRUE(popout.shadow);
  EXPECT_TRUE(popout.focused);

  auto banner = created("meeting-banner").value();
  // No source was passed, so the query ends with the default "meeting".
  EXPECT_EQ(banner.page,
            "meeting-banner?id=7&title=Standup&minutes=2&variant=video&url=https%3A%2F%2Fmeet.example%2Fx&source=meeting");
  EXPECT_EQ(banner.title, "Velmor — meeting starting");
  EXPECT_EQ(banner.inner_size.width, 360);
  // The video variant is 140 high; a plain banner is 128.
  EXPECT_EQ(banner.inner_size.height, 140);
  EXPECT_FALSE(banner.decorations);
  EXPECT_TRUE(banner.transparent);
  EXPECT_TRUE(banner.always_on_top);
  EXPECT_FALSE(banner.resizable);
  EXPECT_FALSE(banner.shadow);
  EXPECT_TRUE(banner.focused);
}

TEST_F(Companions, CreationFailuresAnswerTheirTexts) {
  app.backend->fail_window_creation_with("no display");
  // Each error names the step that failed, followed by the reason the backend gave.
  EXPECT_EQ(call("show_recording_pill").error(), "create pill window: no display");
  EXPECT_EQ(call("show_copilot_popout", {{"meetingId", "m"}}).error(), "create copilot popout window: no display");
  EXPECT_EQ(call("show_meeting_banner", {{"meetingId", "m"}, {"title", "t"}, {"minutesUntil", 1}}).error(),
            "create banner window: no display");
  // Hiding what does not exist succeeds.
  for (const char* hide : {"hide_recording_pill", "hide_copilot_popout", "hide_meeting_banner"}) {
    // No creation succeeded above, so there is nothing to close and the answer is still null.
    EXPECT_EQ(call(hide).value(), nullptr) << hide;
  }
}

TEST_F(Companions, BannerArgumentsAreReadInTheirOrderWithTheShellsTexts) {
  // Both meetingId and minutesUntil are absent here, and the error names meetingId, which is read
  // first.
  EXPECT_EQ(call("show_meeting_banner", {{"title", "t"}}).error(),
            "command show_meeting_banner missing required key meetingId");
  // The minutes must be a JSON integer: a fraction is not rounded, and the quoted number in the
  // next call is not parsed.
  EXPECT_EQ(call("show_meeting_banner", {{"meetingId", "m"}, {"title", "t"}, {"minutesUntil", 2.5}}).error(),
            "invalid args `minutesUntil` for command `show_meeting_banner`: invalid type: floating point `2.5`, "
            "expected i32");
  EXPECT_EQ(call("show_meeting_banner", {{"meetingId", "m"}, {"title", "t"}, {"minutesUntil", "5"}}).error(),
            "invalid args `minutesUntil` for command `show_meeting_banner`: invalid type: string \"5\", expected i32");
  // Arguments are read before anything is opened, so a rejected call leaves no window behind.
  EXPECT_TRUE(app.backend->created_windows().empty());
  EXPECT_EQ(call("request_meeting_action", {{"action", "join"}}).error(),
            "command request_meeting_action missing required key title");
  EXPECT_EQ(call("focus_main_and_open_meeting").error(),
            "command focus_main_and_open_meeting missing required key meetingId");
}

// Letters, digits and - . _ ~ pass through; each other byte becomes a percent sign and two
// uppercase hex digits. A space turns into %20 and a plus into %2B, so the two stay distinct in a
// query.
TEST(MeetingBanner, PercentEncodingKeepsOnlyUnreservedBytes) {
  using meeting_banner_window::urlencoding_encode;
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Weekly sync", "Weekly%20sync"},
      {"R&D", "R%26D"},
      {"Café", "Caf%C3%A9"},  // a two-byte letter: one escape per byte
      {"AZaz09-._~", "AZaz09-._~"},
      {"a+b=c/d?e#f%", "a%2Bb%3Dc%2Fd%3Fe%23f%25"},
      {"'\"<", "%27%22%3C"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(urlencoding_encode(text), encoded) << text;
}

TEST(MeetingBanner, QueryChoosesVariantAndSourceExactly) {
  using meeting_banner_window::BannerRequest;
  struct Case {
    // Initialized by position below: meeting id, title, minutes, meeting URL, variant, source.
    BannerRequest request;
    std::string query;
    double height;
  };
  // Negative and zero minutes are written as they are, and a missing URL keeps its key with an
  // empty value. Variant and source are matched with case, so "Video" and "Event" fall back to
  // plain and meeting, and the height stays 128.
  const std::vector<Case> cases = {
      {{"m 1", "Q&A", -3, std::nullopt, std::nullopt, std::nullopt},
       "id=m%201&title=Q%26A&minutes=-3&variant=plain&url=&source=meeting", 128},
      {{"m", "t", 0, "https://x.test/a b", "video", "event"},
       "id=m&title=t&minutes=0&variant=video&url=https%3A%2F%2Fx.test%2Fa%20b&source=event", 140},
      {{"m", "t", 5, std::nullopt, "Video", "Event"}, "id=m&title=t&minutes=5&variant=plain&url=&source=meeting", 128},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(meeting_banner_window::banner_query(c.request), c.query);
    EXPECT_EQ(meeting_banner_window::banner_height(c.request), c.height) << c.query;
  }
}

TEST_F(Companions, ASecondBannerRefreshesTheOpenOneInPlace) {
  ASSERT_TRUE(call("show_meeting_banner", {{"meetingId", "a"}, {"title", "First"}, {"minutesUntil", 5}}).ok());
  ASSERT_TRUE(call("show_meeting_banner", {{"meetingId", "b"}, {"title", "Café & co"}, {"minutesUntil", 1},
                                           {"variant", "video"}, {"meetingUrl", "https://meet.example/b"},
                                           {"source", "event"}})
                  .ok());
  // Only the first call created a window; the second worked on the open one.
  EXPECT_EQ(app.backend->created_windows().size(), 1u);
  // Creating the window records no operation, so the whole list stems from the second call. The
  // size changes from 128 to 140 because the variant became video. The new query sits in a
  // single-quoted script string, which a title cannot end early because the encoding writes a
  // quote as %27.
  EXPECT_EQ(app.backend->window("meeting-banner")->operations(),
            (std::vector<std::string>{
                "show", "set_always_on_top true", "set_size 360x140",
                "eval window.location.hash = ''; window.location.search = "
                "'?id=b&title=Caf%C3%A9%20%26%20co&minutes=1&variant=video&url=https%3A%2F%2Fmeet.example%2Fb&source=event'"}));
  // Failures of the refresh are ignored.
  app.backend->window("meeting-banner")->fail_with("gone");
  // Every operation on the window now fails, yet the caller still gets the null of a success.
  EXPECT_EQ(call("show_meeting_banner", {{"meetingId", "c"}, {"title", "t"}, {"minutesUntil", 1}}).value(), nullptr);
}

TEST_F(Companions, MeetingActionRaisesMainBroadcastsAndClosesTheBanner) {
  auto main = add_window("main");
  ASSERT_TRUE(call("show_meeting_banner", {{"meetingId", "a"}, {"title", "Standup"}, {"minutesUntil", 5}}).ok());

  ASSERT_EQ(call("request_meeting_action", {{"action", "join_record"}, {"title", "Standup"}}).value(), nullptr);
  // Raising takes all three steps, since main may be minimized, hidden or merely behind other
  // windows.
  EXPECT_EQ(main->operations(), (std::vector<std::string>{"unminimize", "show", "set_focus"}));
  auto events = app.backend->events_named("meeting_action");
  ASSERT_EQ(events.size(), 1u);
  // An omitted URL is sent as null and not left out, so listeners find the same three keys each
  // time.
  EXPECT_EQ(events[0].payload.dump(), R"({"action":"join_record","meetingUrl":null,"title":"Standup"})");
  EXPECT_EQ(app.backend->window("meeting-banner"), nullptr);

  // The action is passed on as free text without being checked against a list. No banner is open
  // at this point, and the command succeeds all the same.
  ASSERT_TRUE(call("request_meeting_action", {{"action", "any text"}, {"title", "T"}, {"meetingUrl", "https://m/1"}}).ok());
  EXPECT_EQ(app.backend->events_named("meeting_action").back().payload.dump(),
            R"({"action":"any text","meetingUrl":"https://m/1","title":"T"})");

  // A failed emit is the answer, and the banner stays for the user to act again.
  ASSERT_TRUE(call("show_meeting_banner", {{"meetingId", "a"}, {"title", "Standup"}, {"minutesUntil", 5}}).ok());
  // The event must go out before the banner is closed; in the opposite order a failed emit would
  // take the banner away as well.
  app.backend->fail_emits_with("bridge down");
  EXPECT_EQ(call("request_meeting_action", {{"action", "join"}, {"title", "Standup"}}).error(),
            "emit meeting_action: bridge down");
  EXPECT_NE(app.backend->window("meeting-banner"), nullptr);
}

TEST_F(Companions, OpeningAMeetingRaisesMainAndBroadcastsItsId) {
  // Without a main window the event still goes out.
  ASSERT_EQ(call("focus_main_and_open_meeting", {{"meetingId", "m-1"}}).value(), nullptr);
  auto main = add_window("main");
  // Neither minimized nor visible nor focused, the state in which closing leaves the main window.
  main->set_state(false, false, false);  // hidden to the tray
  ASSERT_EQ(call("focus_main_and_open_meeting", {{"meetingId", "m-2"}}).value(), nullptr);
  EXPECT_EQ(main->operations(), (std::vector<std::string>{"unminimize", "show", "set_focus"}));
  auto events = app.backend->events_named("open_meeting");
  ASSERT_EQ(events.size(), 2u);
  // The payload is the bare id string, unlike the object sent with meeting_action.
  EXPECT_EQ(events[0].payload, "m-1");
  EXPECT_EQ(events[1].payload, "m-2");

  app.backend->fail_emits_with("bridge down");
  EXPECT_EQ(call("focus_main_and_open_meeting", {{"meetingId", "m-3"}}).error(), "emit open_meeting: bridge down");
}

TEST_F(Companions, TheOpenPopOutKeepsItsFirstMeeting) {
  ASSERT_TRUE(call("show_copilot_popout", {{"meetingId", "A"}}).ok());
  ASSERT_TRUE(call("show_copilot_popout", {{"meetingId", "B"}}).ok());
  EXPECT_EQ(app.backend->created_windows().size(), 1u);
  EXPECT_EQ(created("copilot-popout")->page, "copilot-popout?meeting_id=A");
  // The second call only brings the window forward. There is no eval step as with the banner, so
  // the page stays on meeting A.
  EXPECT_EQ(app.backend->window("copilot-popout")->operations(),
            (std::vector<std::string>{"show", "set_always_on_top true", "set_focus"}));
}

TEST_F(Companions, AnExistingPillIsShownAgainRatherThanRecreated) {
  ASSERT_TRUE(call("show_recording_pill").ok());
  ASSERT_TRUE(call("show_recording_pill").ok());
  EXPECT_EQ(app.backend->created_windows().size(), 1u);
  // Showing the pill again leaves out set_focus, which the pop-out does get, so the focus stays
  // where it was.
  EXPECT_EQ(app.backend->window("pill")->operations(), (std::vector<std::string>{"show", "set_always_on_top true"}));
  ASSERT_TRUE(call("hide_recording_pill").ok());
  // Hiding removes the window altogether, so a later show creates a new one.
  EXPECT_EQ(app.backend->window("pill"), nullptr);
}

TEST_F(Companions, ThePillShowsWhileRecordingAndMainIsNotInFront) {
  using pill_window::should_show_pill;
  audio::IS_RECORDING = false;
  EXPECT_FALSE(should_show_pill(app.handle));
  audio::IS_RECORDING = true;
  // A missing main window counts as not being in front.
  EXPECT_TRUE(should_show_pill(app.handle));  // no main window at all

  auto main = add_window("main");
  struct Case {
    bool minimized, visible, focused, pill;
  };
  // Main counts as in front only when it is not minimized, is visible and has the focus, all at
  // once, which is the first row alone. The third row shows that being minimized outweighs a focus
  // that is still reported.
  const Case cases[] = {
      {false, true, true, false},  {false, true, false, true}, {true, true, true, true},
      {false, false, true, true},  {true, false, false, true},
  };
  for (const auto& c : cases) {
    main->set_state(c.minimized, c.visible, c.focused);
    EXPECT_EQ(should_show_pill(app.handle), c.pill)
        << "minimized " << c.minimized << " visible " << c.visible << " focused " << c.focused;
  }
  // Queries that fail count as a main window in front.
  main->fail_with("gone");
  // The last case left main minimized, hidden and unfocused, which would show the pill if the
  // queries answered. The result is therefore due to the failure and not to the state.
  EXPECT_FALSE(should_show_pill(app.handle));
  main->fail_with("");

  // With this state and a recording the pill would show, as in the second row above, so the
  // pop-out alone accounts for the next result.
  main->set_state(false, true, false);
  add_window("copilot-popout");
  EXPECT_FALSE(should_show_pill(app.handle));  // the pop-out replaces the pill
}

TEST_F(Companions, ReEvaluationOpensAndClosesThePillAndThePopOutReplacesIt) {
  auto main = add_window("main");
  main->set_state(false, true, false);
  audio::IS_RECORDING = true;
  // The re-evaluation may finish after this call returns, so every result of it in this test is
  // polled for.
  pill_window::sync_pill_visibility(app.handle);
  ASSERT_TRUE(eventually([&] { return app.backend->window("pill") != nullptr; }));

  // Opening the pop-out re-evaluates: the pill goes; closing it brings the pill back.
  ASSERT_TRUE(call("show_copilot_popout", {{"meetingId", "m"}}).ok());
  ASSERT_TRUE(eventually([&] { return app.backend->window("pill") == nullptr; }));
  ASSERT_TRUE(call("hide_copilot_popout").ok());
  EXPECT_EQ(app.backend->window("copilot-popout"), nullptr);
  // The pop-out was the only obstacle: main is still unfocused and the recording still runs.
  ASSERT_TRUE(eventually([&] { return app.backend->window("pill") != nullptr; }));

  // Shown directly while not recording: the next re-evaluation closes it.
  audio::IS_RECORDING = false;
  pill_window::sync_pill_visibility(app.handle);
  // Waiting for the close keeps this re-evaluation from acting on the pill opened next.
  ASSERT_TRUE(eventually([&] { return app.backend->window("pill") == nullptr; }));
  // The command opens the pill without asking whether a recording runs; only the re-evaluation
  // applies that rule.
  ASSERT_TRUE(call("show_recording_pill").ok());
  EXPECT_NE(app.backend->window("pill"), nullptr);
  pill_window::sync_pill_visibility(app.handle);
  EXPECT_TRUE(eventually([&] { return app.backend->window("pill") == nullptr; }));
}

}  // namespace
}  // namespace velmor
