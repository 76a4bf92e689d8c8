// The self-update in the real application, started by WebKit's WebDriver: a copy of the
// program checks the loopback release server at launch, refuses a release whose bytes do
// not match their signature, installs a signed one with progress in place of itself and
// restarts into it. The release is a small program that records that it started.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fstream>
#include <thread>

#include "support/https_file_server.hpp"
#include "support/minisign_tool.hpp"
#include "support/private_desktop.hpp"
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

// Runs download_and_install in the page, collecting the progress events sent to it.
constexpr const char* kInstall = R"JS(
  const events = [];
  const stop = window.__VELMOR_INTERNALS__.listen("updater://download-progress", (e) => events.push(e));
  try {
    await window.__VELMOR_INTERNALS__.invoke("plugin:updater|download_and_install");
    return {ok: true, events};
  } catch (error) {
    return {ok: false, error: String(error), events};
  } finally {
    stop();
  }
)JS";

TEST(RealAppUpdate, RefusesABadSignatureThenInstallsTheSignedReleaseAndRestartsIntoIt) {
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
                                       {{"url", server.url("/releases/velmor-0.4.0")}, {"signature", key.sign(release)}}}}}}
                                   .dump());
  setenv("VELMOR_UPDATE_ENDPOINT", server.url("/latest.json").c_str(), 1);
  setenv("VELMOR_UPDATE_PUBKEY", key.public_setting().c_str(), 1);

  auto session = testing::WebDriverSession::start({installed.string(), {}});
  ASSERT_TRUE(session.ok()) << session.error();
  auto& app = *session.value();
  ASSERT_TRUE(app.wait_until("return document.readyState === 'complete' && !!window.__VELMOR_INTERNALS__;"));

  // (Compared without member order: the page hands objects back in its own order.)
  EXPECT_EQ(nlohmann::json::parse(app.invoke("plugin:updater|check").value().dump()),
            nlohmann::json::parse(
                R"({"version":"0.4.0","currentVersion":"0.3.36","date":"2026-12-01T10:00:00Z","body":"Faster start"})"));

  // Bytes that do not match the signature are never written in place.
  Json refused = app.run(kInstall).value();
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "update signature does not match the downloaded file");
  EXPECT_EQ(fs::file_size(installed), original_size);

  server.serve("/releases/velmor-0.4.0", package);
  Json installed_update = app.run(kInstall).value();
  ASSERT_EQ(installed_update["ok"], true) << installed_update.dump();
  const Json& events = installed_update["events"];
  ASSERT_GE(events.size(), 3u) << events.dump();
  EXPECT_EQ(events.front(), Json::parse(fmt::format(R"({{"event":"Started","data":{{"contentLength":{}}}}})", package.size())));
  EXPECT_EQ(events[1], Json::parse(fmt::format(R"({{"event":"Progress","data":{{"chunkLength":{}}}}})", package.size())));
  EXPECT_EQ(events.back(), Json::parse(R"({"event":"Finished"})"));
  EXPECT_EQ(read_file(installed), package);

  // The restart runs the two-phase exit, then the installed program.
  (void)app.invoke("plugin:process|restart");
  ASSERT_TRUE(wait_for([&] { return fs::exists(started); }, 15s)) << "the new program did not start";
  EXPECT_EQ(read_file(started), fmt::format("{} --automation\n", installed.string()));
}

}  // namespace
}  // namespace velmor
