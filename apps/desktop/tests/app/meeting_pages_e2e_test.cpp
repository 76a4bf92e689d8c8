// The full-screen meeting pages in the real application: a review page without a summary
// keeps what is typed in its ask box when the meeting is renamed, and the palette's "Ask
// Velmor" on a live page shows its answer there, in the Ask drawer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/standin.hpp"
#include "support/webdriver.hpp"

namespace velmor {
namespace {

constexpr const char* kAda = "8b2d1c52-1b8c-4a57-9a39-7b0d3a2d0001";
constexpr const char* kFinished = "8b2d1c52-1b8c-4a57-9a39-7b0d3a2d00f1";
constexpr const char* kPaused = "8b2d1c52-1b8c-4a57-9a39-7b0d3a2d00f2";

// Sets a field's value as typing would (React sees the input event).
std::string type_into(const std::string& selector, const std::string& value) {
  // React tracks the value through a property on the element itself, so a plain assignment would
  // make it take the input event for no change. The prototype's setter goes around that. The
  // braces keep both constants local, so the snippet can be joined with others in one script; it
  // returns nothing, and callers add "return true;". A missing field throws, so wait for it first.
  return "{ const input = document.querySelector(" + Json(selector).dump() + "); const proto = input instanceof HTMLTextAreaElement"
         " ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype; Object.getOwnPropertyDescriptor(proto, 'value').set.call(input, " +
         Json(value).dump() + "); input.dispatchEvent(new Event('input', {bubbles: true})); }";
}

std::string key_on(const std::string& selector, const std::string& key, bool ctrl = false) {
  // The event bubbles, so handlers placed above the element get it too; React listens at its root.
  // Like type_into, this is a statement without a return, and it throws when nothing matches the
  // selector.
  return "document.querySelector(" + Json(selector).dump() + ").dispatchEvent(new KeyboardEvent('keydown', {key: " +
         Json(key).dump() + ", ctrlKey: " + (ctrl ? "true" : "false") + ", bubbles: true}));";
}

std::string page_shows(const std::string& text) {
  return "return document.body.innerText.includes(" + Json(text).dump() + ");";
}

std::string go_to(const std::string& path) {
  // pushState alone fires no popstate, so the event is sent by hand to tell the router. The page
  // is not reloaded, and the signed-in session carries on.
  return "history.pushState({}, '', " + Json(path).dump() + "); dispatchEvent(new PopStateEvent('popstate')); return true;";
}

std::string delta(const std::string& text) {
  // One server-sent event: a "data:" line holding a text delta, ended by the blank line that tells
  // the reader the event is complete.
  return "data: " + Json({{"type", "content_block_delta"}, {"delta", {{"type", "text_delta"}, {"text", text}}}}).dump() + "\n\n";
}

Json seed() {
  // What both meetings share. The copies below add their own id, title and status, and this base
  // stays as it is.
  const Json meeting = {{"owner_id", kAda}, {"kind", "meeting"}, {"created_at", "2026-12-14T09:00:00Z"},
                        {"duration_seconds", 1800}, {"participants", Json::array()}, {"metadata", Json::object()}};
  Json finished = meeting;
  finished.update({{"id", kFinished}, {"title", "Pricing sync"}, {"status", "completed"}});
  Json paused = meeting;
  paused.update({{"id", kPaused}, {"title", "Board prep"}, {"status", "paused"}});
  // The agent's two chunks, sent with a 100 ms delay, join to "Board prep: three slides left.",
  // the exact answer the test waits for. Change the two together.
  return {
      {"anyTable", true},
      {"ownerColumns", {{"profiles", "id"}, {"meetings", "owner_id"}}},
      {"users", {{{"id", kAda}, {"email", "ada@example.com"}, {"password", "correct horse battery"}}}},
      {"tables",
       {{"profiles", {{{"id", kAda}, {"email", "ada@example.com"}, {"full_name", "Ada Lovelace"},
                       {"onboarding_completed_at", "2026-01-05T09:00:00Z"}}}},
        {"meetings", {finished, paused}},
        // A transcript (so the ask box shows) and no summary: its generation fails.
        {"transcripts", {{{"id", "t1"}, {"meeting_id", kFinished}, {"chunk_index", 0}, {"start_ms", 0}, {"end_ms", 4000},
                          {"text", "Let us go with the tiered plan."}, {"source", "mic"}, {"speaker_label", "You"}}}}}},
      {"functions",
       {{"summarize-meeting", {{"status", 503}, {"json", {{"error", {{"message", "model busy"}}}}}}},
        {"velmor-agent", {{"chunks", {delta("Board prep: "), delta("three slides left.")}}, {"chunkDelayMs", 100}}}}},
  };
}

// Both halves run in one session after a single sign-in, moving between pages with go_to. The
// order matters little to the data: the first half changes only the finished meeting, the second
// opens the paused one.
TEST(MeetingPagesE2e, ReviewPageKeepsTheTypedQuestionOnRenameAndThePaletteAsksOnTheLivePage) {
  auto started = testing::AppOnStandIn::start(testing::with_account_gates_passed(seed()));
  ASSERT_TRUE(started) << started.error();
  auto& app = started.value()->session;
  auto& backend = *started.value()->backend;
  // The top bar must be drawn before go_to is used, or there may be no router listening yet for
  // the popstate event.
  ASSERT_TRUE(testing::BackendStandIn::sign_in(*app, "ada@example.com", "correct horse battery") &&
              app->wait_until("return !!document.querySelector('[data-tour=topbar-ask]');"))
      << app->run("return location.href + ' ' + document.body.innerText;").value();

  // The review page without a summary: a question typed, then the meeting renamed.
  ASSERT_TRUE(app->run(go_to(std::string("/meeting/") + kFinished)).ok());
  const std::string ask_box = "input[placeholder='Ask anything about this meeting…']";
  ASSERT_TRUE(app->wait_until("return !!document.querySelector(" + Json(ask_box).dump() + ");"))
      << app->run("return location.href + ' ' + document.body.innerText;").value();
  // Waiting for this text makes sure the page has settled in its state without a summary before
  // anything is typed.
  ASSERT_TRUE(app->wait_until(page_shows("Summary will appear once it's generated for this meeting.")));
  ASSERT_TRUE(app->run(type_into(ask_box, "Which plan did we pick?") + " return true;").ok());
  ASSERT_TRUE(app->run("document.querySelector('[title=\"Rename meeting\"]').click(); return true;").ok());
  const std::string title_field = "input[aria-label='Meeting title']";
  // The title turns into a field only after the click has been rendered, and type_into would throw
  // without it.
  ASSERT_TRUE(app->wait_until("return !!document.querySelector(" + Json(title_field).dump() + ");"));
  // Typing and Enter go in one script, in that order, so that Enter commits the new title.
  ASSERT_TRUE(app->run(type_into(title_field, "Pricing sync, tiered") + " " + key_on(title_field, "Enter") + " return true;").ok());

  // Asks the backend rather than the page, so a title changed only on screen does not count. A
  // failed read counts as "not yet" and the polling goes on.
  auto renamed = [&] {
    auto meetings = backend.rows("meetings");
    if (!meetings) return false;
    for (const auto& row : meetings.value())
      if (row["id"] == kFinished) return row.value("title", Json()) == "Pricing sync, tiered";
    return false;
  };
  // Up to 100 waits of 100 ms, about ten seconds plus the time of the reads. The assertion after
  // it reads once more and reports a rename that never arrived.
  for (int i = 0; i < 100 && !renamed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(renamed());
  ASSERT_TRUE(app->wait_until("return document.querySelector('[title=\"Rename meeting\"]')?.textContent === 'Pricing sync, tiered';"))
      << app->run("return document.body.innerText;").value();
  // The reloads that follow the new record leave the page and the box as they were.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // A box built anew would have lost the text, and a box that is gone gives null; either one fails
  // the comparison.
  EXPECT_EQ(app->run("return document.querySelector(" + Json(ask_box).dump() + ")?.value ?? null;").value(),
            "Which plan did we pick?");

  // The live page of a paused recording: the palette's "Ask Velmor" answers there.
  ASSERT_TRUE(app->run(go_to(std::string("/meeting/") + kPaused)).ok());
  ASSERT_TRUE(app->wait_until(page_shows("Board prep"))) << app->run("return document.body.innerText;").value();
  // Ctrl+K, sent to the body as no particular field is meant, opens the palette.
  ASSERT_TRUE(app->run(key_on("body", "k", true) + " return true;").ok());
  const std::string palette = "input[placeholder='Search meetings, people, docs, tasks… or type to Ask Velmor']";
  ASSERT_TRUE(app->wait_until("return !!document.querySelector(" + Json(palette).dump() + ");"))
      << app->run("return document.body.innerText;").value();
  ASSERT_TRUE(app->run(type_into(palette, "what is left for the board") + " return true;").ok());
  // The entry quotes the typed text, so once it shows, the palette has caught up with the input
  // and Enter acts on this question.
  ASSERT_TRUE(app->wait_until(page_shows("Ask Velmor: \"what is left for the board\"")));
  ASSERT_TRUE(app->run(key_on(palette, "Enter") + " return true;").ok());
  // The comparison is exact, so a half-streamed answer does not pass: after the first chunk the
  // text is still only "Board prep: " and the wait goes on.
  ASSERT_TRUE(app->wait_until("return document.querySelector('[data-testid=ask-answer] p')?.textContent === "
                              "'Board prep: three slides left.';"))
      << app->run("return location.href + ' ' + document.body.innerText;").value();
  // The answer must not have come by moving to another page: the path is still that of the paused
  // meeting.
  EXPECT_EQ(app->run("return location.pathname;").value(), std::string("/meeting/") + kPaused);
}

}  // namespace
}  // namespace velmor
