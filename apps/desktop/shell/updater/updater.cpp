/*
 * Runs a self-update in three steps that hand over through state kept under mutex_. check walks
 * the endpoints and stores the offer together with the key it was found under; download fetches
 * that offer, checks its signature and its signed release details, and stores the bytes; install
 * takes those bytes out and writes them over the executable. The steps must run in that order, and
 * one that finds nothing stored answers an error. busy_ lets one download, install or leftover
 * cleanup run at a time, and a second one gives up at once instead of waiting.
 */
#include "shell/updater/updater.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdlib>
#include <fmt/format.h>

#include "shell/log.hpp"
#include "shell/updater/https_fetch.hpp"
#include "shell/updater/install.hpp"
#include "shell/updater/minisign.hpp"

namespace velmor::shell::updater {
namespace {

constexpr const char* kLogTarget = "updater";
// A manifest is small: the whole fetch of one is bounded by this.
constexpr std::chrono::seconds kManifestDeadline{60};
constexpr std::chrono::milliseconds kWebDriverPoll{100};
// Progress reaches the page in pieces of about this size rather than per network read.
constexpr std::size_t kProgressStep = 256 * 1024;

// Releases the busy flag when the operation ends, however it ends.
class BusyGuard {
 public:
  // exchange answers the flag's previous value, so of two operations starting together exactly one
  // sees false and holds it. The loser must leave the flag alone when it ends, or it would free
  // the winner's.
  explicit BusyGuard(std::atomic<bool>& busy) : busy_(busy), held_(!busy.exchange(true)) {}
  ~BusyGuard() {
    if (held_) busy_ = false;
  }
  bool held() const { return held_; }

 private:
  std::atomic<bool>& busy_;
  bool held_;
};

constexpr const char* kBusy = "an update is already being downloaded or installed";

// Sums network reads into progress events of `kProgressStep` bytes (the rest at the end).
struct ProgressCounter {
  ProgressSink sink;
  std::size_t pending = 0;
  // An event can be larger than the step, since a read is not split: reads of 100000, 100000 and
  // 100000 bytes pass 262144 on the third and send one event of 300000.
  void add(std::size_t length) {
    pending += length;
    if (pending >= kProgressStep) flush();
  }
  void flush() {
    if (pending == 0 || !sink) return;
    sink(Json{{"event", "Progress"}, {"data", {{"chunkLength", pending}}}});
    pending = 0;
  }
};

Result<MinisignPublicKey> configured_key(const UpdaterSettings& settings) {
  if (settings.public_key.empty()) return Err{"updates are not configured: this build has no update public key"};
  return parse_public_key(settings.public_key);
}

}  // namespace

UpdaterSettings with_test_overrides(UpdaterSettings settings) {
#if VELMOR_UPDATE_TEST_OVERRIDES
  // A variable that is set but empty counts as unset. The endpoint given here replaces the whole
  // list, so no configured one is tried after it.
  if (const char* endpoint = std::getenv("VELMOR_UPDATE_ENDPOINT"); endpoint && *endpoint) {
    settings.endpoints = {endpoint};
  }
  if (const char* key = std::getenv("VELMOR_UPDATE_PUBKEY"); key && *key) settings.public_key = key;
#endif
  return settings;
}

std::shared_ptr<Updater> Updater::create(UpdaterSettings settings) {
  return std::shared_ptr<Updater>(new Updater(std::move(settings)));
}

rt::Task<UpdaterSettings> Updater::effective_settings() {
  // Held in the coroutine's frame, this keeps the Updater alive across every suspension, even if
  // the caller drops its own pointer meanwhile.
  auto self = shared_from_this();
  if (!kTestOverridesBuiltIn || !settings_.webdriver_overrides) co_return settings_;
  // A program started for WebDriver loads its page before the driver's session begins:
  // the launch check waits for the session rather than deciding without it.
  auto executor = co_await boost::asio::this_coro::executor;
  boost::asio::steady_timer timer(executor);
  // Looks before it sleeps, and once more at the limit: with the default 20000 ms and steps of 100
  // ms that is 201 looks and 200 waits.
  for (auto waited = std::chrono::milliseconds::zero();; waited += kWebDriverPoll) {
    if (webdriver_session_ && webdriver_session_()) co_return with_test_overrides(settings_);
    if (waited >= settings_.webdriver_wait) break;
    timer.expires_after(kWebDriverPoll);
    auto tick = timer.async_wait(boost::asio::use_awaitable);
    co_await std::move(tick);
  }
  log::warn(kLogTarget, "no WebDriver session drives this program: the built-in update settings stay");
  co_return settings_;
}

rt::Task<void> Updater::remove_leftovers() {
  auto self = shared_from_this();
  // Never beside an install that is writing its file right now.
  BusyGuard guard(busy_);
  // A cleanup is optional, so a busy updater skips it without an error. While it does run it holds
  // the flag, and a download started then is refused.
  if (!guard.held()) co_return;
  auto remove = [executable = settings_.executable] { return remove_update_leftovers(executable); };
  auto job = rt::spawn_blocking(std::move(remove));
  std::size_t removed = co_await std::move(job);
  if (removed > 0) log::info(kLogTarget, "removed {} unfinished update file(s) beside {}", removed, settings_.executable.string());
}

rt::Task<Result<std::optional<UpdateOffer>>> Updater::check() {
  auto self = shared_from_this();
  auto cleanup = remove_leftovers();
  co_await std::move(cleanup);
  auto resolve = effective_settings();
  const UpdaterSettings settings = co_await std::move(resolve);
  auto key = configured_key(settings);
  if (!key) co_return Err{key.error()};
  if (settings.endpoints.empty()) co_return Err{"updates are not configured: no update endpoint"};
  std::string failure;
  // The first endpoint whose manifest can be read settles the check, even when it offers nothing.
  // Later ones are tried only after a failure, and if all fail the last one's error is answered.
  for (const std::string& endpoint : settings.endpoints) {
    // (Awaitables are named first: g++ 12 destroys temporaries of a co_await expression twice.)
    auto fetch = https_get(endpoint, kMaxManifestBytes, FetchObserver{},
                           std::chrono::steady_clock::now() + kManifestDeadline);
    auto manifest = co_await std::move(fetch);
    if (!manifest) {
      log::warn(kLogTarget, "update check at {} failed: {}", endpoint, manifest.error());
      failure = manifest.error();
      continue;
    }
    // Version and platform come from settings_, since the overrides touch only endpoints and key.
    auto offer = read_manifest(manifest.value(), settings_.current_version, settings_.platform);
    if (!offer) {
      log::warn(kLogTarget, "update manifest at {}: {}", endpoint, offer.error());
      failure = offer.error();
      continue;
    }
    std::lock_guard lock(mutex_);
    // An empty offer is stored too, so an update found by an earlier check can no longer be
    // downloaded.
    offer_ = offer.value();
    offer_key_ = settings.public_key;
    if (offer_) log::info(kLogTarget, "update {} offered (running {})", offer_->version, settings_.current_version);
    co_return offer.value();
  }
  co_return Err{failure};
}

rt::Task<Status> Updater::download(ProgressSink progress) {
  auto self = shared_from_this();
  BusyGuard guard(busy_);
  if (!guard.held()) co_return Err{kBusy};
  std::optional<UpdateOffer> offer;
  UpdaterSettings settings = settings_;
  {
    std::lock_guard lock(mutex_);
    offer = offer_;
    // The key must be the one the check used: settings_ holds the built-in key, which would not
    // match an offer found under the overrides.
    settings.public_key = offer_key_;
  }
  if (!offer) co_return Err{"no update to download: check for one first"};
  auto key = configured_key(settings);
  if (!key) co_return Err{key.error()};
  // Said before a long download rather than after it.
  if (auto replaceable = check_replaceable(settings_.executable); !replaceable) co_return replaceable;

  // Shared because the observer adds to the counter during the fetch, while this coroutine needs
  // the same one afterwards to send the rest.
  auto counter = std::make_shared<ProgressCounter>(ProgressCounter{progress});
  FetchObserver observer;
  observer.on_started = [progress](std::optional<std::uint64_t> length) {
    if (progress) progress(Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json()}}}});
  };
  observer.on_chunk = [counter](std::size_t length) { counter->add(length); };
  log::info(kLogTarget, "downloading update {} from {}", offer->version, offer->url);
  auto fetch = https_get(offer->url, kMaxReleaseBytes, std::move(observer),
                         std::chrono::steady_clock::now() + settings_.download_deadline);
  auto contents = co_await std::move(fetch);
  if (!contents) co_return Err{contents.error()};
  // Sends what stayed below a full step, so the chunk lengths add up to the whole file before
  // Finished.
  counter->flush();

  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(contents.value().data()), contents.value().size());
  auto trusted = verify_signature(bytes, offer->signature, key.value());
  if (!trusted) {
    log::warn(kLogTarget, "update {} refused: {}", offer->version, trusted.error());
    co_return Err{trusted.error()};
  }
  // A good signature is not enough: the trusted comment it covers is also checked against the
  // offered version, the running version and the platform.
  if (auto bound = check_signed_release(trusted.value(), offer->version, settings_.current_version, settings_.platform);
      !bound) {
    log::warn(kLogTarget, "update {} refused: {}", offer->version, bound.error());
    co_return Err{bound.error()};
  }
  log::info(kLogTarget, "update {} verified ({} bytes; {})", offer->version, bytes.size(), trusted.value());
  {
    std::lock_guard lock(mutex_);
    // The bytes are moved out last, because the span and the log line above still read them.
    verified_ = Verified{offer->version, std::move(contents.value())};
  }
  if (progress) progress(Json{{"event", "Finished"}});
  co_return ok_status();
}

rt::Task<Status> Updater::install() {
  auto self = shared_from_this();
  BusyGuard guard(busy_);
  if (!guard.held()) co_return Err{kBusy};
  std::optional<Verified> verified;
  {
    std::lock_guard lock(mutex_);
    // Taking the download out means it serves one attempt: after a failed install, download has to
    // run again.
    verified.swap(verified_);
  }
  if (!verified) co_return Err{"no update to install: download it first"};
  auto put_in_place = [executable = settings_.executable, contents = std::move(verified->contents)] {
    return replace_executable(executable, contents);
  };
  Status installed = co_await rt::spawn_blocking(std::move(put_in_place));
  if (!installed) {
    log::warn(kLogTarget, "update {} not installed: {}", verified->version, installed.error());
    co_return installed;
  }
  log::info(kLogTarget, "update {} installed at {}", verified->version, settings_.executable.string());
  co_return ok_status();
}

rt::Task<Status> Updater::download_and_install(ProgressSink progress) {
  auto self = shared_from_this();
  // Takes no guard of its own. Each step claims the flag itself, so one held here would make
  // download answer that an update is already running.
  auto fetch = download(std::move(progress));
  Status downloaded = co_await std::move(fetch);
  if (!downloaded) co_return downloaded;
  auto put_in_place = install();
  co_return co_await std::move(put_in_place);
}

}  // namespace velmor::shell::updater
