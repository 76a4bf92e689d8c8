// The window-event hook and the panic hook against the recording application backend.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "shell/log.hpp"
#include "shell/panic.hpp"
#include "src/recording/audio.hpp"
#include "src/lib.hpp"
#include "support/log_lines.hpp"
#include "support/recording_app.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using Kind = shell::WindowEvent::Kind;
using testing::eventually;
using testing::LogCapture;

// Every test gets its own application with an in-memory backend. Events go straight to the
// handler, and the tests then read from the backend which windows exist, what was done to them and
// what was emitted.
struct WindowEvents : ::testing::Test {
  testing::RecordingApp app;

  // The recording flag belongs to the process, not to the fixture, so a test that raises it has to
  // lower it again or the next test would start as if recording.
  void TearDown() override { audio::IS_RECORDING = false; }

  std::shared_ptr<testing::RecordingWindow> add_window(const std::string& label) {
    shell::WindowSpec spec;
    spec.label = label;
    (void)app.handle.create_window(spec).value();
    return app.backend->window(label);
  }

  // The handler answers a close request by setting close_prevented in the event, so the event is
  // returned after the call for the test to inspect.
  shell::WindowEvent send(shell::Window& window, Kind kind, bool focused = false) {
    shell::WindowEvent event{kind, focused};
    handle_window_event(app.handle, window, event);
    return event;
  }
};

TEST_F(WindowEvents, ClosingMainHidesItAndAnnouncesOnlyTheFirstHide) {
  auto main = add_window("main");
  EXPECT_TRUE(send(*main, Kind::CloseRequested).close_prevented);
  main->fail_with("gone");  // a failed hide changes nothing
  EXPECT_TRUE(send(*main, Kind::CloseRequested).close_prevented);
  main->fail_with("");
  EXPECT_TRUE(send(*main, Kind::CloseRequested).close_prevented);

  // Three close requests leave two hides, because the one made while the window was failing is not
  // recorded. The third request hides again but must not announce again.
  EXPECT_EQ(main->operations(), (std::vector<std::string>{"hide", "hide"}));
  auto announced = app.backend->events_named("first_hide_to_tray");
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].payload, nullptr);

  // Other windows close as usual.
  auto pill = add_window("pill");
  EXPECT_FALSE(send(*pill, Kind::CloseRequested).close_prevented);
}

TEST_F(WindowEvents, FocusOfMainDrivesThePillAndGainingItClosesTheBanner) {
  auto main = add_window("main");
  add_window("meeting-banner");
  audio::IS_RECORDING = true;

  // The arguments are minimized, visible and focused. Sending an event does not set this state,
  // and the pill decision queries the window, so the state has to be in place before the event
  // goes out.
  main->set_state(false, true, false);
  send(*main, Kind::FocusChanged, false);
  // The pill may open after the handler has returned, so its arrival is polled for instead of
  // checked once.
  ASSERT_TRUE(eventually([&] { return app.backend->window("pill") != nullptr; }));
  EXPECT_NE(app.backend->window("meeting-banner"), nullptr);  // losing focus leaves the banner

  main->set_state(false, true, true);
  send(*main, Kind::FocusChanged, true);
  EXPECT_TRUE(eventually([&] {
    return app.backend->window("pill") == nullptr && app.backend->window("meeting-banner") == nullptr;
  }));
}

TEST_F(WindowEvents, ThePopOutsEndBringsThePillBack) {
  auto main = add_window("main");
  // Main is visible but unfocused and a recording runs, so the pop-out is the only thing that
  // keeps the pill away.
  main->set_state(false, true, false);
  audio::IS_RECORDING = true;
  auto popout = add_window("copilot-popout");
  app.backend->remove_window("copilot-popout");  // gone, as when its window was destroyed
  send(*popout, Kind::Destroyed);
  EXPECT_TRUE(eventually([&] { return app.backend->window("pill") != nullptr; }));
  // Other events of other windows do nothing.
  auto pill = app.backend->window("pill");
  send(*pill, Kind::FocusChanged, true);
  send(*pill, Kind::Destroyed);
  // The absence of an effect cannot be polled for; the pause gives an unwanted re-evaluation time
  // to show itself.
  std::this_thread::sleep_for(100ms);
  // The three are main, the pop-out and the pill. The backend still counts the removed pop-out, so
  // a pill closed and opened again would make four.
  EXPECT_EQ(app.backend->created_windows().size(), 3u);
  EXPECT_TRUE(pill->operations().empty());
}

// Runs `fault` as a unit of work whose escaping fault is reported.
void report_fault_of(const std::function<void()>& fault) { contain_panic(fault); }

TEST(PanicHook, ReportsEveryPanicToThePreviousHookTheWindowsAndTheLog) {
  LogCapture log_lines;
  testing::RecordingApp app;
  std::vector<PanicInfo> earlier;
  // This hook must be set before install_panic_hook, which passes each panic on to the hook it
  // finds in place. It writes to a local vector, so it must not stay installed after the test.
  PanicHook before = set_panic_hook([&](const PanicInfo& info) { earlier.push_back(info); });
  install_panic_hook(app.handle);

  // Holds the number of the line directly below, where the panic is raised; nothing may be
  // inserted between the two.
  const int line = __LINE__ + 1;
  report_fault_of([] { panic(fmt::format("tick {} failed", 7)); });
  // An int carries no text, so the report falls back to a fixed message.
  report_fault_of([] { throw 42; });
  report_fault_of([] { throw std::runtime_error("library fault"); });

  ASSERT_EQ(earlier.size(), 3u);
  auto events = app.backend->events_named("native_panic");
  ASSERT_EQ(events.size(), 3u);
  const std::string location = earlier[0].location;
  EXPECT_TRUE(location.starts_with(std::string(__FILE__) + ":" + std::to_string(line) + ":")) << location;
  // The location reads file:line:column. The text after the last colon is the column, so
  // "a.cpp:40:7" gives 7.
  EXPECT_GT(std::stoi(location.substr(location.rfind(':') + 1)), 0) << location;
  // Comparing the serialized text also rejects additional keys, which lookups by name would miss.
  EXPECT_EQ(events[0].payload.dump(), Json({{"location", location}, {"message", "tick 7 failed"}}).dump());
  EXPECT_EQ(events[0].payload.begin().key(), "location");
  EXPECT_EQ(events[1].payload["message"], "panic with non-string payload");
  EXPECT_EQ(events[2].payload["message"], "library fault");
  EXPECT_EQ(events[2].payload["location"], "");  // no origin known for a library's exception

  auto logged = log_lines.containing("native panic at ");
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_NE(logged[0].find("[velmor_lib][ERROR] native panic at " + location + ": tick 7 failed"), std::string::npos)
      << logged[0];
  EXPECT_NE(logged[2].find("native panic at <unknown>: library fault"), std::string::npos) << logged[2];
  set_panic_hook(before);
}

TEST(PanicHook, WithLoggingOffTheWindowsAreStillTold) {
  LogCapture log_lines(log::Level::Off);
  testing::RecordingApp app;
  PanicHook before = set_panic_hook([](const PanicInfo&) {});
  install_panic_hook(app.handle);
  // The fault is contained inside the thread, since an exception leaving a thread function would
  // terminate the process. After the join the event can be checked without polling.
  std::thread([] { report_fault_of([] { panic("on another thread"); }); }).join();
  ASSERT_EQ(app.backend->events_named("native_panic").size(), 1u);
  EXPECT_EQ(app.backend->events_named("native_panic")[0].payload["message"], "on another thread");
  EXPECT_TRUE(log_lines.containing("native panic").empty());
  set_panic_hook(before);
}

}  // namespace
}  // namespace velmor
