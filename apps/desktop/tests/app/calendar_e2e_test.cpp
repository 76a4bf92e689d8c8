// The real application against the backend stand-in: a calendar event with an online
// meeting link that starts soon raises the meeting banner, and the week view draws
// overlapping events side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "support/standin.hpp"
#include "support/webdriver.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::BackendStandIn;

constexpr const char* kUserId = "7d1c7a52-1b8c-4a57-9a39-7b0d3a2d0001";

std::string iso_utc(std::time_t at) {
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string iso_from_now(std::chrono::minutes offset) {
  return iso_utc(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + offset));
}

// A fixed local hour of today: the overlapping events must lie inside one day whatever the
// hour the test runs at, and away from the reminder's call (now + 8 min), which would
// otherwise take a lane of their own. The hours used exist on every day: clocks change
// between midnight and 04:00, where a time may be skipped (and `mktime` moves it) or repeat.
std::time_t today_at(int hour) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = hour;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

Json calendar_event(const std::string& id, const std::string& title, const std::string& starts_at,
                    const std::string& ends_at, Json metadata = Json::object()) {
  return {{"id", id},         {"owner_id", kUserId},       {"title", title},
          {"notes", nullptr}, {"starts_at", starts_at}, {"ends_at", ends_at},
          {"source", "google"}, {"sync_state", "synced"},  {"metadata", std::move(metadata)},
          {"deleted_at", nullptr}};
}

Json seed() {
  Json events = Json::array();
  const char* titles[] = {"Design", "Budget", "Hiring", "Roadmap", "Retro"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // In the evening when the test runs before noon, else in the morning: never near the call.
  const std::time_t overlap_start = today_at(local.tm_hour < 12 ? 20 : 10);
  for (int i = 0; i < 5; ++i)
    events.push_back(calendar_event("o" + std::to_string(i), titles[i], iso_utc(overlap_start),
                                    iso_utc(overlap_start + 60 * 60)));
  events.push_back(calendar_event("video", "Customer call", iso_from_now(8min), iso_from_now(38min),
                                  {{"meeting_url", "https://acme.zoom.us/j/123"}}));
  return {
      {"users", Json::array({{{"id", kUserId}, {"email", "ada@example.com"}, {"password", "correct horse battery"}}})},
      {"tables",
       {{"profiles", Json::array({{{"id", kUserId}, {"email", "ada@example.com"}, {"full_name", "Ada Lovelace"},
                                   {"onboarding_completed_at", "2026-01-05T09:00:00Z"}}})},
        {"calendar_events", events},
        {"meetings", Json::array()},
        {"tasks", Json::array()},
        {"action_items", Json::array()}}},
      {"ownerColumns", {{"profiles", "id"}, {"calendar_events", "owner_id"}, {"meetings", "owner_id"}, {"tasks", "owner_id"}}},
  };
}

TEST(RealAppCalendar, AReminderRaisesTheMeetingBannerAndTheWeekDrawsOverlaps) {
  auto started = testing::AppOnStandIn::start(testing::with_account_gates_passed(seed()));
  ASSERT_TRUE(started) << started.error();
  auto& app = started.value()->app();
  auto& dir = started.value()->dir;
  ASSERT_TRUE(BackendStandIn::sign_in(app, "ada@example.com", "correct horse battery"));

  // A page load with a signed-in user scans at once: the call starts in 8 minutes and has a
  // link, so its banner shows now; the reminder counts as shown only once the banner is up.
  ASSERT_TRUE(app.run("location.href = '/calendar'; return true;").ok());
  EXPECT_TRUE(app.wait_until("return localStorage.getItem('velmor:notified:video:event:video') !== null;"));
  auto handles = app.window_handles();
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_EQ(handles.value().size(), 2u) << handles.value().dump();

  // The week view: three lanes and a chip standing for the other two.
  EXPECT_TRUE(app.wait_until("return document.querySelectorAll('[data-block-key^=\"event:o\"]').length === 3"
                             " && [...document.querySelectorAll('button')].some(b => b.textContent === '+2 more');"));
  EXPECT_EQ(app.run("return [...document.querySelectorAll('[data-block-key^=\"event:o\"]')].map(b => b.style.width);").value(),
            Json::parse(R"JSON(["calc(25% - 4px)", "calc(25% - 4px)", "calc(25% - 4px)"])JSON"));
  // Kept for a look when VELMOR_E2E_SCREENSHOTS names a folder.
  const char* shots = std::getenv("VELMOR_E2E_SCREENSHOTS");
  auto shot = (shots && *shots ? std::filesystem::path(shots) : dir.path()) / "calendar-week.png";
  std::filesystem::create_directories(shot.parent_path());
  auto saved = app.save_screenshot(shot.string());
  EXPECT_TRUE(saved) << saved.error();
  EXPECT_GT(std::filesystem::file_size(shot), 10'000u);
  // The day view ("d") gives the same lanes the whole width.
  ASSERT_TRUE(app.run("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'd'})); return true;").ok());
  EXPECT_TRUE(app.wait_until("return document.querySelectorAll('[data-day-column]').length === 1;"));
  EXPECT_TRUE(app.save_screenshot((shot.parent_path() / "calendar-day.png").string()));

  // The banner window shows the reminder's meeting.
  for (const auto& handle : handles.value()) {
    ASSERT_TRUE(app.switch_to_window(handle.get<std::string>()));
    auto where = app.run("return location.pathname + location.search;");
    if (where && where.value().get<std::string>().starts_with("/meeting-banner")) {
      EXPECT_NE(where.value().get<std::string>().find("Customer%20call"), std::string::npos) << where.value();
      return;
    }
  }
  ADD_FAILURE() << "no window shows the meeting banner";
}

}  // namespace
}  // namespace velmor
