// The real application against a backend stand-in: a completed meeting's review page shows
// its summary and action items, and accepting an item saves it with the task it made.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/private_desktop.hpp"
#include "support/standin.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmor {
namespace {

using testing::BackendStandIn;
using testing::WebDriverSession;

constexpr const char* kMeetingId = "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa";

std::string fill(const std::string& label, const std::string& value) {
  return "{ const input = [...document.querySelectorAll('label')].find(l => l.textContent === " + Json(label).dump() +
         ").control; Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, " +
         Json(value).dump() + "); input.dispatchEvent(new Event('input', {bubbles: true})); }";
}

std::string page_shows(const std::string& text) {
  return "return document.body.innerText.includes(" + Json(text).dump() + ");";
}

TEST(AfterMeetingE2e, ReviewPageAcceptsAnActionItemIntoATask) {
  testing::TempDir dir;
  testing::isolate_user_directories(dir.path());
  ASSERT_TRUE(testing::use_private_display());
  auto seed = dir.path() / "seed.json";
  std::ofstream(seed) << testing::with_account_gates_passed(Json::parse(R"({
    "anyTable": true,
    "unownedTables": "signed-in",
    "ownerColumns": {"profiles": "id", "meetings": "owner_id", "tasks": "owner_id"},
    "users": [{"id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001", "email": "ada@example.com", "password": "correct horse battery"}],
    "tables": {
      "profiles": [{"id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001", "email": "ada@example.com", "full_name": "Ada Lovelace",
                    "onboarding_completed_at": "2026-01-05T09:00:00Z"}],
      "meetings": [{"id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa", "owner_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001",
                    "title": "Pricing sync", "status": "completed", "kind": "meeting", "created_at": "2026-12-14T09:00:00Z",
                    "duration_seconds": 1800, "participants": [], "metadata": {"deepgram_channels": 1}}],
      "summaries": [{"id": "s1", "meeting_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa", "summary_text": "A tiered plan it is.",
                     "decisions": [], "open_questions": [], "generated_at": "2026-12-14T10:00:00Z"}],
      "action_items": [{"id": "i1", "meeting_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa", "title": "Send the pricing deck",
                        "action_type": "task", "priority": "medium", "proposed_due_at": null, "state": null,
                        "created_at": "2026-12-14T10:00:00Z"}]
    }
  })")).dump();
  auto backend = BackendStandIn::start(seed);
  ASSERT_TRUE(backend) << backend.error();

  auto session = WebDriverSession::start({VELMOR_BINARY, {}});
  ASSERT_TRUE(session) << session.error();
  auto& app = session.value();
  ASSERT_TRUE(backend.value()->point_page_at(*app));
  ASSERT_TRUE(app->run(fill("Email", "ada@example.com") + fill("Password", "correct horse battery") +
                       " document.querySelector('form button[type=submit]').click(); return true;")
                  .ok());
  ASSERT_TRUE(app->wait_until("return location.pathname === '/';")) << app->run("return location.href;").value();

  ASSERT_TRUE(app->run(std::string("history.pushState({}, '', '/meeting/") + kMeetingId +
                       "'); dispatchEvent(new PopStateEvent('popstate')); return true;")
                  .ok());
  ASSERT_TRUE(app->wait_until(page_shows("A tiered plan it is.")))
      << app->run("return location.href + ' ' + document.body.innerText;").value();
  EXPECT_TRUE(app->wait_until(page_shows("Recorded one-sided — speakers aren't separated")));
  EXPECT_TRUE(app->wait_until(page_shows("0 accepted · 1 pending")));

  ASSERT_TRUE(app->run("[...document.querySelectorAll('button')].find(b => b.textContent === 'Accept').click(); return true;").ok());
  ASSERT_TRUE(app->wait_until(page_shows("1 accepted · 0 pending")));
  auto saved = [&] {
    auto items = backend.value()->rows("action_items");
    return items && items.value()[0].value("state", Json()) == "accepted";
  };
  for (int i = 0; i < 50 && !saved(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(saved());
  auto tasks = backend.value()->rows("tasks");
  ASSERT_TRUE(tasks) << tasks.error();
  ASSERT_EQ(tasks.value().size(), 1u);
  EXPECT_EQ(tasks.value()[0]["title"], "Send the pricing deck");
  EXPECT_EQ(backend.value()->rows("action_items").value()[0]["task_id"], tasks.value()[0]["id"]);
}

}  // namespace
}  // namespace velmor
