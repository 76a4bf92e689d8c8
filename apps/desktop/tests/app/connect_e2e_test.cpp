// The real application against the backend stand-in: connecting a Google account. The
// application opens the stand-in's consent page "in the browser" (the test desktop's
// recording browser); the test plays the browser: it loads that page, which approves and
// redirects to the application's loopback receiver with a code and the state, and follows
// the redirect. The interface then exchanges the code and shows the account connected.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "support/http_client.hpp"
#include "support/private_desktop.hpp"
#include "support/standin.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::BackendStandIn;

constexpr const char* kUserId = "7d1c7a52-1b8c-4a57-9a39-7b0d3a2d0019";

Json seed() {
  return {
      {"users", Json::array({{{"id", kUserId}, {"email", "ada@example.com"}, {"password", "correct horse battery"}}})},
      {"tables",
       {{"profiles", Json::array({{{"id", kUserId}, {"email", "ada@example.com"}, {"full_name", "Ada Lovelace"},
                                   {"onboarding_completed_at", "2026-01-05T09:00:00Z"}}})},
        {"external_calendar_connections_public", Json::array()},
        {"integration_connections_public", Json::array()},
        {"calendar_events", Json::array()},
        {"meetings", Json::array()},
        {"tasks", Json::array()},
        {"action_items", Json::array()},
        {"accounts", Json::array()}}},
      {"ownerColumns",
       {{"profiles", "id"},
        {"external_calendar_connections_public", "user_id"},
        {"integration_connections_public", "user_id"},
        {"calendar_events", "owner_id"},
        {"meetings", "owner_id"},
        {"tasks", "owner_id"}}},
      {"functions", {{"calendar-sync", {{"json", {{"synced", 0}}}}}, {"email-contacts-sync", {{"json", {{"ok", true}}}}}}},
  };
}

// Presses the button whose text starts with `text` (tabs answer to the mouse going down).
std::string press(const std::string& text) {
  return "const b = [...document.querySelectorAll('button')].find(b => b.textContent.trim().startsWith(" +
         Json(text).dump() +
         "));"
         " if (!b || b.disabled) return false;"
         " b.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0})); b.click(); return true;";
}

// "http://host:port/path?query" → port and "/path?query".
std::optional<std::pair<std::uint16_t, std::string>> split_loopback(const std::string& url) {
  static const std::regex loopback(R"(^http://(?:127\.0\.0\.1|localhost):(\d+)(/.*)$)");
  std::smatch parts;
  if (!std::regex_match(url, parts, loopback)) return std::nullopt;
  return std::make_pair(static_cast<std::uint16_t>(std::stoi(parts[1])), parts[2].str());
}

std::filesystem::path screenshot_path(const testing::TempDir& dir, const std::string& name) {
  const char* shots = std::getenv("VELMOR_E2E_SCREENSHOTS");
  auto folder = shots && *shots ? std::filesystem::path(shots) : dir.path();
  std::filesystem::create_directories(folder);
  return folder / name;
}

TEST(ConnectE2e, GoogleConnectsThroughTheBrowserAndTheLoopbackReceiver) {
  auto started = testing::AppOnStandIn::start(testing::with_account_gates_passed(seed()));
  ASSERT_TRUE(started) << started.error();
  auto& app = started.value()->app();
  auto& backend = *started.value()->backend;
  auto& dir = started.value()->dir;
  // Ada has seen the welcome and the tour before: nothing stands over the page.
  ASSERT_TRUE(app.run(std::string("for (const key of ['beta_welcome', 'tour.main']) localStorage.setItem(") +
                      "`velmor.${key}.seen." + kUserId + "`, '2026-01-05T09:00:00Z'); return true;")
                  .ok());
  ASSERT_TRUE(BackendStandIn::sign_in(app, "ada@example.com", "correct horse battery"));

  ASSERT_TRUE(app.run("history.pushState({}, '', '/extend'); dispatchEvent(new PopStateEvent('popstate')); return true;").ok());
  ASSERT_TRUE(app.wait_until("return [...document.querySelectorAll('h1')].some(h => h.textContent === 'Apps & Skills')"
                             " && document.querySelectorAll('[data-skill]').length === 8;"));
  auto skills_shot = screenshot_path(dir, "apps-and-skills.png");
  EXPECT_TRUE(app.save_screenshot(skills_shot.string()));

  ASSERT_TRUE(app.wait_until("return (" + std::string("() => {") + press("Integrations") + "})();"));
  ASSERT_TRUE(app.wait_until("return (() => {" + press("Google — Gmail & Calendar") + "})();"));
  ASSERT_TRUE(app.wait_until("return (() => {" + press("Connect Google") + "})();"));

  // The application opened the consent page in the (recording) browser.
  std::string consent;
  for (int waited = 0; waited < 200 && consent.empty(); ++waited) {
    for (const auto& address : testing::opened_addresses()) {
      if (address.starts_with(backend.url() + "/oauth/v1/authorize?")) consent = address;
    }
    if (consent.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(consent.empty()) << "no consent page was opened";

  // The browser loads it and is sent back to the loopback receiver with a code and the state.
  auto page = split_loopback(consent);
  ASSERT_TRUE(page);
  auto approved = testing::http_exchange(page->first, testing::http_request("GET", page->second));
  ASSERT_TRUE(approved);
  ASSERT_EQ(approved->status, 302) << approved->body;
  auto redirect = split_loopback(approved->header("location"));
  ASSERT_TRUE(redirect) << approved->header("location");
  EXPECT_TRUE(redirect->second.starts_with("/callback?code=")) << redirect->second;
  auto landed = testing::http_exchange(redirect->first, testing::http_request("GET", redirect->second));
  ASSERT_TRUE(landed);
  EXPECT_EQ(landed->status, 200) << landed->body;

  // The interface exchanged the code: the card shows the account and what it may do.
  EXPECT_TRUE(app.wait_until("return document.body.textContent.includes('Signed in as ada@example.com.')"
                             " && [...document.querySelectorAll('.truncate')].some(e => e.textContent === 'ada@example.com')"
                             " && document.body.textContent.includes('Gmail send');"));
  auto rows = backend.rows("external_calendar_connections_public");
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows.value().size(), 1u) << rows.value().dump();
  EXPECT_EQ(rows.value()[0]["provider"], "google");
  EXPECT_EQ(rows.value()[0]["user_id"], kUserId);
  EXPECT_TRUE(app.save_screenshot(screenshot_path(dir, "google-connected.png").string()));
}

}  // namespace
}  // namespace velmor
