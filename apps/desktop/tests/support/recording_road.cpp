/*
 * Builds the end-to-end environment in dependency order, from private directories and display
 * through sound, speech service and backend to the application, then drives the application's page
 * with scripts. The constructor stops at the first failure and keeps the reason in error_, so a
 * test checks ready() before using anything else. After that a test signs in, starts a recording
 * and reads back what the page shows or the backend holds. The steps share app_, which relaunch()
 * replaces, and one environment variable, which the destructor puts back.
 */
#include "support/recording_road.hpp"

#include <fmt/format.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>

#include "support/private_desktop.hpp"

namespace velmor::testing {
namespace {

// Small helpers the test scripts use in the page: find by text, click a button.
constexpr const char* kPageHelpers = R"JS(
const byText = (selector, text) => [...document.querySelectorAll(selector)].find(e => e.textContent.trim() === text);
const buttonStarting = text => [...document.querySelectorAll('button')].find(b => b.textContent.trim().startsWith(text));
const click = text => { const b = byText('button', text); if (!b) throw new Error('no button ' + text); b.click(); return true; };
const live = () => document.querySelector('[data-testid=live-meeting]');
const phase = () => live()?.dataset.phase ?? null;
const toasts = () => window.__velmorToasts ?? [];
)JS";

// The signed-in home page, with its record button.
constexpr const char* kHomePageShown =
    "return location.pathname === '/' && !!document.querySelector('[data-tour=topbar-record]');";

// Records every toast title and every transcript-status value the page shows, so a test
// can ask afterwards what passed by.
constexpr const char* kPageWatch = R"JS(
if (!window.__velmorWatch) {
  window.__velmorWatch = true;
  window.__velmorToasts = [];
  window.__velmorStatuses = [];
  window.__velmorPartials = [];
  new MutationObserver(() => {
    for (const t of document.querySelectorAll('[data-variant]')) {
      const title = t.querySelector('p')?.textContent?.trim();
      if (title && !window.__velmorToasts.includes(title)) window.__velmorToasts.push(title);
    }
    const badge = document.querySelector('[data-testid=transcript-status]')?.dataset.status;
    if (badge && window.__velmorStatuses.at(-1) !== badge) window.__velmorStatuses.push(badge);
    const partial = document.querySelector('[data-testid=live-partial]')?.textContent;
    if (partial && window.__velmorPartials.at(-1) !== partial) window.__velmorPartials.push(partial);
  }).observe(document.body, {subtree: true, childList: true, attributes: true, characterData: true});
}
)JS";

// The one user_id serves as both the account's id and the profile's id, so the profile belongs to
// the user who signs in. Meetings, transcripts and action items start empty, so rows found there
// later were added during the run.
Json seed() {
  const std::string user_id = "7d1c7a52-1b8c-4a57-9a39-7b0d3a2d0001";
  return Json{
      {"users", Json::array({{{"id", user_id}, {"email", RecordingRoad::kEmail}, {"password", RecordingRoad::kPassword}}})},
      {"tables",
       {{"profiles",
         Json::array({{{"id", user_id},
                       {"email", RecordingRoad::kEmail},
                       {"full_name", "Ada Lovelace"},
                       {"privacy_mode", false},
                       {"onboarding_completed_at", "2026-01-05T09:00:00Z"}}})},
        {"meetings", Json::array()},
        {"transcripts", Json::array()},
        {"action_items", Json::array()}}},
      {"ownerColumns", {{"profiles", "id"}, {"meetings", "owner_id"}}},
      {"defaults", {{"meetings", {{"created_at", "$now"}}}, {"transcripts", {{"created_at", "$now"}}}}},
      {"functions", {{"deepgram-token", {{"json", {{"key", "test-key"}}}}}, {"meeting-finalize", {{"json", Json::object()}}}}},
      {"rpc", {{"reap_stale_recordings", {{"json", nullptr}}}, {"log_audit", {{"json", nullptr}}}}},
  };
}

}  // namespace

// The duration is 0.8 seconds whatever the transcript, so a start of 1.5 covers 1.5 to 2.3 seconds
// of audio. The channel_index pair means channel 0 of 2, the same total that stt_metadata reports.
std::string stt_result(const std::string& transcript, double start_seconds, bool is_final) {
  Json message{{"type", "Results"},
               {"is_final", is_final},
               {"start", start_seconds},
               {"duration", 0.8},
               {"channel_index", Json::array({0, 2})},
               {"channel", {{"alternatives", Json::array({{{"transcript", transcript}, {"confidence", 0.97}}})}}}};
  return message.dump();
}

std::string stt_metadata(const std::string& request_id, double duration_seconds) {
  return Json{{"type", "Metadata"}, {"request_id", request_id}, {"duration", duration_seconds}, {"channels", 2}}.dump();
}

// Failures are not thrown. An early return leaves the members after it null, and accessors such as
// app() dereference them, which is why ready() comes first. The destructor still runs after an
// early return, and resetting an empty pointer does nothing.
RecordingRoad::RecordingRoad(const std::string& binary, std::vector<SttScript> scripts, const std::string& speech) {
  isolate_user_directories(dir_.path());
  if (!use_private_display()) {
    error_ = "no private display";
    return;
  }
  pulse_ = std::make_unique<PulseHarness>();
  if (!pulse_->ready()) {
    error_ = "pulse: " + pulse_->error();
    return;
  }
  speech_ = pulse_->make_speech(speech);

  service_ = std::make_unique<FakeSttServer>(std::move(scripts));
  service_->trust_in_this_process();
  // The application inherits this process's environment through the driver.
  const char* previous = std::getenv("VELMOR_STT_HOST");
  // Copied before setenv runs, since that call may invalidate the pointer from getenv. An unset
  // variable is kept as nullopt and an empty one as an empty string, so the destructor can tell
  // unsetting from setting back.
  saved_env_.emplace_back("VELMOR_STT_HOST", previous ? std::optional<std::string>(previous) : std::nullopt);
  setenv("VELMOR_STT_HOST", fmt::format("{}:{}", service_->host(), service_->port()).c_str(), 1);

  auto seed_file = dir_.path() / "seed.json";
  std::ofstream(seed_file) << testing::with_account_gates_passed(seed()).dump();
  auto backend = BackendStandIn::start(seed_file);
  if (!backend) {
    error_ = "stand-in: " + backend.error();
    return;
  }
  backend_ = std::move(backend.value());

  binary_ = binary;
  auto session = WebDriverSession::start({binary, {}});
  if (!session) {
    error_ = "webdriver: " + session.error();
    return;
  }
  app_ = std::move(session.value());
  if (!app_->wait_until("return document.readyState === 'complete' && location.pathname === '/sign-in';")) {
    error_ = "the page did not load";
    return;
  }
  // The old document is marked, so that the wait below sees the reloaded one.
  if (auto pointed = app_->run("window.__beforeReload = true; " + backend_->use_in_page_script()); !pointed) {
    error_ = "pointing the page at the stand-in: " + pointed.error();
    return;
  }
  // A complete document is not enough here: the form is checked too, because the page's scripts
  // may draw it only after loading.
  if (!app_->wait_until("return !window.__beforeReload && document.readyState === 'complete'"
                        " && location.pathname === '/sign-in' && !!document.querySelector('form');")) {
    error_ = "the sign-in page did not show";
  }
}

RecordingRoad::~RecordingRoad() {
  app_.reset();  // the application goes before the services it talks to
  backend_.reset();
  service_.reset();
  // The player plays into the daemon that pulse_ owns, so it is stopped before the daemon goes.
  player_.stop();
  pulse_.reset();
  for (const auto& [name, value] : saved_env_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

// Helpers and watch are sent with every script, so `body` can use them even after a reload has
// cleared the window. The watch installs itself once per document and sees only changes made after
// that; a new document starts with empty lists. `body` needs its own `return` to give a value.
Result<Json> RecordingRoad::page(const std::string& body) {
  return app_->run(std::string(kPageHelpers) + kPageWatch + body);
}

bool RecordingRoad::page_until(const std::string& body, std::chrono::milliseconds timeout) {
  return app_->wait_until(std::string(kPageHelpers) + kPageWatch + body, timeout);
}

// False covers both a failed sign-in and a home page that did not show; error_ is not set in
// either case.
bool RecordingRoad::sign_in() {
  if (!BackendStandIn::sign_in(*app_, kEmail, kPassword)) return false;
  return page_until(kHomePageShown);
}

bool RecordingRoad::relaunch() {
  // The pid has to be read while the session exists, because the reset below drops it. Only a
  // positive pid is waited for, up to 10 seconds, and then killed: kill() takes zero and negative
  // values as process groups.
  const pid_t old = app_->application_pid();
  app_.reset();
  // A second launch while the first still runs would only hand over to it.
  if (old > 0 && !wait_for_exit(old, std::chrono::seconds(10))) kill(old, SIGKILL);
  auto session = WebDriverSession::start({binary_, {}});
  if (!session) {
    error_ = "webdriver: " + session.error();
    return false;
  }
  // Until this line app_ is empty, so after a failed start page(), state() and app() have nothing
  // to work on. The new process still inherits the speech host set by the constructor.
  app_ = std::move(session.value());
  if (!page_until(kHomePageShown)) {
    error_ = "the relaunched application did not show the home page: " + state();
    return false;
  }
  return true;
}

// Each step waits for the page state that the next one needs, and the first failure ends the
// attempt with no id. The recording phase is awaited together with the path, since the path alone
// does not show that recording has begun.
std::optional<std::string> RecordingRoad::start_recording() {
  player_ = pulse_->play(speech_);
  if (!page("document.querySelector('[data-tour=topbar-record]').click(); return true;")) return std::nullopt;
  if (!page_until("return !!byText('button', 'Skip — start without documents');")) return std::nullopt;
  if (!page("return click('Skip — start without documents');")) return std::nullopt;
  if (!page_until("return location.pathname.startsWith('/meeting/') && phase() === 'recording';")) return std::nullopt;
  auto path = page("return location.pathname;");
  if (!path) return std::nullopt;
  // Drops the nine characters of the prefix, so "/meeting/abc" gives "abc". The wait above has
  // already made sure that the path starts with it.
  return path.value().get<std::string>().substr(std::string("/meeting/").size());
}

// Runs without the helpers and cuts the text to 600 characters. A failed script becomes part of
// the returned text, so this can be used inside another failure's message.
std::string RecordingRoad::state() {
  auto shown = app_->run("return location.pathname + ' | ' + document.body.innerText.slice(0, 600);");
  return shown ? shown.value().get<std::string>() : "(no page: " + shown.error() + ")";
}

// A failed read gives an empty array, the same answer as a table without rows.
Json RecordingRoad::rows(const std::string& table) {
  auto answer = backend_->rows(table);
  return answer ? answer.value() : Json::array();
}

// Does nothing when the variable is unset or empty. A failed save is ignored, so a missing picture
// does not fail the test, but create_directories throws if the folder cannot be made.
void RecordingRoad::screenshot(const std::string& name) const {
  const char* folder = std::getenv("VELMOR_E2E_SCREENSHOTS");
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  (void)app_->save_screenshot((std::filesystem::path(folder) / (name + ".png")).string());
}

}  // namespace velmor::testing
