// The self-update in the real application, started by WebKit's WebDriver: a copy of the
// program checks the loopback release server at launch; signed in (against the backend
// stand-in), the user sees the banner, "Update now" refuses a release whose bytes do not
// match their signature, then installs a signed one in place of the program and restarts
// into it. The release is a small program that records that it started.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fstream>
#include <thread>

#include "shell/updater/updater.hpp"
#include "support/https_file_server.hpp"
#include "support/minisign_tool.hpp"
#include "support/private_desktop.hpp"
#include "support/standin.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

// Signs in through the sign-in page (React reads the inputs' native value setter).
constexpr const char* kSignIn = R"JS(
  const set = (selector, value) => {
    const input = document.querySelector(selector);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  set("input[type=email]", "ada@example.com");
  set("input[type=password]", "correct horse battery");
  document.querySelector("form button[type=submit]").click();
  return true;
)JS";

// Presses the banner's "Update now" and keeps every text the progress card shows.
constexpr const char* kPressUpdateNow = R"JS(
  window.__progressSeen = [];
  new MutationObserver(() => {
    const card = document.querySelector('[aria-label="Update progress"]');
    if (card && window.__progressSeen.at(-1) !== card.textContent) window.__progressSeen.push(card.textContent);
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
  const button = [...document.querySelectorAll("button")].find((b) => b.textContent === "Update now");
  button.click();
  return true;
)JS";

constexpr const char* kBannerShown =
    "return [...document.querySelectorAll('[role=status]')].some((n) => n.textContent === 'Velmor v0.4.0 is available."
    "Update now');";

TEST(RealAppUpdate, RefusesABadSignatureThenInstallsTheSignedReleaseAndRestartsIntoIt) {
  if (!shell::updater::kTestOverridesBuiltIn) GTEST_SKIP() << "this build does not take a test's release server";
  testing::TempDir dir;
  testing::isolate_user_directories(dir.path());
  ASSERT_TRUE(testing::use_private_display());
  testing::HttpsFileServer server;  // its CA is trusted by this process and the programs it starts
  testing::SigningKey key = testing::SigningKey::generate(dir.path(), "release");

  // The installed program: a copy, so the build's own stays as it is.
  fs::path installed = dir.path() / "opt" / "velmor";
  fs::create_directories(installed.parent_path());
  fs::copy_file(VELMOR_BINARY, installed);
  auto original_size = fs::file_size(installed);

  fs::path started = dir.path() / "started.txt";
  fs::path release = dir.path() / "velmor-0.4.0";
  std::ofstream(release) << fmt::format("#!/bin/sh\necho \"$0 $*\" >> '{}'\n", started.string());
  fs::permissions(release, fs::perms(0755));
  std::string package = read_file(release);
  std::string tampered = package;
  tampered[tampered.find("echo")] = 'E';

  server.serve("/releases/velmor-0.4.0", tampered);
  server.serve("/latest.json", Json{{"version", "0.4.0"},
                                    {"notes", "Faster start"},
                                    {"pub_date", "2026-12-01T10:00:00Z"},
                                    {"platforms",
                                     {{"linux-x86_64",
                                       {{"url", server.url("/releases/velmor-0.4.0")}, {"signature", key.sign(release, "velmor 0.4.0 linux-x86_64")}}}}}}
                                   .dump());
  setenv("VELMOR_UPDATE_ENDPOINT", server.url("/latest.json").c_str(), 1);
  setenv("VELMOR_UPDATE_PUBKEY", key.public_setting().c_str(), 1);

  std::ofstream(dir.path() / "seed.json") << testing::with_account_gates_passed(Json{
      {"users", {{{"id", "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1"}, {"email", "ada@example.com"}, {"password", "correct horse battery"}}}},
      {"tables", {{"profiles", {{{"id", "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1"}, {"full_name", "Ada"},
                                 {"onboarding_completed_at", "2026-01-01T00:00:00Z"}}}}}},
      {"anyTable", true}}).dump();
  auto backend = testing::BackendStandIn::start(dir.path() / "seed.json");
  ASSERT_TRUE(backend.ok()) << backend.error();

  auto session = testing::WebDriverSession::start({installed.string(), {}});
  ASSERT_TRUE(session.ok()) << session.error();
  auto& app = *session.value();
  ASSERT_TRUE(app.wait_until("return document.readyState === 'complete' && !!window.__VELMOR_INTERNALS__;"));
  // The launch asks the release server.
  EXPECT_TRUE(wait_for([&] { return !server.requested().empty(); }, 20s));
  EXPECT_EQ(server.requested().front(), "/latest.json");

  ASSERT_TRUE(backend.value()->point_page_at(app));
  ASSERT_TRUE(app.run(kSignIn).ok());
  ASSERT_TRUE(app.wait_until(kBannerShown)) << "no update banner after signing in";

  // Bytes that do not match the signature are never written in place.
  ASSERT_TRUE(app.run(kPressUpdateNow).ok());
  EXPECT_TRUE(app.wait_until("return document.body.textContent.includes("
                             "'Update failed') && document.body.textContent.includes("
                             "'update signature does not match the downloaded file');"));
  EXPECT_EQ(fs::file_size(installed), original_size);
  EXPECT_TRUE(app.wait_until(kBannerShown)) << "the banner stays after a failed install";

  // The signed release installs with progress and the program restarts into it.
  server.serve("/releases/velmor-0.4.0", package);
  ASSERT_TRUE(app.run(kPressUpdateNow).ok());
  // The card stays while the exit cleans up, before the program ends.
  EXPECT_TRUE(app.wait_until("return window.__progressSeen.some((text) => text.startsWith('Installing update…'"
                             "+ 'Velmor will restart in a moment.'));",
                             10s));
  ASSERT_TRUE(wait_for([&] { return fs::exists(started); }, 30s)) << "the new program did not start";
  EXPECT_EQ(read_file(installed), package);
  EXPECT_EQ(read_file(started), fmt::format("{} --automation\n", installed.string()));
}

}  // namespace
}  // namespace velmor
