#pragma once
// Drives the real application end to end through WebKit's WebDriver (WebKitWebDriver):
// the driver starts the application binary with "--automation" and the given
// arguments, in the environment of the test (display, XDG directories), and the test
// runs scripts in the main window's page.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "shell/json.hpp"
#include "shell/result.hpp"

namespace velmor::testing {

class WebDriverSession {
 public:
  struct Options {
    std::string binary;
    std::vector<std::string> arguments;  // after "--automation"
    // The driver's and the application's output go nowhere instead of into the caller's.
    bool quiet = false;
  };

  // Starts the driver and a session (which starts the application); the error says
  // which step failed.
  static Result<std::unique_ptr<WebDriverSession>> start(Options options);
  ~WebDriverSession();
  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  // Runs `body` as the body of an async function in the page; the value it resolves
  // to, or the message it rejects with.
  Result<Json> run(const std::string& body);
  // `window.__VELMOR_INTERNALS__.invoke(command, args)` in the page.
  Result<Json> invoke(const std::string& command, const Json& args = Json::object());
  // Repeats `body` until it answers true; false after `timeout`.
  bool wait_until(const std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  Result<std::string> url();
  // Loads `url` in the current window, as typing it into an address bar does.
  Result<Json> navigate(const std::string& url);
  // The handles of the application's windows that the driver sees, and switching the
  // window the next scripts run in.
  Result<Json> window_handles();
  Result<Json> switch_to_window(const std::string& handle);
  // Types `text` into the first element `css` selects, with the driver's key events: each
  // key reaches the page as a user's keystroke does, in a task of its own.
  Result<Json> type_into(const std::string& css, const std::string& text);
  // Clicks the first element `css` selects with the driver's pointer, as a user does.
  Result<Json> click(const std::string& css);
  // A PNG of the current window's page, written to `path`.
  Result<Json> save_screenshot(const std::string& path);
  // The application's process (the driver's child running the binary), or -1.
  pid_t application_pid() const;

 private:
  WebDriverSession(pid_t driver, std::uint16_t port, std::string application)
      : driver_(driver), port_(port), application_(std::move(application)) {}
  Result<Json> request(const std::string& method, const std::string& path, const Json& body,
                       std::chrono::seconds timeout = std::chrono::seconds(60));
  // The path of the first element `css` selects ("/session/…/element/<id>").
  Result<std::string> element(const std::string& css);

  pid_t driver_;
  std::uint16_t port_;
  // The process name the kernel gives the application: its file name, cut to 15 bytes.
  std::string application_;
  std::string session_;
};

}  // namespace velmor::testing
