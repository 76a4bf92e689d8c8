#pragma once
// The whole recording road in the real application, for the end-to-end tests and the
// benchmark: a private PulseAudio daemon whose microphone speaks, the fake speech-to-text
// service, the backend stand-in seeded with one signed-up user, and the application
// started by WebDriver on a private display and pointed at both.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/json.hpp"
#include "support/fake_stt_server.hpp"
#include "support/pulse_harness.hpp"
#include "support/standin.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmor::testing {

// A "Results" message of the speech-to-text service for the microphone channel.
std::string stt_result(const std::string& transcript, double start_seconds, bool is_final);
// A "Metadata" message closing a connection.
std::string stt_metadata(const std::string& request_id, double duration_seconds);

class RecordingRoad {
 public:
  static constexpr const char* kEmail = "ada@example.com";
  static constexpr const char* kPassword = "correct horse battery";

  // Starts everything, the application from `binary`; `error()` says what failed. The
  // microphone speaks `speech`; the service follows `scripts`.
  RecordingRoad(const std::string& binary, std::vector<SttScript> scripts, const std::string& speech);
  ~RecordingRoad();

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  WebDriverSession& app() { return *app_; }
  BackendStandIn& backend() { return *backend_; }
  FakeSttServer& service() { return *service_; }
  PulseHarness& pulse() { return *pulse_; }
  // The spoken words the microphone plays when the recording starts.
  const std::filesystem::path& speech() const { return speech_; }

  // Runs `body` in the page with the helpers of `page_helpers()` in scope.
  Result<Json> page(const std::string& body);
  // Waits until `body` (with the helpers) answers true.
  bool page_until(const std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Signs in through the sign-in page and waits for the signed-in home page.
  bool sign_in();
  // Ends the application and starts it again, as a user who signed in earlier starts it:
  // on the stored session, straight to the home page. False (and `error()` says why) when
  // that page does not show.
  bool relaunch();
  // Opens the new-recording launcher, starts without documents and waits for the live page
  // to record; the microphone starts speaking just before. The new meeting's id, or none.
  std::optional<std::string> start_recording();
  // Where the page is and what it shows (for failure messages).
  std::string state();
  // Rows of a stand-in table.
  Json rows(const std::string& table);
  // A picture of the main window's page, saved as <name>.png when VELMOR_E2E_SCREENSHOTS
  // names a folder.
  void screenshot(const std::string& name) const;

 private:
  TempDir dir_;
  std::string binary_;
  std::string error_;
  std::unique_ptr<PulseHarness> pulse_;
  std::filesystem::path speech_;
  ChildProcess player_;
  std::unique_ptr<FakeSttServer> service_;
  std::unique_ptr<BackendStandIn> backend_;
  std::unique_ptr<WebDriverSession> app_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace velmor::testing
