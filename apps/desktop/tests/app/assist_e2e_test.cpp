// The Ask drawer in the real application: a question streams its answer through WebKitGTK's
// fetch from a backend stand-in that cuts the stream inside a frame's blank line and inside
// an event's JSON; its proposed action is reviewed with what it sends, run and undone.
#include <gtest/gtest.h>


#include "support/standin.hpp"
#include "support/webdriver.hpp"

namespace velmor {
namespace {


// Sets a field's value as typing would (React sees the input event).
std::string type_into(const std::string& selector, const std::string& value) {
  return "{ const input = document.querySelector(" + Json(selector).dump() +
         "); Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, " +
         Json(value).dump() + "); input.dispatchEvent(new Event('input', {bubbles: true})); }";
}

std::string click_button(const std::string& text) {
  return "{ [...document.querySelectorAll('button')].find(b => b.textContent.trim() === " + Json(text).dump() +
         ").click(); }";
}

// The answer's events, as the agent function streams them.
std::string delta(const std::string& text) {
  return "data: " + Json({{"type", "content_block_delta"}, {"delta", {{"type", "text_delta"}, {"text", text}}}}).dump() + "\n\n";
}

Json seed() {
  const std::string ada = "7d1c7a52-1b8c-4a57-9a39-7b0d3a2d0001";
  const Json intent = {{"kind", "send_message"}, {"channel", "#deals"}, {"text", "Acme signed — 40 seats"}};
  const std::string events = delta("Acme signed for 40 seats — ") + delta("naïve plan: tell the team.") +
                             "data: " +
                             Json({{"type", "velmor_actions"}, {"summary", "One post"}, {"intents", {intent}}}).dump() +
                             "\n\n";
  // Cut inside the first blank line and inside the second event's JSON (the stand-in writes
  // text, so a cut inside a UTF-8 sequence is left to the reader's unit tests).
  const auto blank = events.find("\n\n") + 1;
  const auto accent = events.find("naïve");
  const Json sources = Json::array({{{"id", "6f1c1f52-3f0a-4c55-9d7e-0e2a8f6b1a10"}, {"title", "Acme kickoff"}}});
  return {
      {"tables", {{"profiles", {{{"id", ada}, {"email", "ada@example.com"}, {"full_name", "Ada Lovelace"},
                                 {"onboarding_completed_at", "2026-01-05T09:00:00Z"}}}}}},
      {"ownerColumns", {{"profiles", "id"}}},
      {"users", {{{"id", ada}, {"email", "ada@example.com"}, {"password", "correct horse battery"}}}},
      {"functions",
       {{"velmor-agent",
         {{"chunks", {events.substr(0, blank), events.substr(blank, accent - blank), events.substr(accent)}},
          {"chunkDelayMs", 300},
          // percent-encoded JSON, as the agent sends it
          {"headers", {{"x-velmor-sources", "%5B%7B%22id%22%3A%226f1c1f52-3f0a-4c55-9d7e-0e2a8f6b1a10%22%2C%22title%22%3A%22Acme%20kickoff%22%7D%5D"}}}}},
        {"dispatch-actions",
         {{"json", {{"results", {{{"intent_kind", "send_message"}, {"status", "applied"},
                                   {"external_url", "https://slack.example/archives/1"}, {"ledger_id", "w-1"}}}},
                    {"undo_window_ms", 300000}}}}},
        {"undo-integration-write", {{"json", {{"undone", true}}}}}}},
  };
}

TEST(AssistE2e, AskedQuestionStreamsItsAnswerAndItsActionRunsAndIsUndone) {
  auto started = testing::AppOnStandIn::start(testing::with_account_gates_passed(seed()));
  ASSERT_TRUE(started) << started.error();
  auto& app = started.value()->session;
  auto& backend = *started.value()->backend;
  ASSERT_TRUE(app->run(type_into("input[type=email]", "ada@example.com") +
                       type_into("input[type=password]", "correct horse battery") +
                       " document.querySelector('form button[type=submit]').click(); return true;")
                  .ok());
  ASSERT_TRUE(app->wait_until("return location.pathname === '/' && !!document.querySelector('[data-tour=topbar-ask]');"))
      << app->run("return location.href + ' ' + document.body.innerText;").value();

  ASSERT_TRUE(app->run("document.querySelector('[data-tour=topbar-ask]').click(); return true;").ok());
  const std::string field = "input[placeholder='Ask anything, or tell Velmor to do something…']";
  ASSERT_TRUE(app->wait_until("return !!document.querySelector(" + Json(field).dump() + ");"));
  // Every text the answer shows on its way (with the caret while it streams), to see it
  // arrive in pieces.
  ASSERT_TRUE(app->run("window.seen = []; new MutationObserver(() => { const a = document.querySelector("
                       "'[data-testid=ask-answer] p'); if (a && a.textContent !== window.seen.at(-1))"
                       " window.seen.push(a.textContent); }).observe(document.body, {subtree: true, childList: true,"
                       " characterData: true}); return true;")
                  .ok());
  ASSERT_TRUE(app->run(type_into(field, "What happened with Acme?") +
                       " document.querySelector(" + Json(field).dump() + ").form.requestSubmit(); return true;")
                  .ok());

  ASSERT_TRUE(app->wait_until("return !!document.querySelector('[data-testid=intent-card]');"))
      << app->run("return document.body.innerText;").value();
  EXPECT_EQ(app->run("return document.querySelector('[data-testid=ask-answer] p').textContent;").value(),
            "Acme signed for 40 seats — naïve plan: tell the team.");
  auto seen = app->run("return window.seen;").value();
  EXPECT_TRUE(std::find(seen.begin(), seen.end(), Json("Acme signed for 40 seats — ▍")) != seen.end()) << seen.dump();
  EXPECT_EQ(app->run("return [...document.querySelectorAll('[data-testid=ask-answer] button')].map(b => b.textContent);")
                .value()
                .at(0),
            "Acme kickoff");
  EXPECT_NE(app->run("return document.querySelector('[data-testid=intent-card]').innerText;").value().get<std::string>().find(
                "Acme signed — 40 seats"),
            std::string::npos);

  ASSERT_TRUE(app->run(click_button("Run 1 action") + " return true;").ok());
  ASSERT_TRUE(app->wait_until("return [...document.querySelectorAll('button')].some(b => b.textContent.trim() === 'Undo');"));
  ASSERT_TRUE(app->run(click_button("Undo") + " return true;").ok());
  ASSERT_TRUE(app->wait_until("return document.querySelector('[data-testid=action-result]').innerText.includes('undone');"));

  auto calls = backend.control("GET", "/calls");
  ASSERT_TRUE(calls) << calls.error();
  // Start-up work of other areas (calendar sync, embeddings, crash reports) calls functions of
  // its own; the Ask flow's calls are these, in this order.
  const std::set<std::string> asked{"velmor-agent", "dispatch-actions", "undo-integration-write"};
  std::vector<std::string> names;
  Json undo_body;
  for (const auto& call : calls.value()["functions"]) {
    if (!asked.contains(call["name"].get<std::string>())) continue;
    names.push_back(call["name"]);
    if (call["name"] == "undo-integration-write") undo_body = call["body"];
  }
  EXPECT_EQ(names, (std::vector<std::string>{"velmor-agent", "dispatch-actions", "undo-integration-write"}));
  EXPECT_EQ(undo_body, Json::parse(R"({"write_id": "w-1"})"));
}

}  // namespace
}  // namespace velmor
