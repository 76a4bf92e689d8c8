// The real application, started by WebKit's WebDriver on a private display, with its
// embedded interface: what a user's session of it does, driven from the page.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "support/private_desktop.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

extern char** environ;

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::WebDriverSession;

template <class T>
std::string rejection(const Result<T>& answer) {
  return answer.ok() ? "(it succeeded)" : answer.error();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct RealApp : ::testing::Test {
  testing::TempDir dir;

  void SetUp() override {
    testing::isolate_user_directories(dir.path());
    ASSERT_TRUE(testing::use_private_display());
  }

  std::unique_ptr<WebDriverSession> start(std::vector<std::string> arguments = {}) {
    auto session = WebDriverSession::start({VELMOR_BINARY, std::move(arguments)});
    if (!session) {
      ADD_FAILURE() << session.error();
      return nullptr;
    }
    auto app = std::move(session.value());
    if (!app->wait_until("return document.readyState === 'complete' && !!window.__VELMOR_INTERNALS__;")) {
      ADD_FAILURE() << "the page did not load";
    }
    return app;
  }

  // Launches the program once more, as the desktop does for a link; its exit status.
  std::optional<int> launch_again(std::vector<std::string> arguments) {
    std::vector<std::string> command{VELMOR_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, VELMOR_BINARY, nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    for (int waited = 0; waited < 600; ++waited) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
};

TEST_F(RealApp, MainWindowShowsTheEmbeddedInterfaceAndAnswersThroughTheBridge) {
  auto app = start();
  ASSERT_TRUE(app);
  // Opened on the entry file; the interface then routes (a signed-out user to sign-in).
  EXPECT_TRUE(app->url().value().starts_with("velmor-app://localhost/"));
  // The interface's bundle rendered into the root element: a signed-out user's sign-in page.
  EXPECT_TRUE(app->wait_until("return location.pathname === '/sign-in'"
                              " && document.getElementById('root').childElementCount > 0;"));
  EXPECT_EQ(app->run("return [document.title, document.documentElement.lang, window.__VELMOR_INTERNALS__.label,"
                     " document.documentElement.dataset.window];")
                .value(),
            Json::parse(R"(["Velmor", "en", "main", "main"])"));

  EXPECT_EQ(app->invoke("ping", {{"message", "x"}}).value(), "pong: x");
  EXPECT_EQ(app->invoke("ping_native").value(), "pong");
  EXPECT_EQ(app->invoke("app_version").value(), "0.3.36");
  EXPECT_EQ(rejection(app->invoke("no_such_command")), "Command no_such_command not found");
  EXPECT_EQ(rejection(app->invoke("plugin:window|set_size", {{"value", {{"Logical", {{"width", 1}, {"height", 1}}}}}})),
            "Command plugin:window|set_size not allowed by ACL");
  EXPECT_EQ(app->invoke("plugin:app|version").value(), "0.3.36");
  EXPECT_EQ(app->invoke("plugin:window|is_visible").value(), true);

  // The policy refuses an inline script while the hashed bundle runs.
  EXPECT_EQ(app->run("const seen = new Promise(ok => document.addEventListener('securitypolicyviolation',"
                     " e => ok(e.effectiveDirective), {once: true}));"
                     " const s = document.createElement('script'); s.textContent = 'window.injected = true';"
                     " document.body.appendChild(s);"
                     " return [await seen, !!window.injected, document.querySelector('script[type=module]').src"
                     "   .startsWith('velmor-app://localhost/assets/')];")
                .value(),
            Json::parse(R"(["script-src-elem", false, true])"));

  // Pages come in chunks of their own, fetched through the same protocol under the policy.
  ASSERT_TRUE(app->run("document.querySelector('a[href=\"/sign-up\"]').click(); return true;").ok());
  EXPECT_TRUE(app->wait_until("return location.pathname === '/sign-up' && [...document.querySelectorAll('h1')]"
                              ".some(h => h.textContent === 'Create your account');"));

  // Page events reach every window, this one included.
  EXPECT_EQ(app->run("return await new Promise(ok => {"
                     " window.__VELMOR_INTERNALS__.listen('cohost_ownership', ok);"
                     " window.__VELMOR_INTERNALS__.emit('cohost_ownership', {owner: 'main'}); });")
                .value(),
            Json::parse(R"({"owner": "main"})"));

  // The file system is closed until the user picks something in a dialog.
  EXPECT_EQ(rejection(app->invoke("plugin:fs|read_text_file", {{"path", "/etc/hostname"}})),
            "forbidden path: /etc/hostname");

  // A route of a companion window names no file and still gets the interface.
  ASSERT_TRUE(app->run("location.href = '/copilot-popout?meeting_id=42'; return true;").ok());
  EXPECT_TRUE(app->wait_until("return location.pathname === '/copilot-popout' && document.readyState === 'complete'"
                              " && document.getElementById('root') !== null"
                              " && document.querySelector('script[type=module]') !== null;"));
  EXPECT_EQ(app->run("return location.search;").value(), "?meeting_id=42");

  // The desktop knows the program as the handler of velmor:// links.
  auto data = std::filesystem::path(std::getenv("XDG_DATA_HOME"));
  auto entry = read_file(data / "applications" / "app.velmor.desktop-handler.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/velmor;"), std::string::npos) << entry;
  EXPECT_NE(entry.find(std::string("Exec=\"") + VELMOR_BINARY + "\" %u"), std::string::npos) << entry;
  auto defaults = read_file(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "mimeapps.list");
  EXPECT_NE(defaults.find("x-scheme-handler/velmor=app.velmor.desktop-handler.desktop"), std::string::npos) << defaults;
}

TEST_F(RealApp, ASecondLaunchRaisesMainAndHandsOverItsLink) {
  auto app = start({"velmor://auth?code=first"});
  ASSERT_TRUE(app);
  EXPECT_EQ(app->invoke("plugin:deep-link|get_current").value(), Json::parse(R"(["velmor://auth?code=first"])"));
  ASSERT_TRUE(app->run("window.links = []; window.__VELMOR_INTERNALS__.listen('deep-link://new-url',"
                       " urls => window.links.push(urls)); return true;").ok());

  ASSERT_TRUE(app->invoke("plugin:window|minimize").ok());
  ASSERT_TRUE(app->wait_until("return await window.__VELMOR_INTERNALS__.invoke('plugin:window|is_minimized');"));

  EXPECT_EQ(launch_again({"velmor://share/42"}), 0);
  EXPECT_TRUE(app->wait_until("return window.links.length === 1;"));
  EXPECT_EQ(app->run("return window.links;").value(), Json::parse(R"([["velmor://share/42"]])"));
  EXPECT_TRUE(app->wait_until(
      "const i = window.__VELMOR_INTERNALS__;"
      " return !(await i.invoke('plugin:window|is_minimized')) && await i.invoke('plugin:window|is_visible')"
      "   && await i.invoke('plugin:window|is_focused');"));

  // Closed to the tray and launched again without a link: shown again, no link event.
  ASSERT_TRUE(app->invoke("plugin:window|hide").ok());
  EXPECT_EQ(launch_again({}), 0);
  EXPECT_TRUE(app->wait_until("return await window.__VELMOR_INTERNALS__.invoke('plugin:window|is_visible');"));
  EXPECT_EQ(app->run("return window.links.length;").value(), 1);
  // The launch URLs stay those of the first launch.
  EXPECT_EQ(app->invoke("plugin:deep-link|get_current").value(), Json::parse(R"(["velmor://auth?code=first"])"));
}

// A link that comes while the main window's page does not listen (it is reloading, or its
// interface has not started yet) waits for the interface, which then acts on it. Started
// without a link: every new page routes the launch links again.
TEST_F(RealApp, ALinkThatComesWhileMainsPageIsAwayIsActedOnWhenItIsBack) {
  auto app = start();
  ASSERT_TRUE(app);
  // Hidden, so that showing it again tells the second launch was handled; the page away on
  // a document without the interface, so nothing listens.
  ASSERT_TRUE(app->invoke("plugin:window|hide").ok());
  ASSERT_TRUE(app->run("location.href = 'about:blank'; return true;").ok());
  ASSERT_TRUE(app->wait_until("return location.href === 'about:blank' && document.visibilityState === 'hidden';"));
  EXPECT_EQ(launch_again({"velmor://invite/held"}), 0);
  // Shown again: the second launch, link and all, has been handled.
  ASSERT_TRUE(app->wait_until("return document.visibilityState === 'visible';"));
  ASSERT_TRUE(app->navigate("velmor-app://localhost/").ok());
  EXPECT_TRUE(app->wait_until("return location.pathname === '/invite/held';"))
      << app->run("return location.pathname + ' ' + document.body.innerText.slice(0, 200);").value().dump();
}

}  // namespace
}  // namespace velmor
