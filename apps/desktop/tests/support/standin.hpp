#pragma once
// The backend stand-in (apps/local-backend) for the application's end-to-end tests: started
// in its own process on a free loopback port, seeded from a JSON file (the stand-in's
// `Seed`: tables, users, scripted functions ...), and read back through its control routes
// (which answer only with the control token it printed at start). It stops with this
// object, or by itself when the test process ends (its standard input closes).
//
// The real application is pointed at it without a build of its own: `use_in_page_script`
// stores the stand-in under the page's "velmor.test_backend" key, honoured only while a
// WebDriver drives the page, and reloads the page. For example:
//
//   auto backend = BackendStandIn::start(seed_path);
//   ASSERT_TRUE(backend) << backend.error();
//   backend.value()->point_page_at(*app);
//   ... drive the page ...
//   auto rows = backend.value()->rows("meetings");
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/json.hpp"
#include "shell/result.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmor::testing {

// A page condition (JavaScript) true once the page reloaded by `use_in_page_script` is loaded.
inline constexpr const char* kReloadedPage = "!window.__velmorBeforeStandIn && document.readyState === 'complete'";


// `seed` with what its accounts need to go straight to the application's pages: sessions
// that start with the second sign-in step taken, the two-step tables without a phone
// factor, and acceptances of the current legal documents by every seeded user. Tests about
// those two gates leave it out.
Json with_account_gates_passed(Json seed);

class BackendStandIn {
 public:
  // `seed_file` empty: an empty backend.
  static Result<std::unique_ptr<BackendStandIn>> start(const std::filesystem::path& seed_file = {});
  ~BackendStandIn();
  BackendStandIn(const BackendStandIn&) = delete;
  BackendStandIn& operator=(const BackendStandIn&) = delete;

  const std::string& url() const { return url_; }
  const std::string& anon_key() const { return anon_key_; }
  std::uint16_t port() const { return port_; }

  // Every row of `table`, whoever owns it.
  Result<Json> rows(const std::string& table);
  // The mails the stand-in "sent" ({type, email, redirectTo, link}), oldest first.
  Result<Json> mails();
  // Any control route: `method` and the path under "/__standin" (e.g. "/users").
  Result<Json> control(const std::string& method, const std::string& path, const Json& body = nullptr);

  // A page script (for WebDriverSession::run) that points the interface at this stand-in
  // and reloads it; the page then starts signed out against the stand-in. Wait for the
  // reloaded page with kReloadedPage, or a wait may still see the old one.
  std::string use_in_page_script() const;
  // Waits for the signed-out page of a freshly started application, points it at this
  // stand-in and waits until the reloaded sign-in form shows; false when a step fails.
  bool point_page_at(WebDriverSession& app) const;

  // Fills the sign-in form of the page as a user would and submits it; true once the
  // signed-in home page shows.
  static bool sign_in(WebDriverSession& app, const std::string& email, const std::string& password);

  // The folder of the local backend program (apps/local-backend).
  static std::filesystem::path program_dir();

 private:
  BackendStandIn() = default;

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string url_;
  std::string anon_key_;
  std::string control_token_;
  std::uint16_t port_ = 0;
};

// The set-up of an application test against the backend: user directories of its own, a
// private display, a stand-in seeded with `seed`, and the real application started signed
// out with its page pointed at that stand-in. Members end in reverse order: the application,
// then the stand-in, then the folder.
struct AppOnStandIn {
  // Err names the step that failed.
  static Result<std::unique_ptr<AppOnStandIn>> start(const Json& seed);

  WebDriverSession& app() { return *session; }

  TempDir dir;
  std::unique_ptr<BackendStandIn> backend;
  std::unique_ptr<WebDriverSession> session;
};

}  // namespace velmor::testing
