/*
 * Runs setup_app against a recording backend and checks what it leaves behind: the tray menu, the
 * control endpoint and the calls that reach the main window or ask to exit. The tests that need a
 * tray add it before setup_app, which hangs the menu and handlers on it. The main window may come
 * later, since it is looked up when it is to be raised. Recorded operations add up over a test, so
 * later expectations include earlier ones.
 */
#include <gtest/gtest.h>

#include "src/lib.hpp"
#include "support/recording_app.hpp"

namespace velmor {
namespace {

using shell::TrayIconEvent;

struct SetupFixture : ::testing::Test {
  testing::RecordingApp app;
  ControlServerState control;
  std::shared_ptr<testing::RecordingWindow> main_window() {
    shell::WindowSpec spec;
    spec.label = "main";
    app.handle.create_window(spec).value();
    return app.backend->window("main");
  }
};

TEST_F(SetupFixture, AttachesTheTrayMenuInItsOrder) {
  auto tray = app.backend->add_tray("main-tray");
  ASSERT_TRUE(setup_app(app.handle, control).ok());
  auto menu = tray->menu();
  ASSERT_TRUE(menu);
  // Asserted, not expected: a shorter menu must end the test before the indexing below reads past
  // its end.
  ASSERT_EQ(menu->entries.size(), 3u);
  EXPECT_EQ(menu->entries[0].id, "tray_show");
  EXPECT_EQ(menu->entries[0].label, "Open Velmor");
  EXPECT_TRUE(menu->entries[0].enabled);
  EXPECT_EQ(menu->entries[1].kind, shell::TrayMenuEntry::Kind::Separator);
  EXPECT_EQ(menu->entries[2].id, "tray_quit");
  EXPECT_EQ(menu->entries[2].label, "Quit Velmor");
  EXPECT_EQ(tray->handler_count(), 2u);
}

// No tray is added here: setup_app still succeeds, and a missing icon does not lead to an exit
// request.
TEST_F(SetupFixture, WithoutTheTrayIconStartUpGoesOn) {
  EXPECT_TRUE(setup_app(app.handle, control).ok());
  EXPECT_TRUE(app.backend->exit_requests().empty());
}

TEST_F(SetupFixture, StartsTheControlEndpointAndStoresWhereItListens) {
  ASSERT_TRUE(setup_app(app.handle, control).ok());
  auto guard = control.lock();
  ASSERT_TRUE(guard->has_value());
  EXPECT_NE((*guard)->port, 0);
  EXPECT_EQ((*guard)->token.size(), 64u);
}

TEST_F(SetupFixture, OpenRaisesMainAndQuitRequestsExitZero) {
  auto tray = app.backend->add_tray("main-tray");
  ASSERT_TRUE(setup_app(app.handle, control).ok());
  auto main = main_window();

  tray->choose(app.handle, "tray_show");
  EXPECT_EQ(main->operations(), (std::vector<std::string>{"unminimize", "show", "set_focus"}));
  // An unknown menu id is ignored: the count stays at the three calls made by "tray_show".
  tray->choose(app.handle, "something_else");
  EXPECT_EQ(main->operations().size(), 3u);
  EXPECT_TRUE(app.backend->exit_requests().empty());

  tray->choose(app.handle, "tray_quit");
  EXPECT_EQ(app.backend->exit_requests(), std::vector<int>{0});
}

TEST_F(SetupFixture, OnlyAReleasedLeftClickOnTheIconRaisesMain) {
  auto tray = app.backend->add_tray("main-tray");
  ASSERT_TRUE(setup_app(app.handle, control).ok());
  auto main = main_window();
  using K = TrayIconEvent::Kind;
  using B = TrayIconEvent::Button;
  using S = TrayIconEvent::ButtonState;
  // Each event differs from the accepted one (Click, Left, Up) in exactly one field, so dropping
  // the check of kind, button or state would raise the window here.
  const TrayIconEvent ignored[] = {{K::Click, B::Left, S::Down},   {K::Click, B::Right, S::Up},
                                   {K::Click, B::Middle, S::Up},   {K::DoubleClick, B::Left, S::Up},
                                   {K::Enter, B::Left, S::Up},     {K::Move, B::Left, S::Up},
                                   {K::Leave, B::Left, S::Up}};
  for (const auto& event : ignored) tray->click(app.handle, event);
  EXPECT_TRUE(main->operations().empty());
  tray->click(app.handle, {K::Click, B::Left, S::Up});
  EXPECT_EQ(main->operations(), (std::vector<std::string>{"unminimize", "show", "set_focus"}));
}

TEST_F(SetupFixture, RaisingGoesOnPastFailuresAndNeedsNoMainWindow) {
  raise_main_window(app.handle);  // no "main": nothing happens
  auto main = main_window();
  main->fail_with("gone");
  raise_main_window(app.handle);
  EXPECT_TRUE(main->operations().empty());
  main->fail_with("");
  // The failed attempt recorded nothing, so the list holds just this call's three steps.
  raise_main_window(app.handle);
  EXPECT_EQ(main->operations(), (std::vector<std::string>{"unminimize", "show", "set_focus"}));
}

}  // namespace
}  // namespace velmor
