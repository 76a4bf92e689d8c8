#pragma once
// The self-update: ask the configured endpoints for the release manifest, download the
// release offered for our platform over HTTPS, check its minisign signature against the
// configured key, and only then put it in place of the program's executable. The
// restart that starts the new program is the process plugin's.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
#include "shell/updater/manifest.hpp"

namespace velmor::shell::updater {

// How long a whole release download may take (each step is bounded on its own too).
inline constexpr std::chrono::seconds kReleaseDownloadDeadline{30 * 60};
// How long a check of a program started for WebDriver waits for the session to begin.
inline constexpr std::chrono::milliseconds kWebDriverWait{20000};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // manifest addresses, tried in order
  std::string public_key;              // base64 of the minisign public key file
  std::string current_version;
  std::filesystem::path executable;  // the file an update replaces
  std::string platform = std::string(update_platform());
  std::chrono::seconds download_deadline = kReleaseDownloadDeadline;
  // The program was started for WebDriver ("--automation"): once a WebDriver session
  // actually drives it (`Updater::watch_webdriver`), the environment may replace the
  // endpoints and key (`with_test_overrides`). The flag alone never lets it.
  bool webdriver_overrides = false;
  std::chrono::milliseconds webdriver_wait = kWebDriverWait;
};

// Whether this build lets the environment replace the update endpoint and key at all: only
// test builds do (the CMake option VELMOR_UPDATE_TEST_OVERRIDES). In any other build,
// whoever could set the program's environment would choose the key releases are checked
// against.
inline constexpr bool kTestOverridesBuiltIn = VELMOR_UPDATE_TEST_OVERRIDES;

// Only for a program that WebDriver drives, in a test build: the environment's
// VELMOR_UPDATE_ENDPOINT and VELMOR_UPDATE_PUBKEY replace the configured endpoint and
// key, so a test can serve releases signed with a throw-away key. Other builds answer
// `settings` unchanged.
UpdaterSettings with_test_overrides(UpdaterSettings settings);

// Progress of a download as the interface reads it, one {event, data} object each:
// {"event": "Started", "data": {"contentLength": n or null}}, then
// {"event": "Progress", "data": {"chunkLength": n}} as bytes arrive, and
// {"event": "Finished"} once the whole file is there and its signature holds.
using ProgressSink = std::function<void(const Json&)>;

class Updater : public std::enable_shared_from_this<Updater> {
 public:
  static std::shared_ptr<Updater> create(UpdaterSettings settings);

  // Tells whether a WebDriver session drives the program now; consulted only when the
  // settings ask for `webdriver_overrides`. Set before the first check.
  void watch_webdriver(std::function<bool()> session) { webdriver_session_ = std::move(session); }

  // The release the endpoints offer, or none. It becomes the one `download` fetches.
  rt::Task<Result<std::optional<UpdateOffer>>> check();
  // Downloads the offered release and keeps it once its signature holds.
  rt::Task<Status> download(ProgressSink progress);
  // Puts the downloaded release in place of the executable.
  rt::Task<Status> install();
  rt::Task<Status> download_and_install(ProgressSink progress);

  const UpdaterSettings& settings() const { return settings_; }

 private:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}
  struct Verified {
    std::string version;
    std::string contents;
  };
  // The settings a check goes by: the built ones, or the test's once WebDriver drives us.
  rt::Task<UpdaterSettings> effective_settings();
  // Removes what an install that ended mid-way left beside the executable.
  rt::Task<void> remove_leftovers();

  UpdaterSettings settings_;
  std::function<bool()> webdriver_session_;
  std::mutex mutex_;
  std::optional<UpdateOffer> offer_;
  std::string offer_key_;  // the public key of the check that found `offer_`
  std::optional<Verified> verified_;
  std::atomic<bool> busy_{false};  // a download or an install runs
};

// The size the updater accepts for a manifest and for a release.
inline constexpr std::size_t kMaxManifestBytes = 1 << 20;
inline constexpr std::size_t kMaxReleaseBytes = std::size_t{1} << 30;

}  // namespace velmor::shell::updater
