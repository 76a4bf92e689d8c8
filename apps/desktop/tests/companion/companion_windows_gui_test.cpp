// The companion windows, the window and run events and the panic hook in the real shell
// on a private display (with a window manager and a compositor): real GTK windows and
// WebKit pages, a real recording from a private PulseAudio daemon streaming to the fake
// speech-to-text service.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <thread>

#include "shell/log.hpp"
#include "shell/panic.hpp"
#include "shell/runtime.hpp"
#include "src/recording/audio.hpp"
#include "src/exit.hpp"
#include "support/fake_stt_server.hpp"
#include "support/log_lines.hpp"
#include "support/pulse_harness.hpp"
#include "support/shell_harness.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::ShellHarness;

// The shell with the application's window and run hooks.
ShellHarness::Options app_hooks(std::optional<transcriber::deepgram::DeepgramEndpoint> speech_to_text = {}) {
  ShellHarness::Options options;
  options.app_hooks = true;
  options.speech_to_text = std::move(speech_to_text);
  return options;
}

// Waits until the window is at (x, y); otherwise says where it was.
::testing::AssertionResult placed(ShellHarness& shell, const std::string& label, std::int32_t x, std::int32_t y) {
  std::string seen = "no window";
  bool there = shell.pump_until([&] {
    auto window = shell.handle().get_window(label);
    auto position = window ? window->inner_position() : Result<shell::PhysicalPosition>(Err{"none"});
    if (position.ok()) seen = std::to_string(position.value().x) + "," + std::to_string(position.value().y);
    return position.ok() && position.value().x == x && position.value().y == y;
  });
  if (there) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << label << " is at " << seen;
}

bool exists(ShellHarness& shell, const std::string& label) { return shell.handle().get_window(label) != nullptr; }

// Takes the focus away from "main" with a window of another kind and waits until it left.
std::shared_ptr<shell::Window> focus_elsewhere(ShellHarness& shell) {
  auto other = shell.handle().get_window("other");
  if (!other) {
    shell::WindowSpec spec;
    spec.label = "other";
    spec.inner_size = {300, 200};
    spec.position = shell::LogicalPosition{100, 600};
    other = shell.handle().create_window(spec).value();
  }
  (void)other->set_focus();
  shell.pump_until([&] {
    auto focused = other->is_focused();
    return focused.ok() && focused.value();
  });
  return other;
}

bool focus_main(ShellHarness& shell) {
  auto main = shell.handle().get_window("main");
  (void)main->show();
  (void)main->unminimize();
  (void)main->set_focus();
  return shell.pump_until([&] { return main->is_focused().ok() && main->is_focused().value(); });
}

TEST(CompanionGui, ClosingMainHidesItAndAnnouncesTheFirstHideOnce) {
  ShellHarness shell(app_hooks());
  ASSERT_TRUE(shell.wait_for_page("main"));
  ASSERT_TRUE(shell.run("main", "window.hides = 0; window.__VELMOR_INTERNALS__.listen('first_hide_to_tray',"
                                " p => { if (p === null) window.hides++; }); return true;").ok());
  auto main = shell.handle().get_window("main");
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(shell.invoke("main", "plugin:window|close").ok());
    EXPECT_TRUE(shell.pump_until([&] { return !main->is_visible().value(); }));
    EXPECT_EQ(shell.handle().get_window("main"), main);  // hidden, not destroyed
    ASSERT_TRUE(main->show().ok());
  }
  EXPECT_TRUE(shell.pump_until([&] { return shell.run("main", "return window.hides;").value() == 1; }));
  shell.pump_for(300ms);
  EXPECT_EQ(shell.run("main", "return window.hides;").value(), 1);
  EXPECT_FALSE(shell.app().exit_requested());
}

TEST(CompanionGui, ARecordingShowsThePillWhileMainIsNotInFront) {
  testing::PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::FakeSttServer service;
  service.trust_in_this_process();
  ShellHarness shell(app_hooks(transcriber::deepgram::DeepgramEndpoint{service.host(), service.port()}));
  ASSERT_TRUE(shell.wait_for_page("main"));
  ASSERT_TRUE(focus_main(shell));

  auto started = shell.invoke("main", "start_recording", {{"meetingId", "m-1"}, {"deepgramToken", "k"}});
  ASSERT_TRUE(started.ok()) << started.error();
  shell.pump_for(500ms);
  EXPECT_FALSE(exists(shell, "pill"));  // "main" is in front

  // Another window takes the focus: the pill shows at the top right of the monitor of
  // "main" (1920 × 1080 at scale 1), without taking the focus itself.
  auto other = focus_elsewhere(shell);
  ASSERT_TRUE(placed(shell, "pill", 1920 - 50 - 24, 24));
  EXPECT_FALSE(shell.handle().get_window("pill")->is_focused().value());
  auto pill = shell.handle().get_window("pill");

  // Back to "main": the pill goes. Minimized, it comes back, as a new window.
  ASSERT_TRUE(focus_main(shell));
  EXPECT_TRUE(shell.pump_until([&] { return !exists(shell, "pill"); }));
  ASSERT_TRUE(shell.handle().get_window("main")->minimize().ok());
  EXPECT_TRUE(shell.pump_until([&] { return exists(shell, "pill"); }));
  EXPECT_NE(shell.handle().get_window("pill"), pill);

  // The end of the recording closes it.
  auto stopped = shell.invoke("main", "stop_recording");
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_TRUE(shell.pump_until([&] { return !exists(shell, "pill"); }));
  EXPECT_TRUE(pulse.wait_for_no_record_streams(10s));
}

TEST(CompanionGui, FocusingMainClosesTheBanner) {
  ShellHarness shell(app_hooks());
  ASSERT_TRUE(shell.wait_for_page("main"));
  focus_elsewhere(shell);
  ASSERT_TRUE(shell.invoke("main", "show_meeting_banner", {{"meetingId", "m"}, {"title", "t"}, {"minutesUntil", 3}}).ok());
  ASSERT_TRUE(placed(shell, "meeting-banner", 1920 - 360 - 16, 16));
  shell.pump_for(300ms);
  EXPECT_TRUE(exists(shell, "meeting-banner"));  // focus moving between other windows keeps it
  ASSERT_TRUE(focus_main(shell));
  EXPECT_TRUE(shell.pump_until([&] { return !exists(shell, "meeting-banner"); }));
  EXPECT_FALSE(exists(shell, "pill"));  // nothing records
}

TEST(CompanionGui, ThePopOutKeepsItsMeetingAndTheBannerRefreshesInPlace) {
  ShellHarness shell(app_hooks());
  ASSERT_TRUE(shell.wait_for_page("main"));

  ASSERT_TRUE(shell.invoke("main", "show_copilot_popout", {{"meetingId", "A"}}).ok());
  ASSERT_TRUE(placed(shell, "copilot-popout", 1920 - 380 - 24, 1080 - 580 - 24));
  auto popout = shell.handle().get_window("copilot-popout");
  ASSERT_TRUE(shell.invoke("main", "show_copilot_popout", {{"meetingId", "B"}}).ok());
  EXPECT_EQ(shell.handle().get_window("copilot-popout"), popout);
  EXPECT_EQ(shell.app().web_window("copilot-popout")->url(), "velmor-app://localhost/copilot-popout?meeting_id=A");
  EXPECT_TRUE(shell.pump_until([&] { return popout->is_focused().value(); }));
  // Its root element carries its label, so the main window's static splash stays hidden there.
  EXPECT_TRUE(shell.pump_until([&] {
    auto marked = shell.run("copilot-popout", "const splash = document.getElementById('boot-splash');"
                                              " return [document.documentElement.dataset.window,"
                                              " !splash || getComputedStyle(splash).display === 'none'];");
    return marked.ok() && marked.value() == Json::parse(R"(["copilot-popout", true])");
  }));
  ASSERT_TRUE(shell.invoke("main", "hide_copilot_popout").ok());
  EXPECT_TRUE(shell.pump_until([&] { return !exists(shell, "copilot-popout"); }));

  // Hiding the pop-out hands the focus back to "main" some time later, which would close
  // the banner; another window holds it first.
  focus_elsewhere(shell);
  ASSERT_TRUE(shell.invoke("main", "show_meeting_banner", {{"meetingId", "m"}, {"title", "First"}, {"minutesUntil", 5}}).ok());
  ASSERT_TRUE(placed(shell, "meeting-banner", 1544, 16));
  auto banner = shell.handle().get_window("meeting-banner");
  // The refresh below runs in the page, so the first page must have loaded.
  ASSERT_TRUE(shell.pump_until([&] {
    auto web = shell.app().web_window("meeting-banner");
    return web->url().find("title=First") != std::string::npos && !webkit_web_view_is_loading(web->web_view());
  }));
  EXPECT_TRUE(shell.pump_until([&] { return banner->inner_size().value().height == 128; }));
  ASSERT_TRUE(shell.invoke("main", "show_meeting_banner",
                           {{"meetingId", "n"}, {"title", "Café & co"}, {"minutesUntil", 1}, {"variant", "video"},
                            {"meetingUrl", "https://meet.example/n"}})
                  .ok());
  EXPECT_EQ(shell.handle().get_window("meeting-banner"), banner);
  EXPECT_TRUE(shell.pump_until([&] { return banner->inner_size().value().height == 140; }));
  // (The page is watched from outside: a script sent to it while it reloads is lost.)
  EXPECT_TRUE(shell.pump_until([&] {
    return shell.app().web_window("meeting-banner")->url() ==
           "velmor-app://localhost/meeting-banner?id=n&title=Caf%C3%A9%20%26%20co&minutes=1&variant=video"
           "&url=https%3A%2F%2Fmeet.example%2Fn&source=meeting";
  })) << shell.app().web_window("meeting-banner")->url();
  EXPECT_TRUE(placed(shell, "meeting-banner", 1544, 16));  // it did not move

  // An action raises "main", reaches every page and closes the banner.
  ASSERT_TRUE(shell.run("main", "window.actions = []; window.__VELMOR_INTERNALS__.listen('meeting_action',"
                                " p => window.actions.push(JSON.stringify(p))); return true;").ok());
  ASSERT_TRUE(shell.invoke("main", "request_meeting_action", {{"action", "join"}, {"title", "Café & co"}}).ok());
  EXPECT_TRUE(shell.pump_until([&] { return !exists(shell, "meeting-banner"); }));
  EXPECT_TRUE(shell.pump_until([&] { return shell.run("main", "return window.actions.length;").value() == 1; }));
  EXPECT_EQ(shell.run("main", "return window.actions[0];").value(),
            R"({"action":"join","meetingUrl":null,"title":"Café & co"})");
}

TEST(CompanionGui, APanicReachesEveryPageAsNativePanicAndTheLog) {
  LogCapture log_lines;
  ShellHarness shell(app_hooks());
  ASSERT_TRUE(shell.wait_for_page("main"));
  ASSERT_TRUE(shell.run("main", "window.panics = []; window.__VELMOR_INTERNALS__.listen('native_panic',"
                                " p => window.panics.push(JSON.stringify(p))); return true;").ok());
  PanicHook before = set_panic_hook(default_panic_hook);
  install_panic_hook(shell.handle());

  // A fault of a task on the shared runtime.
  auto faulty = []() -> rt::Task<void> {
    panic("mixer state corrupt");
    co_return;
  };
  rt::spawn(faulty());
  ASSERT_TRUE(shell.pump_until([&] { return shell.run("main", "return window.panics.length;").value() == 1; }));
  Json payload = Json::parse(shell.run("main", "return window.panics[0];").value().get<std::string>());
  std::string text = shell.run("main", "return window.panics[0];").value();
  EXPECT_TRUE(text.starts_with(R"({"location":")")) << text;
  EXPECT_TRUE(text.ends_with(R"(","message":"mixer state corrupt"})")) << text;
  std::string location = payload["location"];
  EXPECT_TRUE(location.starts_with(std::string(__FILE__) + ":")) << location;
  EXPECT_TRUE(log_lines.find("[velmor_lib][ERROR] native panic at " + location + ": mixer state corrupt"));
  set_panic_hook(before);  // lets go of the application
}

TEST(CompanionGui, QuittingWhileRecordingFinishesTheRecordingAndExitsWithZero) {
  testing::PulseHarness pulse;
  ASSERT_TRUE(pulse.ready()) << pulse.error();
  testing::FakeSttServer service;
  service.trust_in_this_process();
  LogCapture log_lines;
  ShellHarness shell(app_hooks(transcriber::deepgram::DeepgramEndpoint{service.host(), service.port()}));
  ASSERT_TRUE(shell.wait_for_page("main"));
  ASSERT_TRUE(shell.invoke("main", "start_recording", {{"meetingId", "m-1"}, {"deepgramToken", "k"}}).ok());
  ASSERT_TRUE(shell.invoke("main", "show_copilot_popout", {{"meetingId", "m-1"}}).ok());
  ASSERT_TRUE(shell.invoke("main", "show_meeting_banner", {{"meetingId", "m"}, {"title", "t"}, {"minutesUntil", 3}}).ok());

  // "Quit" from the interface: refused at first, then the cleanup's own request passes.
  const auto requested = std::chrono::steady_clock::now();
  ASSERT_TRUE(shell.invoke("main", "plugin:process|exit", {{"code", 0}}).ok());
  EXPECT_FALSE(shell.app().exit_requested());
  int status = shell.app().run();
  const auto elapsed = std::chrono::steady_clock::now() - requested;

  EXPECT_EQ(status, 0);
  EXPECT_GE(elapsed, kExitFlushWait);
  EXPECT_FALSE(audio::is_recording());
  EXPECT_EQ(shell.app().window_labels(), std::vector<std::string>{"main"});
  auto finalized = log_lines.find("finalize · dropped system capture");
  auto cleaned = log_lines.find("exit_requested · cleanup done, exiting");
  EXPECT_TRUE(finalized);
  EXPECT_TRUE(finalized && cleaned && *cleaned > *finalized);
  EXPECT_FALSE(log_lines.contains("deadline reached"));  // the cleanup, not the watchdog, ended it
  // The stream to the service was closed in the background.
  EXPECT_TRUE(service.wait_until([](const auto& c) { return !c.empty() && c[0].ended; }, 20s));
}

}  // namespace
}  // namespace velmor
