/*
 * Runs a Node backend as a child process, learns its address and keys from the JSON line it
 * prints, and talks to it over HTTP while a WebDriver session drives the application. The child's
 * standard input is held open as long as the object lives, and its standard output carries the
 * start line. The values parsed from that line feed both the control requests and the page script.
 * A page has to go through `point_page_at` before `sign_in`; `AppOnStandIn::start` does everything
 * up to that point.
 */
#include "support/standin.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/private_desktop.hpp"

extern char** environ;

namespace velmor::testing {
namespace {

using namespace std::chrono_literals;

// One line from `fd`, waiting at most `timeout` (tsx compiles the program first).
std::optional<std::string> read_line(int fd, std::chrono::milliseconds timeout) {
  // Reads byte by byte so that nothing after the newline is taken from the pipe. A time-out, a
  // closed pipe and an unfinished last line all give nullopt.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped because a negative time would make poll wait without limit.
    if (poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) break;
    char c;
    if (read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

// The documents the interface asks every user to accept, at their current versions.
constexpr const char* kLegalDocumentTypes[] = {"terms_of_service", "privacy_policy", "acceptable_use_policy",
                                               "recording_consent_notice", "beta_acknowledgement"};
constexpr const char* kLegalDocumentVersion = "v1.0";

}  // namespace

// Works on its own copy. Missing "auth" and "tables" objects are created by operator[], and rows
// already there are kept: two users add 2 x 5 = 10 acceptances.
Json with_account_gates_passed(Json seed) {
  seed["auth"]["skipSecondStep"] = true;
  // The two-step gate reads these; an account without a phone factor has empty ones.
  for (const char* table : {"mfa_phone_factors", "mfa_verified_sessions"}) {
    if (!seed["tables"][table].is_array()) seed["tables"][table] = Json::array();
  }
  auto& acceptances = seed["tables"]["legal_acceptances"];
  if (!acceptances.is_array()) acceptances = Json::array();
  for (const auto& user : seed.value("users", Json::array())) {
    for (const char* type : kLegalDocumentTypes) {
      acceptances.push_back({{"user_id", user.at("id")}, {"document_type", type}, {"document_version", kLegalDocumentVersion},
                             {"context", "onboarding"}, {"accepted_at", "2026-01-05T09:00:00Z"}});
    }
  }
  return seed;
}

std::filesystem::path BackendStandIn::program_dir() {
  // A variable set to nothing counts as unset. The given folder is returned unchecked; `start`
  // fails on a wrong one when it looks for tsx.
  if (const char* given = std::getenv("VELMOR_LOCAL_BACKEND_DIR"); given && *given) return given;
  // The program sits beside the desktop application in the checkout.
  auto dir = std::filesystem::path(VELMOR_SOURCE_DIR).parent_path() / "local-backend";
  return std::filesystem::exists(dir / "src" / "main.ts") ? dir : std::filesystem::path();
}

Result<std::unique_ptr<BackendStandIn>> BackendStandIn::start(const std::filesystem::path& seed_file) {
  auto dir = program_dir();
  if (dir.empty()) return Err{"local backend program not found (set VELMOR_LOCAL_BACKEND_DIR)"};
  auto tsx = dir / "node_modules" / "tsx" / "dist" / "cli.mjs";
  if (!std::filesystem::exists(tsx)) return Err{"tsx missing in " + dir.string() + " (run scripts/install-deps.sh)"};

  std::vector<std::string> command{"node", tsx.string(), (dir / "src" / "main.ts").string(), "test"};
  if (!seed_file.empty()) command.insert(command.end(), {"--seed", seed_file.string()});
  // These pointers lead into the strings of `command`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);

  // O_CLOEXEC keeps the pipes out of processes started later, such as the application. One holding
  // a copy of in[1] would keep the backend's standard input open after this process ended. The
  // dup2 copies on 0 and 1 do not carry the flag.
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return Err{"pipe failed"};
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return Err{"pipe failed"};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Made before the spawn so that each return below leaves the process and the pipe ends to the
  // destructor.
  std::unique_ptr<BackendStandIn> standin(new BackendStandIn());
  int spawned = posix_spawnp(&standin->pid_, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here: with out[1] still open, `read_line` would see no end of
  // file if node died, and would wait the full 60 seconds.
  close(in[0]);
  close(out[1]);
  standin->stdin_fd_ = in[1];
  standin->stdout_fd_ = out[0];
  if (spawned != 0) {
    // The pid is unspecified after a failed spawn; -1 keeps the destructor from signalling some
    // other process.
    standin->pid_ = -1;
    return Err{"could not start node: " + std::string(strerror(spawned))};
  }

  auto line = read_line(standin->stdout_fd_, 60s);
  if (!line) return Err{"the stand-in printed no address"};
  auto started = Json::parse(*line, nullptr, false);
  if (!started.is_object() || !started.contains("url")) return Err{"unexpected start line: " + *line};
  standin->url_ = started["url"].get<std::string>();
  standin->anon_key_ = started["anonKey"].get<std::string>();
  standin->control_token_ = started["controlToken"].get<std::string>();
  standin->port_ = static_cast<std::uint16_t>(std::stoi(standin->url_.substr(standin->url_.rfind(':') + 1)));
  return standin;
}

// Closes standard input, asks with SIGTERM, then polls up to 100 times 50 ms, about five seconds,
// before SIGKILL. Both ways out reap the child, so no zombie stays behind.
BackendStandIn::~BackendStandIn() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    for (int waited = 0; waited < 100; ++waited) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Closed last, since output written during shutdown would otherwise hit a broken pipe.
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

Result<Json> BackendStandIn::control(const std::string& method, const std::string& path, const Json& body) {
  std::vector<std::pair<std::string, std::string>> fields{{"x-standin-token", control_token_}};
  std::string text;
  if (!body.is_null()) {
    fields.emplace_back("Content-Type", "application/json");
    text = body.dump();
  }
  auto reply = http_exchange(port_, http_request(method, "/__standin" + path, fields, text));
  if (!reply) return Err{"no answer from the stand-in"};
  if (reply->status != 200) return Err{"stand-in " + method + " " + path + ": " + std::to_string(reply->status) + " " + reply->body};
  auto parsed = Json::parse(reply->body, nullptr, false);
  if (parsed.is_discarded()) return Err{"stand-in answered no JSON: " + reply->body};
  return parsed;
}

Result<Json> BackendStandIn::rows(const std::string& table) { return control("GET", "/tables/" + table); }

Result<Json> BackendStandIn::mails() { return control("GET", "/mails"); }

// Clearing the storage first drops any saved sign-in. The backend is dumped twice: once to JSON
// text, and once more to turn that text into a quoted, escaped JavaScript string.
std::string BackendStandIn::use_in_page_script() const {
  Json backend = {{"url", url_}, {"anonKey", anon_key_}};
  // The old document is marked so that a wait can tell the reloaded page from it
  // (see kReloadedPage).
  return "window.__velmorBeforeStandIn = true; localStorage.clear(); localStorage.setItem('velmor.test_backend', " +
         Json(backend.dump()).dump() + "); location.reload(); return true;";
}

// The first wait lets the original page finish loading before its storage is changed; the last one
// accepts only a page without the mark, so it cannot be met by the old form.
bool BackendStandIn::point_page_at(WebDriverSession& app) const {
  return app.wait_until("return document.readyState === 'complete' && location.pathname === '/sign-in';") &&
         app.run(use_in_page_script()).ok() &&
         app.wait_until(std::string("return ") + kReloadedPage +
                        " && location.pathname === '/sign-in' && !!document.querySelector('form');");
}

// Expects the sign-in form to be showing already. An account held on any path other than "/" makes
// this false once the wait runs out, which is what `with_account_gates_passed` helps to avoid.
bool BackendStandIn::sign_in(WebDriverSession& app, const std::string& email, const std::string& password) {
  // The driver's own keystrokes and click, as a user's: a script's synthetic input events
  // right after the page loaded could be lost to the page's first renders.
  return app.type_into("form input[type=email]", email).ok() && app.type_into("form input[type=password]", password).ok() &&
         app.click("form button[type=submit]").ok() && app.wait_until("return location.pathname === '/';");
}

Result<std::unique_ptr<AppOnStandIn>> AppOnStandIn::start(const Json& seed) {
  auto started = std::make_unique<AppOnStandIn>();
  // Directories and display come before the processes, which take their environment from this one.
  isolate_user_directories(started->dir.path());
  if (!use_private_display()) return Err{"no private display"};
  const auto seed_file = started->dir.path() / "seed.json";
  // The temporary stream closes at the end of this statement, so the seed is written out before
  // the backend reads it.
  std::ofstream(seed_file) << seed.dump();
  auto backend = BackendStandIn::start(seed_file);
  if (!backend) return Err{"the stand-in did not start: " + backend.error()};
  started->backend = std::move(backend.value());
  auto session = WebDriverSession::start({VELMOR_BINARY, {}});
  if (!session) return Err{"the application did not start: " + session.error()};
  started->session = std::move(session.value());
  if (!started->backend->point_page_at(*started->session)) return Err{"the page could not be pointed at the stand-in"};
  return started;
}

}  // namespace velmor::testing
