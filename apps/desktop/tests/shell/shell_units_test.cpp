/*
 * Checks the parts of the shell that work without a window: reading and writing bridge messages,
 * holding events for a page that is not listening, serving assets, and deciding which paths and
 * addresses are let through. Most checks feed in literal values and compare the answer exactly,
 * including error texts. The event test replays short step lists through a small model of a
 * window, and the path test builds real folders and symbolic links, because its answers depend on
 * what is on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/asset_protocol.hpp"
#include "shell/bridge.hpp"
#include "shell/deep_link.hpp"
#include "shell/fs_scope.hpp"
#include "shell/held_events.hpp"
#include "shell/opener.hpp"
#include "support/temp_dir.hpp"

namespace velmor {
namespace {

TEST(BridgeWire, CallsAreReadAndBadOnesNamed) {
  auto call = shell::parse_bridge_call(R"({"command":"ping","args":{"message":"x"}})");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call.value().command, "ping");
  EXPECT_EQ(call.value().args, Json({{"message", "x"}}));
  // Null arguments count as none and become an empty object, so a command handler can look up keys
  // without a null check. Other values that are not objects are refused, as the last bad case
  // shows with an array.
  EXPECT_EQ(shell::parse_bridge_call(R"({"command":"ping","args":null})").value().args, Json::object());

  struct Case {
    const char* message;
    const char* error;
  };
  // Text that does not parse and valid JSON of the wrong shape share one message. Once the command
  // name is known, the error carries it.
  const Case bad[] = {
      {"not json", "invalid bridge message: not a JSON object"},
      {R"(["ping"])", "invalid bridge message: not a JSON object"},
      {R"({"args":{}})", "invalid bridge message: no command name"},
      {R"({"command":"ping","args":[1]})", "invalid args for command ping: expected an object"},
  };
  for (const auto& c : bad) {
    auto parsed = shell::parse_bridge_call(c.message);
    ASSERT_FALSE(parsed.ok()) << c.message;
    EXPECT_EQ(parsed.error(), c.error);
  }
  // Replies are compared as text, so the order of the keys and the lack of blanks count too.
  EXPECT_EQ(shell::bridge_reply(Json("pong: x")), R"({"ok":true,"value":"pong: x"})");
  EXPECT_EQ(shell::bridge_reply(Err{"no"}), R"({"ok":false,"error":"no"})");
}

TEST(BridgeWire, ScriptsCarryTextAsSafeLiterals) {
  // A label or payload can never end the script's string literal or tag.
  std::string internals = shell::internals_script("main\"</script>\u2028");
  EXPECT_NE(internals.find(R"(label: "main\"</script>\u2028")"), std::string::npos);
  // The payload goes in as an object literal, not as a quoted string, so the page needs no parsing
  // step. The leading && makes the script do nothing in a document that has no internals object.
  EXPECT_EQ(shell::event_delivery_script("x", Json{{"t", "a\"b"}}),
            R"(window.__VELMOR_INTERNALS__ && window.__VELMOR_INTERNALS__.__deliver("x", {"t":"a\"b"});)");
}

// The held events of a window, driven as the window drives them: a delivery reaches the
// page while it listens and is held otherwise; a page that starts listening is handed what
// was held; a reload ends the document (and its listening).
struct HeldEventsWindow {
  // The object under test. The other fields model the page around it, and `capped` gathers the
  // reports of event kinds that lost deliveries.
  shell::HeldEvents held;
  bool listening = false;
  std::vector<std::string> page;  // what the current document was given, in order
  std::vector<std::string> capped;

  void step(const std::string& step) {
    if (step == "listen") {
      listening = true;
      // Events are handed over kind by kind, so order holds within a kind but not between kinds:
      // after f1, e1, f2 the page gets f1, f2, e1.
      for (const char* event : {"transcript_final", "transcript_error"})
        for (auto& delivery : held.hand_over(event)) page.push_back(std::move(delivery));
    } else if (step == "reload") {
      listening = false;
      // Cleared so that the final comparison sees only what the last document received, which
      // makes a repeated delivery distinguishable from one left over.
      page.clear();
      held.document_gone();
    } else {
      // "f3": the third final, "e1": the first error
      const std::string event = step[0] == 'f' ? "transcript_final" : "transcript_error";
      if (listening) {
        page.push_back(step);
        // A direct delivery is reported too, because the page may be reloaded before acting on it
        // and the latest finals then have to be handed out again.
        held.delivered(event, step);
      } else {
        held.hold(event, step);
      }
    }
    // Asked after each step, so an entry appears once per report. A kind listed twice in `capped`
    // was reported on two separate occasions.
    for (auto& event : held.newly_capped()) capped.push_back(std::move(event));
  }
};

TEST(HeldEvents, APageGetsWhatItMissedAndWhatThePageBeforeMayNotHaveActedOn) {
  struct Case {
    const char* name;
    std::size_t limit;
    std::size_t resent;
    std::vector<std::string> steps;
    std::vector<std::string> page;
    std::vector<std::string> capped;
  };
  // With a limit of 3, f1 to f5 leave f3, f4 and f5, and the overflow is reported once at f4.
  // Listening empties the store, so f9 overflows it anew and gives the second report. In the last
  // case three finals return after the reload, but the limit of 2 keeps only f2 and f3.
  const Case cases[] = {
      {"what came while nobody listened, in order", 10, 2, {"f1", "e1", "f2", "listen"}, {"f1", "f2", "e1"}, {}},
      {"the finals handed last come again after a reload, before what came meanwhile",
       10, 2, {"listen", "f1", "f2", "f3", "e1", "reload", "f4", "listen"}, {"f2", "f3", "f4"}, {}},
      {"two reloads close together: a hand-over counts as handed",
       10, 5, {"listen", "f1", "f2", "reload", "listen", "reload", "listen"}, {"f1", "f2"}, {}},
      {"over the cap the oldest go, reported once until handed over",
       3, 0, {"f1", "f2", "f3", "f4", "f5", "listen", "reload", "f6", "f7", "f8", "f9", "listen"}, {"f7", "f8", "f9"},
       {"transcript_final", "transcript_final"}},
      {"a hand-over longer than the finals handed again counts whole",
       10, 2, {"f1", "f2", "f3", "listen", "f4", "reload", "listen"}, {"f1", "f2", "f3", "f4"}, {}},
      {"finals handed again count towards the cap",
       2, 3, {"listen", "f1", "f2", "f3", "reload", "listen"}, {"f2", "f3"}, {"transcript_final"}},
  };
  for (const Case& c : cases) {
    // Only the finals are named for handing out again, which is why e1 in the second case does not
    // return after the reload.
    HeldEventsWindow window{shell::HeldEvents({"transcript_final", "transcript_error"}, c.limit,
                                              shell::ResentEvents{{"transcript_final"}, c.resent})};
    for (const std::string& step : c.steps) window.step(step);
    EXPECT_EQ(window.page, c.page) << c.name;
    EXPECT_EQ(window.capped, c.capped) << c.name;
  }
}

TEST(AssetProtocol, PagesGetThePolicyWithAFreshNonceFilesDoNot) {
  // Every path except the script answers with HTML, so a route such as /floating-pill gets a page
  // as well.
  shell::AssetSource source = [](std::string_view path) -> std::optional<shell::Asset> {
    if (path == "/app.js") return shell::Asset{"js", "text/javascript"};
    return shell::Asset{"<html>", "text/html"};
  };
  std::vector<std::string> nonces;
  // Records each nonce it is given. The count then shows how often a policy was built: twice for
  // three requests, since the script asks for none.
  shell::SecurityPolicy policy = [&](std::string_view nonce) {
    nonces.emplace_back(nonce);
    return "script-src 'self' 'nonce-" + std::string(nonce) + "'";
  };
  auto page = shell::serve_asset(source, policy, "/floating-pill");
  auto again = shell::serve_asset(source, policy, "/index.html");
  auto script = shell::serve_asset(source, policy, "/app.js");
  ASSERT_EQ(page.headers.size(), 1u);
  EXPECT_EQ(page.headers[0].first, "Content-Security-Policy");
  EXPECT_EQ(page.headers[0].second, "script-src 'self' 'nonce-" + nonces[0] + "'");
  ASSERT_EQ(nonces.size(), 2u);
  EXPECT_NE(nonces[0], nonces[1]);
  EXPECT_EQ(nonces[0].size(), 24u);
  EXPECT_TRUE(script.headers.empty());
  EXPECT_EQ(script.body, "js");
  EXPECT_EQ(script.content_type, "text/javascript");
}

TEST(FsScope, OnlyPickedFilesAndWhatIsBelowPickedFolders) {
  testing::TempDir dir;
  auto root = dir.path();
  // The name "pickedother" begins with "picked", so a scope that compared plain text prefixes
  // would wrongly let it through.
  std::filesystem::create_directories(root / "picked/sub");
  std::filesystem::create_directories(root / "pickedother");
  std::filesystem::create_directories(root / "elsewhere");
  std::ofstream(root / "picked/sub/a.txt") << "a";
  std::ofstream(root / "elsewhere/secret.txt") << "s";
  std::ofstream(root / "file.pdf") << "f";
  std::filesystem::create_symlink(root / "elsewhere", root / "picked/link");
  std::filesystem::create_symlink(root / "elsewhere/new.txt", root / "picked/dangling");
  // The target is relative and is resolved from the folder holding the link, not from the working
  // directory.
  std::filesystem::create_symlink("sub/a.txt", root / "picked/inner");

  shell::FsScope scope;
  EXPECT_FALSE(scope.allows(root / "file.pdf"));
  scope.allow_file(root / "file.pdf");
  scope.allow_directory(root / "picked");
  scope.allow_file(root / "new" / "saved.pdf");  // a save dialog's path that does not exist yet

  EXPECT_TRUE(scope.allows(root / "file.pdf"));
  EXPECT_TRUE(scope.allows(root / "picked"));
  EXPECT_TRUE(scope.allows(root / "picked/sub/a.txt"));
  EXPECT_TRUE(scope.allows(root / "picked/sub/new.txt"));
  EXPECT_TRUE(scope.allows(root / "new/saved.pdf"));
  EXPECT_FALSE(scope.allows(root / "pickedother"));
  EXPECT_FALSE(scope.allows(root / "elsewhere/secret.txt"));
  EXPECT_FALSE(scope.allows(root / "picked/../elsewhere/secret.txt"));
  EXPECT_FALSE(scope.allows(root / "picked/link/secret.txt"));  // a link out of the folder
  EXPECT_FALSE(scope.allows("picked/sub/a.txt"));                // relative
  // Allowing new/saved.pdf covers that one file and does not open the folder around it.
  EXPECT_FALSE(scope.allows(root / "new"));
  EXPECT_FALSE(scope.allows(root / "picked/dangling"));  // would create elsewhere/new.txt
  // The missing folder must not stop the dots from being followed: the path still leads to
  // elsewhere/secret.txt.
  EXPECT_FALSE(scope.allows(root / "picked/missing/../../elsewhere/secret.txt"));
  // The NUL byte is added as a std::string, since a literal would be cut there, as would the path
  // in a system call.
  EXPECT_FALSE(scope.allows(root.string() + "/elsewhere/x" + std::string(1, '\0') + "/../../.." + root.string() + "/picked"));

  // Allowed paths answer where they lead.
  auto real = shell::resolve_path(root).value();
  EXPECT_EQ(scope.reach(root / "picked/inner"), real / "picked/sub/a.txt");
  // The dots fold away and the last two parts do not exist, yet the answer is a full path:
  // sub/./../sub/new/deeper becomes sub/new/deeper.
  EXPECT_EQ(scope.reach(root / "picked/sub/./../sub/new/deeper"), real / "picked/sub/new/deeper");
}

TEST(Opener, WebMailAndSettingsAddressesOnly) {
  // Schemes are compared without regard to case. Only the yes-or-no check is called for these, so
  // the test starts no browser or mail program.
  for (const char* url : {"https://velmor.app/x", "http://example.com", "HTTPS://EXAMPLE.COM", "mailto:a@b.c",
                          "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
                          "ms-settings:privacy-microphone"}) {
    EXPECT_TRUE(shell::may_open_externally(url)) << url;
  }
  // A permitted scheme alone is not enough: "https:" and "mailto:" have nothing after them, and
  // "http:/relative" lacks the second slash.
  for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "velmor://auth", "smb://host/x",
                          "https:", "http:/relative", "mailto:", "", "steam://run/1"}) {
    EXPECT_FALSE(shell::may_open_externally(url)) << url;
  }
  // Control bytes would cut or end the address the handler is given.
  for (std::string url : {std::string("http://x") + '\0' + "@evil", std::string("https://a\nb"), std::string("https://a\x7f")}) {
    EXPECT_FALSE(shell::may_open_externally(url)) << url;
  }
  EXPECT_EQ(shell::open_externally(std::string("http://x") + '\0' + "y").error(),
            "not allowed to open an address with control characters");
  EXPECT_FALSE(shell::open_externally("file:///etc/passwd").ok());
}

TEST(DeepLinks, DesktopEntryExecQuotesThePath) {
  EXPECT_EQ(shell::desktop_exec_line("/opt/velmor/velmor"), R"("/opt/velmor/velmor" %u)");
  // A percent sign starts a field code in an Exec line, so a literal one is doubled. The quote and
  // the dollar sign need a backslash inside quotes, and that backslash is doubled again because
  // the entry's string value is unescaped first.
  EXPECT_EQ(shell::desktop_exec_line("/home/a b/$x\"100%/velmor"), R"("/home/a b/\\$x\\"100%%/velmor" %u)");
}

TEST(DeepLinks, OnlyTheirSchemesUrlsAreTaken) {
  shell::DeepLinkPlugin plugin({"velmor"});
  // Matching ignores case but the URL is returned as written. The bare "velmor:" and the longer
  // scheme "velmorx" are both left out.
  EXPECT_EQ(plugin.urls_in({"--automation", "velmor://auth?code=1", "https://x", "VELMOR://share/2", "velmor:", "velmorx://a"}),
            (std::vector<std::string>{"velmor://auth?code=1", "VELMOR://share/2"}));
}

}  // namespace
}  // namespace velmor
