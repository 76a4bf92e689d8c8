// The real application against a backend stand-in: a completed meeting's review page shows
// its summary and action items, each panel and control of the page works (a due date, the
// ask drawer, the visibility switch, the people mentioned), accepting an item saves it with
// the task it made, and the meetings list opens the share dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// Must stay equal to the meeting id in the seed below, where the summary, action item, transcript
// and mentions refer to it too.
constexpr const char* kMeetingId = "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa";

// Dumping the text as JSON makes it a quoted and escaped script literal, so quotes or apostrophes
// in it cannot break the script.
std::string page_shows(const std::string& text) {
  return "return document.body.innerText.includes(" + Json(text).dump() + ");";
}

// Clicks the first button whose text (trimmed) or accessible name is `name`; false without one.
std::string click_button(const std::string& name) {
  // The script clicks as a side effect of answering true. Under `wait_until` it is repeated while
  // the button is missing and stops after the first click; under `run` the button must already be
  // there.
  return "const b = [...document.querySelectorAll('button')].find(b => b.textContent.trim() === " + Json(name).dump() +
         " || b.getAttribute('aria-label') === " + Json(name).dump() + "); if (!b) return false; b.click(); return true;";
}

// Kept for a look when VELMOR_E2E_SCREENSHOTS names a folder.
void keep_screenshot(WebDriverSession& app, const std::string& name) {
  const char* folder = std::getenv("VELMOR_E2E_SCREENSHOTS");
  // An empty value counts as unset, so nothing is written.
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  (void)app.save_screenshot((std::filesystem::path(folder) / name).string());
}

// The steps share one session and one backend, and each starts from the page the step before it
// left, so their order matters. ASSERT guards what later steps need; EXPECT lets the run go on.
TEST(AfterMeetingE2e, ReviewPageControlsWorkAndTheListSharesAMeeting) {
  // Declared first and so destroyed last, after the session and the backend that are started
  // further down.
  testing::TempDir dir;
  // This and the private display have to be set up before the program is started.
  testing::isolate_user_directories(dir.path());
  ASSERT_TRUE(testing::use_private_display());
  auto seed = dir.path() / "seed.json";
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete when the backend starts from it. The seed holds one meeting and one action item
  // with a null state, and no tasks, which the counts and the `[0]` look-ups below rely on.
  std::ofstream(seed) << testing::with_account_gates_passed(Json::parse(R"({
    "anyTable": true,
    "unownedTables": "signed-in",
    "ownerColumns": {"profiles": "id", "meetings": "owner_id", "tasks": "owner_id", "workspace_members": "user_id"},
    "foreignKeys": {"workspace_members": {"workspace_id": "workspaces.id"}},
    "users": [{"id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001", "email": "ada@example.com", "password": "correct horse battery"}],
    "tables": {
      "profiles": [{"id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001", "email": "ada@example.com", "full_name": "Ada Lovelace",
                    "onboarding_completed_at": "2026-01-05T09:00:00Z"}],
      "workspaces": [{"id": "ws-home", "name": "Ada", "owner_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001", "created_at": "2026-01-05T09:00:00Z"},
                     {"id": "ws-team", "name": "Field sales", "owner_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001", "created_at": "2026-02-01T09:00:00Z"}],
      "workspace_members": [{"workspace_id": "ws-home", "user_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001", "role": "owner"},
                            {"workspace_id": "ws-team", "user_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001", "role": "owner"}],
      "meetings": [{"id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa", "owner_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d0001",
                    "workspace_id": "ws-home", "visibility": "private",
                    "title": "Pricing sync", "status": "completed", "kind": "meeting", "created_at": "2026-12-14T09:00:00Z",
                    "duration_seconds": 1800, "participants": [], "metadata": {"deepgram_channels": 1}}],
      "summaries": [{"id": "s1", "meeting_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa", "summary_text": "A tiered plan it is.",
                     "decisions": [], "open_questions": [], "generated_at": "2026-12-14T10:00:00Z"}],
      "action_items": [{"id": "i1", "meeting_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa", "title": "Send the pricing deck",
                        "action_type": "task", "priority": "medium", "proposed_due_at": null, "state": null,
                        "created_at": "2026-12-14T10:00:00Z"}],
      "transcripts": [{"id": "t1", "meeting_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa", "chunk_index": 0, "start_ms": 0,
                       "end_ms": 4000, "text": "Let us go with the tiered plan.", "source": "mic", "speaker_label": "You"}],
      "brain_entities": [{"id": "e-grace", "canonical_name": "Grace Hopper", "kind": "person", "aliases": [], "mention_count": 3},
                         {"id": "e-acme", "canonical_name": "Acme Corp", "kind": "company", "aliases": [], "mention_count": 2},
                         {"id": "e-deal", "canonical_name": "Renewal", "kind": "deal", "aliases": [], "mention_count": 1}],
      "brain_entity_mentions": [
        {"id": "bm1", "entity_id": "e-grace", "source_type": "meeting", "source_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa"},
        {"id": "bm2", "entity_id": "e-acme", "source_type": "meeting", "source_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa"},
        {"id": "bm3", "entity_id": "e-deal", "source_type": "meeting", "source_id": "5e0c1a52-1b8c-4a57-9a39-7b0d3a2d00aa"}]
    }
  })")).dump();
  auto backend = BackendStandIn::start(seed);
  ASSERT_TRUE(backend) << backend.error();

  auto session = WebDriverSession::start({VELMOR_BINARY, {}});
  ASSERT_TRUE(session) << session.error();
  auto& app = session.value();
  ASSERT_TRUE(backend.value()->point_page_at(*app));
  ASSERT_TRUE(BackendStandIn::sign_in(*app, "ada@example.com", "correct horse battery"))
      << app->run("return location.href + ' ' + document.body.innerText;").value();

  // `pushState` changes the address without firing `popstate`, so the event is dispatched by hand
  // to make the interface route to the meeting without a reload.
  ASSERT_TRUE(app->run(std::string("history.pushState({}, '', '/meeting/") + kMeetingId +
                       "'); dispatchEvent(new PopStateEvent('popstate')); return true;")
                  .ok());
  // On failure the message carries the address and the page's text, which tells a wrong route from
  // missing data.
  ASSERT_TRUE(app->wait_until(page_shows("A tiered plan it is.")))
      << app->run("return location.href + ' ' + document.body.innerText;").value();
  // The seeded meeting has `deepgram_channels` 1.
  EXPECT_TRUE(app->wait_until(page_shows("Recorded one-sided — speakers aren't separated")));
  // The one seeded item has a null state and counts as pending.
  EXPECT_TRUE(app->wait_until(page_shows("0 accepted · 1 pending")));

  // The people and companies the meeting mentions (not the deal), each a link to its page.
  EXPECT_TRUE(app->wait_until(page_shows("People & companies")));
  EXPECT_TRUE(app->wait_until(page_shows("Grace Hopper")));
  EXPECT_TRUE(app->wait_until(page_shows("Acme Corp")));
  // Read once, without waiting: text that is absent proves something only after the panel is
  // filled, which the waits for the other two names ensure.
  EXPECT_FALSE(app->run(page_shows("Renewal")).value());

  // A due date from the tasks area's picker, which the calendar switch then offers to block.
  ASSERT_TRUE(app->run(click_button("Due date + destinations")).value());
  // The picker's buttons appear only after the click before, so these clicks are retried until
  // their button exists.
  ASSERT_TRUE(app->wait_until(click_button("Pick a date")));
  ASSERT_TRUE(app->wait_until(click_button("Tomorrow")));
  // Only the start of the label is compared, because "Tomorrow" depends on the day the test runs.
  EXPECT_TRUE(app->wait_until(page_shows("Block on "))) << app->run("return document.body.innerText;").value();
  keep_screenshot(*app, "review-due-date.png");

  // The visibility switch writes the meeting's visibility.
  ASSERT_TRUE(app->wait_until(click_button("Workspace")));
  EXPECT_TRUE(app->wait_until(page_shows("Shared with your workspace")));
  // Reads the stored row, as the page's text alone does not prove that the change was written. A
  // failed read or a missing field gives false, so polling simply continues.
  auto shared = [&] {
    auto meetings = backend.value()->rows("meetings");
    return meetings && meetings.value()[0].value("visibility", Json()) == "workspace";
  };
  // Polls up to 50 times, 100 ms apart, about 5 seconds of waiting, and ends early once the row
  // has changed. The check after it reads the row once more and decides the result.
  for (int i = 0; i < 50 && !shared(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(shared());

  // The ask box's link to ask across more meetings opens the drawer.
  ASSERT_TRUE(app->wait_until(click_button("Ask across account or all meetings →")));
  EXPECT_TRUE(app->wait_until("return document.querySelector('[role=dialog]')?.innerText.includes('Ask about this meeting') ?? false;"));
  keep_screenshot(*app, "review-ask-drawer.png");
  ASSERT_TRUE(app->run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;").ok());
  // The drawer has to be gone before the page behind it is captured and used again.
  ASSERT_TRUE(app->wait_until("return !document.querySelector('[role=dialog]');"));
  // Scrolls back to the top so that the screenshot starts at the head of the page.
  ASSERT_TRUE(app->run("document.querySelector('main').scrollTo(0, 0); return true;").ok());
  keep_screenshot(*app, "review-page.png");

  // Matches the text exactly, unlike the "accepted" in the counts. With no such button `click()`
  // is called on undefined and the script throws.
  ASSERT_TRUE(app->run("[...document.querySelectorAll('button')].find(b => b.textContent === 'Accept').click(); return true;").ok());
  // The same single item moves from pending to accepted.
  ASSERT_TRUE(app->wait_until(page_shows("1 accepted · 0 pending")));
  // Same pattern as `shared`: the page may show the new counts before the backend holds the new
  // state.
  auto saved = [&] {
    auto items = backend.value()->rows("action_items");
    return items && items.value()[0].value("state", Json()) == "accepted";
  };
  for (int i = 0; i < 50 && !saved(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Stops here if the item was never saved, since the checks below read what accepting it stored.
  ASSERT_TRUE(saved());
  auto tasks = backend.value()->rows("tasks");
  ASSERT_TRUE(tasks) << tasks.error();
  // The seed has no tasks, so exactly one row means that accepting made one task and no duplicate.
  // It also guards the `[0]` below.
  ASSERT_EQ(tasks.value().size(), 1u);
  EXPECT_EQ(tasks.value()[0]["title"], "Send the pricing deck");
  // The item must point at the very task that was made, not merely at one with the same title.
  EXPECT_EQ(backend.value()->rows("action_items").value()[0]["task_id"], tasks.value()[0]["id"]);

  // The meetings list: "Share with people" of a row opens the share dialog.
  ASSERT_TRUE(app->run("history.pushState({}, '', '/meetings'); dispatchEvent(new PopStateEvent('popstate')); return true;").ok());
  // The first matching button is taken, which is enough because the seed has a single meeting.
  ASSERT_TRUE(app->wait_until(click_button("Meeting actions"))) << app->run("return document.body.innerText;").value();
  ASSERT_TRUE(app->wait_until(click_button("Share with people")));
  EXPECT_TRUE(app->wait_until(page_shows("Share this meeting")));
  keep_screenshot(*app, "meetings-share-dialog.png");
}

}  // namespace
}  // namespace velmor
