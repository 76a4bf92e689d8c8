// The self-update against a real HTTPS server on loopback, with releases signed by
// Debian's minisign under a throw-away key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

#include "shell/updater/manifest.hpp"
#include "shell/updater/minisign.hpp"
#include "shell/updater/updater.hpp"
#include "support/https_file_server.hpp"
#include "support/loopback_http.hpp"
#include "support/minisign_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_tls.hpp"

namespace velmor {
namespace {

using namespace shell::updater;
using testing::base64;
using testing::SigningKey;
namespace fs = std::filesystem;

// How release 0.4.0 for this platform is signed.
const std::string kSigned = "velmor 0.4.0 linux-x86_64";

// Reads in binary, so the bytes compare exactly with what was served. A file that cannot be opened
// yields an empty string rather than an exception, so a missing program shows up as a failed
// comparison.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is flushed and closed at the end of the statement, so the contents are on
// disk when this returns and can be signed or replaced at once. An existing file is truncated but
// keeps its mode. The folder must already exist, as a failed open is not reported.
void write_file(const fs::path& path, std::string_view contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// The platforms value goes in as given, which lets a test pass null or a malformed entry and still
// get an otherwise valid manifest.
std::string manifest(const std::string& version, const Json& platforms) {
  return Json{{"version", version}, {"notes", "Faster start"}, {"pub_date", "2026-12-01T10:00:00Z"},
              {"platforms", platforms}}
      .dump();
}

Json entry(const std::string& url, const std::string& signature) { return {{"url", url}, {"signature", signature}}; }

// Records progress events in arrival order. The sink holds a pointer to this object, so the object
// must outlive the download it is passed to. Appending takes the lock; the tests read the list
// without it, after block_on has returned.
struct Events {
  std::mutex mutex;
  std::vector<Json> seen;
  ProgressSink sink() {
    return [this](const Json& event) {
      std::lock_guard lock(mutex);
      seen.push_back(event);
    };
  }
};

// Each test gets its own folder, HTTPS server, signing key and pretend installed program. The
// usual path is to sign the release file, publish a manifest carrying that signature, then run
// check and download on a new updater and compare the installed file's bytes.
class Updates : public ::testing::Test {
 protected:
  // The shell exits with 0 only if it finds the tool, and the redirection keeps the path it prints
  // out of the test output.
  static void SetUpTestSuite() { ASSERT_EQ(std::system("command -v minisign >/dev/null"), 0) << "minisign is missing"; }

  void SetUp() override {
    key = SigningKey::generate(dir.path(), "release");
    // The program gets a folder of its own, apart from the key and the release file, so that tests
    // can count the entries beside it: exactly one means no temporary file was left.
    installed = dir.path() / "bin" / "velmor";
    fs::create_directories(installed.parent_path());
    write_file(installed, "the running program");
    fs::permissions(installed, fs::perms(0755));

    // A fixed seed gives the same bytes on each run. The size, 700 * 1024 = 716800 bytes, is large
    // enough for the download to be reported in several pieces, which the progress test relies on.
    std::mt19937 random(7);
    release.resize(700 * 1024);
    for (char& byte : release) byte = static_cast<char>(random());
    release_file = dir.path() / "velmor-0.4.0";
    write_file(release_file, release);
    server.serve("/releases/velmor-0.4.0", release);
  }

  // An empty argument stands for the fixture's own key, so an updater that really has no key must
  // be built directly, as the test for that case does. The running version is 0.3.36, which makes
  // the default offer of 0.4.0 a newer one.
  std::shared_ptr<Updater> updater(std::string public_key = {}) {
    return Updater::create(UpdaterSettings{{server.url("/latest.json")},
                                           public_key.empty() ? key.public_setting() : public_key, "0.3.36", installed,
                                           "linux-x86_64"});
  }
  // The download address stays the same whatever version is announced, so a test can announce
  // 99.0.0 while the same bytes are served. The signature is passed on unchecked, which allows
  // broken ones. A later call replaces the earlier manifest.
  void publish(const std::string& signature, const std::string& version = "0.4.0") {
    server.serve("/latest.json",
                 manifest(version, {{"linux-x86_64", entry(server.url("/releases/velmor-0.4.0"), signature)}}));
  }

  // Declared first and so destroyed last: the server and the key go before the folder that holds
  // the files.
  testing::TempDir dir;
  testing::HttpsFileServer server;
  SigningKey key;
  // The release exists twice: the file is what gets signed, the string is what gets served. They
  // must hold the same bytes, or a good signature would not match the download.
  fs::path installed, release_file;
  std::string release;
};

TEST_F(Updates, SignedReleaseIsDownloadedWithProgressAndReplacesTheExecutable) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
    // The first pass has already replaced the program with the release, so it is reset here;
    // otherwise the second pass would find the expected bytes even if it installed nothing.
    write_file(installed, "the running program");
    publish(key.sign(release_file, kSigned, legacy));
    auto update = updater();

    auto offer = rt::block_on(update->check()).value();
    // Two layers are tested here: value() takes the result of a check that succeeded, and this
    // asks whether that result holds an offer at all.
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "0.4.0");
    EXPECT_EQ(offer->current_version, "0.3.36");
    EXPECT_EQ(offer->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(offer->notes, "Faster start");

    Events events;
    Status installed_update = rt::block_on(update->download_and_install(events.sink()));
    ASSERT_TRUE(installed_update.ok()) << installed_update.error();
    EXPECT_EQ(read_file(installed), release);
    // The mask keeps the nine read, write and execute bits. The release file was never made
    // executable, so 0755 here shows that the mode does not come from the downloaded bytes alone.
    EXPECT_EQ(fs::status(installed).permissions() & fs::perms::all, fs::perms(0755));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1);

    // The least possible sequence is Started, one Progress and Finished. Without this stop,
    // reading the first and last events of an empty list would be undefined.
    ASSERT_GE(events.seen.size(), 3u);
    EXPECT_EQ(events.seen.front(), Json::parse(fmt::format(R"({{"event":"Started","data":{{"contentLength":{}}}}})",
                                                           release.size())));
    EXPECT_EQ(events.seen.back(), Json::parse(R"({"event":"Finished"})"));
    std::size_t received = 0;
    // Walks the events between the first and the last. Their chunk lengths are sizes of single
    // pieces, not running totals, so they must add up to the full 716800 bytes.
    for (std::size_t i = 1; i + 1 < events.seen.size(); ++i) {
      EXPECT_EQ(events.seen[i]["event"], "Progress");
      received += events.seen[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, release.size());
    EXPECT_GT(events.seen.size(), 3u) << "progress comes in more than one piece";
  }
}

TEST_F(Updates, ReleaseWhoseSignatureDoesNotHoldIsNeverWritten) {
  SigningKey other = SigningKey::generate(dir.path(), "other");
  // This is the plain text of the signature file, so that it can be edited. The manifest carries
  // it in base64, which is why the cases below encode it after the edit.
  std::string good = key.signature_file(release_file, kSigned);
  std::string edited_comment = good;
  // Replaces the 12 characters of \"velmor 0.4.0\" with as many others. The signatures in the file
  // stay as they were, so only the comment no longer agrees with them.
  edited_comment.replace(edited_comment.find(kSigned), 12, "velmor 0.4.1");
  std::string flipped = release;
  // Flips the lowest bit of one byte. The length is unchanged, so a comparison of sizes could not
  // tell the two apart.
  flipped[1000] ^= 0x01;

  struct Case {
    const char* name;
    std::string signature;
    std::string served;
    std::string error;
  };
  std::vector<Case> cases{
      {"signed with another key", other.sign(release_file, kSigned), release, "update signed with another key"},
      {"a flipped byte", base64(good), flipped, "update signature does not match the downloaded file"},
      {"an edited trusted comment", base64(edited_comment), release,
       "update signature's trusted comment has been altered"},
      {"no signature at all", base64("hello"), release, "invalid update signature: not a minisign signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.serve("/releases/velmor-0.4.0", c.served);
    publish(c.signature);
    auto update = updater();
    // The check succeeds in each of these cases, even for a signature that is just \"hello\": it
    // makes the offer from the manifest, and the signature is judged during the download.
    ASSERT_TRUE(rt::block_on(update->check()).value());
    Events events;
    Status downloaded = rt::block_on(update->download_and_install(events.sink()));
    ASSERT_FALSE(downloaded.ok());
    // Compares the beginning only, because the message about another key goes on with the two key
    // ids; the exact text is tested after the loop.
    EXPECT_TRUE(downloaded.error().starts_with(c.error)) << downloaded.error();
    EXPECT_EQ(read_file(installed), "the running program");
    EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1);
    // A refused download must not be kept: a later install has to find nothing, or the bytes could
    // still get in by calling the two steps separately.
    EXPECT_EQ(rt::block_on(update->install()).error(), "no update to install: download it first");
  }
  // The other key's id is named, so a wrongly configured key is recognisable.
  publish(other.sign(release_file, kSigned));
  // The last case left the genuine release on the server, so the key is the one thing wrong here.
  // The ids are worked out from the two public settings and compared with the message.
  auto update = updater();
  ASSERT_TRUE(rt::block_on(update->check()).ok());
  std::string error = rt::block_on(update->download(nullptr)).error();
  auto other_key = parse_public_key(other.public_setting()).value();
  auto our_key = parse_public_key(key.public_setting()).value();
  EXPECT_EQ(error, fmt::format("update signed with another key (key id {}, expected {})", key_id_text(other_key.key_id),
                               key_id_text(our_key.key_id)));
  // The id must be written as minisign itself writes it in the public key file, so that someone
  // can find the id from the message in that file.
  EXPECT_NE(read_file(other.public_file).find(key_id_text(other_key.key_id)), std::string::npos);
}

// The manifest is unsigned: what its signature says the release is decides. Someone who
// controls the update server may offer an old signed release as a new version, or
// another platform's build; neither is written.
TEST_F(Updates, ReleaseIsInstalledOnlyAsTheVersionAndPlatformItsSignatureNames) {
  struct Case {
    const char* name;
    std::string manifest_version;
    std::string comment;
    std::string error;
  };
  const Case cases[] = {
      {"an old release replayed under a new version", "99.0.0", "velmor 0.3.30 linux-x86_64",
       "update refused: the release is signed as version 0.3.30, not 99.0.0"},
      {"another platform's build", "0.4.0", "velmor 0.4.0 linux-aarch64",
       "update refused: the release is signed for linux-aarch64, not linux-x86_64"},
      {"a comment without a version", "0.4.0", "velmor release",
       "update refused: its signature names no version and platform (trusted comment `velmor release`, expected "
       "`velmor 0.4.0 linux-x86_64`)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Signed with the right key over the right bytes, so the signature itself holds and the
    // refusal can come only from the words in the trusted comment.
    publish(key.sign(release_file, c.comment), c.manifest_version);
    auto update = updater();
    // The manifest alone decides what is offered: 99.0.0 is newer than 0.3.36, so the check
    // accepts it, and the conflict with the signed 0.3.30 appears at installation.
    ASSERT_TRUE(rt::block_on(update->check()).value());
    Status installed_update = rt::block_on(update->download_and_install(nullptr));
    ASSERT_FALSE(installed_update.ok());
    EXPECT_EQ(installed_update.error(), c.error);
    EXPECT_EQ(read_file(installed), "the running program");
    EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(rt::block_on(update->install()).error(), "no update to install: download it first");
  }
}

// Tests the rule directly, without a server or files. The signed version must equal the offered
// one as text: v1.4.2 is refused for 1.4.2, although the version parser accepts a leading v. A
// matching version must also be newer than the running one, so 1.4.1 over 1.4.1 is refused.
TEST(SignedRelease, CommentMustNameExactlyANewerOfferedVersionAndThisPlatform) {
  struct Case {
    std::string comment, offered, current;
    std::string error;  // empty: accepted
  };
  const std::string platform = "linux-x86_64";
  const Case cases[] = {
      {"velmor 1.4.2 linux-x86_64", "1.4.2", "1.4.1", ""},
      {"velmor 1.4.2-rc.1 linux-x86_64", "1.4.2-rc.1", "1.4.1", ""},
      {"velmor 1.4.1 linux-x86_64", "1.4.1", "1.4.1", "update refused: version 1.4.1 is not newer than the running 1.4.1"},
      {"velmor 1.4.0 linux-x86_64", "1.4.0", "1.4.1", "update refused: version 1.4.0 is not newer than the running 1.4.1"},
      {"velmor v1.4.2 linux-x86_64", "1.4.2", "1.4.1", "update refused: the release is signed as version v1.4.2, not 1.4.2"},
      {"velmor 1.4.2", "1.4.2", "1.4.1",
       "update refused: its signature names no version and platform (trusted comment `velmor 1.4.2`, expected "
       "`velmor 1.4.2 linux-x86_64`)"},
      {"velmor 1.4.2 linux-x86_64 extra", "1.4.2", "1.4.1",
       "update refused: its signature names no version and platform (trusted comment `velmor 1.4.2 linux-x86_64 "
       "extra`, expected `velmor 1.4.2 linux-x86_64`)"},
      {"timestamp:1765000000\tfile:velmor\thashed", "1.4.2", "1.4.1",
       "update refused: its signature names no version and platform (trusted comment "
       "`timestamp:1765000000\tfile:velmor\thashed`, expected `velmor 1.4.2 linux-x86_64`)"},
  };
  for (const auto& c : cases) {
    Status checked = check_signed_release(c.comment, c.offered, c.current, platform);
    // Success is turned into an empty string, so one comparison covers accepted and refused
    // comments and prints the unexpected message when a row fails.
    EXPECT_EQ(checked.ok() ? std::string() : checked.error(), c.error) << c.comment;
  }
  // Ties the text used for signing to the text the check expects; if the two formats drifted
  // apart, correctly signed releases would be refused.
  EXPECT_EQ(release_comment("1.4.2", platform), "velmor 1.4.2 linux-x86_64");
}

// What an install that ended mid-way left beside the program goes at the next check;
// nothing else there is touched.
TEST_F(Updates, LeftoversOfAnInterruptedInstallAreRemovedAtTheNextCheck) {
  fs::path folder = installed.parent_path();
  // Only this file should go: it has the program's name, the update suffix and six characters
  // after it. The others each differ in one respect: seven characters instead of six, another
  // program's name, or a symbolic link instead of a regular file.
  write_file(folder / ".velmor.update-Ab12Cd", "half a release");
  write_file(folder / ".velmor.update-notmine", "kept");
  write_file(folder / ".other.update-Ab12Cd", "kept");
  fs::create_symlink(installed, folder / ".velmor.update-Zz99Zz");
  publish(key.sign(release_file, kSigned));
  ASSERT_TRUE(rt::block_on(updater()->check()).value());
  // Directory order is unspecified, so the names are collected in a set and compared as a whole;
  // this catches both a file wrongly removed and one wrongly left.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"velmor", ".velmor.update-notmine", ".other.update-Ab12Cd",
                                          ".velmor.update-Zz99Zz"}));
}

// A server that keeps sending a byte now and then never trips the per-read timeout; the
// download as a whole still ends. The deadline cuts a read short on the runtime's other
// thread: done a few times, so that a sanitizer build sees any race between the two.
TEST_F(Updates, ReleaseDownloadHasAnOverallDeadline) {
  // Offers 1 MiB in a trickle that does not finish within the deadline. The signature below
  // belongs to other bytes, but the download ends before that could matter.
  server.trickle("/releases/slow", 1 << 20);
  server.serve("/latest.json",
               manifest("0.4.0", {{"linux-x86_64", entry(server.url("/releases/slow"), key.sign(release_file, kSigned))}}));
  UpdaterSettings settings{{server.url("/latest.json")}, key.public_setting(), "0.3.36", installed, "linux-x86_64"};
  // One second keeps the test short. The message expected below speaks of the whole fetch, which
  // tells this limit from a single read timing out.
  settings.download_deadline = std::chrono::seconds(1);
  auto update = Updater::create(settings);
  // The same updater is used for each attempt, so this also shows that a download cut short leaves
  // it able to check and download again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(rt::block_on(update->check()).value());
    EXPECT_EQ(rt::block_on(update->download_and_install(nullptr)).error(),
              "fetching " + server.url("/releases/slow") + " took too long");
  }
  EXPECT_EQ(read_file(installed), "the running program");
}

// "--automation" alone does not let the environment choose the release server and key:
// only a program that a WebDriver session actually drives takes them, and only in a test
// build. Any other build checks its own server whatever the environment says.
TEST_F(Updates, EnvironmentReplacesEndpointAndKeyOnlyInATestBuildUnderAWebDriverSession) {
  // The release is signed with a second key, not the one in the settings. Installing it therefore
  // proves that the key was replaced too, and not just the address.
  SigningKey test_key = SigningKey::generate(dir.path(), "test");
  server.serve("/latest.json", manifest("0.4.0", {{"linux-x86_64", entry(server.url("/releases/velmor-0.4.0"),
                                                                          test_key.sign(release_file, kSigned))}}));
  setenv("VELMOR_UPDATE_ENDPOINT", server.url("/latest.json").c_str(), 1);
  setenv("VELMOR_UPDATE_PUBKEY", test_key.public_setting().c_str(), 1);
  // The variables belong to the whole process. Clearing them in a destructor also works when an
  // ASSERT leaves the test early, so later tests do not inherit them.
  struct Unset {
    ~Unset() {
      unsetenv("VELMOR_UPDATE_ENDPOINT");
      unsetenv("VELMOR_UPDATE_PUBKEY");
    }
  } unset;
  const std::string built_in = server.url("/built-in.json");  // answers 404

  // The first flag says whether overrides may be taken at all, the second what the session probe
  // answers. The probe is attached before the updater is handed out, and the wait is cut to 200 ms
  // so that the undriven case does not hold up the test.
  auto updater_with = [&](bool automation, bool driven) {
    UpdaterSettings settings{{built_in}, key.public_setting(), "0.3.36", installed, "linux-x86_64"};
    settings.webdriver_overrides = automation;
    settings.webdriver_wait = std::chrono::milliseconds(200);
    auto update = Updater::create(settings);
    update->watch_webdriver([driven] { return driven; });
    return update;
  };
  // Each pair meets one of the two conditions. Neither is enough alone, so both updaters must ask
  // the built-in address and report its 404.
  for (auto [automation, driven] : {std::pair{true, false}, std::pair{false, true}}) {
    SCOPED_TRACE(fmt::format("automation {} driven {}", automation, driven));
    EXPECT_EQ(rt::block_on(updater_with(automation, driven)->check()).error(), built_in + " answered HTTP 404");
  }
  // The error text alone would not show an extra request. The server's own list does: one request
  // from each updater and none for the address in the environment.
  EXPECT_EQ(server.requested(), (std::vector<std::string>{"/built-in.json", "/built-in.json"}));

  auto driven = updater_with(true, true);
  // In a build without overrides, meeting both conditions still changes nothing: the built-in
  // address is asked, and applying the overrides directly leaves the key as it was.
  if (!kTestOverridesBuiltIn) {
    EXPECT_EQ(rt::block_on(driven->check()).error(), built_in + " answered HTTP 404");
    UpdaterSettings built{{built_in}, key.public_setting(), "0.3.36", installed, "linux-x86_64"};
    EXPECT_EQ(with_test_overrides(built).public_key, key.public_setting());
    return;
  }
  ASSERT_TRUE(rt::block_on(driven->check()).value());
  Status installed_update = rt::block_on(driven->download_and_install(nullptr));
  ASSERT_TRUE(installed_update.ok()) << installed_update.error();
  EXPECT_EQ(read_file(installed), release);
}

TEST_F(Updates, ManifestWithoutANewerWellFormedEntryOffersNothing) {
  std::string signature = key.sign(release_file, kSigned);
  std::string url = server.url("/releases/velmor-0.4.0");
  struct Case {
    const char* name;
    std::string manifest;
  };
  // These manifests can be read but hold nothing to offer. Versions compare by number, so 0.3.9 is
  // older than 0.3.36, and 0.3.36-rc.1 comes before 0.3.36. A malformed entry counts as absent
  // rather than as an error.
  std::vector<Case> cases{
      {"the same version", manifest("0.3.36", {{"linux-x86_64", entry(url, signature)}})},
      {"an older version", manifest("0.3.9", {{"linux-x86_64", entry(url, signature)}})},
      {"a pre-release of ours", manifest("0.3.36-rc.1", {{"linux-x86_64", entry(url, signature)}})},
      {"another platform only", manifest("0.4.0", {{"linux-aarch64", entry(url, signature)}})},
      {"no platforms", manifest("0.4.0", nullptr)},
      {"an entry without a signature", manifest("0.4.0", {{"linux-x86_64", {{"url", url}}}})},
      {"an entry whose url is a number", manifest("0.4.0", {{"linux-x86_64", {{"url", 7}, {"signature", signature}}}})},
      {"an entry that is not an object", manifest("0.4.0", {{"linux-x86_64", url}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.serve("/latest.json", c.manifest);
    auto update = updater();
    auto offer = rt::block_on(update->check());
    // No offer is a successful result with nothing in it, unlike the unreadable manifests at the
    // end, which are errors.
    ASSERT_TRUE(offer.ok()) << offer.error();
    EXPECT_FALSE(offer.value());
    EXPECT_EQ(rt::block_on(update->download(nullptr)).error(), "no update to download: check for one first");
  }
  // A manifest that cannot be read is an error, not silence.
  server.serve("/latest.json", "<html>maintenance</html>");
  EXPECT_EQ(rt::block_on(updater()->check()).error(), "invalid update manifest: not a JSON object");
  server.serve("/latest.json", manifest("latest", {{"linux-x86_64", entry(url, signature)}}));
  EXPECT_EQ(rt::block_on(updater()->check()).error(), "invalid update manifest: `latest` is not a version");
}

TEST_F(Updates, OnlyHttpsIsUsed) {
  testing::LoopbackHttp plain("{}");
  std::string plain_endpoint = fmt::format("http://127.0.0.1:{}/latest.json", plain.port());
  auto update = Updater::create(
      UpdaterSettings{{plain_endpoint}, key.public_setting(), "0.3.36", installed, "linux-x86_64"});
  EXPECT_EQ(rt::block_on(update->check()).error(), "updates are only fetched over https: " + plain_endpoint);
  // The message alone would not prove that the address was refused before use; the empty request
  // list shows that no request reached the plain server.
  EXPECT_TRUE(plain.requests().empty());

  std::string plain_release = fmt::format("http://127.0.0.1:{}/velmor", plain.port());
  server.serve("/latest.json", manifest("0.4.0", {{"linux-x86_64", entry(plain_release, key.sign(release_file, kSigned))}}));
  // Here the manifest itself arrives over https but names a plain address, and the check already
  // refuses it, before a download can be asked for.
  EXPECT_EQ(rt::block_on(updater()->check()).error(),
            "refusing update 0.4.0: its download address is not https: " + plain_release);

  // Redirects are followed while they stay on https.
  publish(key.sign(release_file, kSigned));
  server.redirect("/releases/velmor-0.4.0", server.url("/mirror/velmor-0.4.0"));
  server.serve("/mirror/velmor-0.4.0", release);
  update = updater();
  ASSERT_TRUE(rt::block_on(update->check()).value());
  ASSERT_TRUE(rt::block_on(update->download_and_install(nullptr)).ok());
  EXPECT_EQ(read_file(installed), release);

  // The manifest still names an https address, so the check passes. The plain address appears only
  // when the release is fetched, so this refusal comes from the download.
  server.redirect("/releases/velmor-0.4.0", plain_release);
  update = updater();
  ASSERT_TRUE(rt::block_on(update->check()).value());
  EXPECT_EQ(rt::block_on(update->download(nullptr)).error(), "updates are only fetched over https: " + plain_release);
  EXPECT_TRUE(plain.requests().empty());

  // A server the trust store does not vouch for is refused.
  testing::TempDir elsewhere;
  fs::path stranger = elsewhere.path() / "ca.pem";
  // Makes a new authority that did not issue the server's certificate. The host name is the same,
  // so the failure comes from trust and not from a name mismatch.
  write_file(stranger, testing::make_test_certificates({"localhost"}).ca_certificate_pem);
  testing::trust_only(stranger);
  std::string refused = rt::block_on(updater()->check()).error();
  // The server's authority is trusted again before the result is judged, so a failed expectation
  // cannot leave the stranger's in force.
  testing::trust_only(server.ca_file());
  EXPECT_TRUE(refused.starts_with("secure connection to localhost failed: certificate verify failed")) << refused;
}

TEST_F(Updates, UnwritableLocationIsToldBeforeDownloading) {
  publish(key.sign(release_file, kSigned));
  // One folder does not exist; the other exists, but files cannot be created in it, even by root.
  for (fs::path place : {dir.path() / "missing" / "velmor", fs::path("/proc/velmor")}) {
    SCOPED_TRACE(place.string());
    auto update = Updater::create(
        UpdaterSettings{{server.url("/latest.json")}, key.public_setting(), "0.3.36", place, "linux-x86_64"});
    ASSERT_TRUE(rt::block_on(update->check()).value());
    // Counted after the check, so the manifest request is already included and any increase would
    // come from the download.
    std::size_t requests = server.requested().size();
    std::string error = rt::block_on(update->download_and_install(nullptr)).error();
    EXPECT_TRUE(error.starts_with(fmt::format("cannot install the update: {} is not writable (",
                                              place.parent_path().string())))
        << error;
    // Root passes ordinary permission checks, so for root the refusal may come only when the file
    // is created, after a request. The error is expected either way; the count is compared for
    // other users only.
    if (getuid() != 0) {
      EXPECT_EQ(server.requested().size(), requests);
    }
  }
}

// Without a key no signature could be verified, so the check itself reports this instead of
// offering an update that could not be installed.
TEST_F(Updates, BuildWithoutAKeyCannotUpdate) {
  auto update = Updater::create(UpdaterSettings{{server.url("/latest.json")}, "", "0.3.36", installed, "linux-x86_64"});
  EXPECT_EQ(rt::block_on(update->check()).error(), "updates are not configured: this build has no update public key");
  EXPECT_EQ(parse_public_key("not a key").error(), "invalid update public key: not base64");
}

TEST(SemanticVersions, OrderFollowsSemver) {
  // Each version precedes the next.
  std::vector<std::string> ordered{"0.3.9",        "0.3.36",        "0.4.0-alpha",  "0.4.0-alpha.1", "0.4.0-alpha.beta",
                                   "0.4.0-beta.2", "0.4.0-beta.11", "0.4.0-rc.1",   "0.4.0",         "v0.10.0",
                                   "1.0.0"};
  // Comparing neighbours is enough for a consistent order. The list holds the pairs that plain
  // text comparison gets wrong: beta.2 comes before beta.11 by number, and 0.4.0-rc.1 before 0.4.0
  // although it is longer.
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    auto a = parse_semver(ordered[i]), b = parse_semver(ordered[i + 1]);
    ASSERT_TRUE(a && b) << ordered[i] << " " << ordered[i + 1];
    EXPECT_LT(compare_semver(*a, *b), 0) << ordered[i] << " < " << ordered[i + 1];
    // The reversed comparison must change sign, which catches a comparison that answers \"less\"
    // for both directions.
    EXPECT_GT(compare_semver(*b, *a), 0);
  }
  // Build metadata after the plus sign does not take part in the order, so a rebuild of the same
  // version is not an update.
  EXPECT_EQ(compare_semver(*parse_semver("1.2.3+build.7"), *parse_semver("1.2.3")), 0);
  // Malformed versions must be rejected, not repaired: too few or too many parts, leading zeros as
  // in 01.2.3 and 1.2.3-01, and empty pre-release parts as in 1.2.3- and rc..1.
  for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-rc..1", "1.2.3-01", "latest"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

}  // namespace
}  // namespace velmor
