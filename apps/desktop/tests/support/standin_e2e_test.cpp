// The real application pointed at a backend stand-in that the test started, without a
// build of its own: a sign-up confirmation mailed by the backend comes back through a
// velmor:// link into the running application, which finishes the sign-up.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "support/standin.hpp"
#include "support/webdriver.hpp"

extern char** environ;

namespace velmor {
namespace {

using namespace std::chrono_literals;

// Launches the program once more with `link`, as the desktop does for a clicked link.
std::optional<int> open_link(const std::string& link) {
  std::vector<std::string> command{VELMOR_BINARY, link};
  std::vector<char*> argv;
  for (auto& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, VELMOR_BINARY, nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandInE2e, MailedSignUpLinkComesBackIntoTheRunningApplication) {
  auto started = testing::AppOnStandIn::start(Json::parse(R"({
    "tables": {"profiles": []},
    "ownerColumns": {"profiles": "id"},
    "auth": {"minPasswordLength": 12, "newUserRows": [{"table": "profiles",
      "row": {"id": "$user.id", "email": "$user.email", "full_name": "$user.user_metadata.full_name"}}]}
  })"));
  ASSERT_TRUE(started) << started.error();
  auto& app = started.value()->session;
  auto& backend = *started.value()->backend;

  ASSERT_TRUE(app->run("location.href = '/sign-up'; return true;").ok());
  ASSERT_TRUE(app->wait_until("return !!document.querySelector('form') && location.pathname === '/sign-up';"));
  // The driver's own keystrokes and click, as a user's: a script's synthetic input right
  // after the page appeared could be lost to its first renders.
  ASSERT_TRUE(app->type_into("form input[autocomplete=name]", "Nia Newcomer").ok());
  ASSERT_TRUE(app->type_into("form input[type=email]", "nia@example.com").ok());
  ASSERT_TRUE(app->type_into("form input[placeholder='At least 12 characters']", "a long enough password").ok());
  ASSERT_TRUE(app->type_into("form input[placeholder='Re-enter password']", "a long enough password").ok());
  ASSERT_TRUE(app->click("form button[type=submit]").ok());
  ASSERT_TRUE(app->wait_until("return location.pathname === '/verify-email';"))
      << app->run("return location.href + ' ' + document.body.innerText;").value();

  auto mails = backend.mails();
  ASSERT_TRUE(mails) << mails.error();
  ASSERT_EQ(mails.value().size(), 1u);
  EXPECT_EQ(mails.value()[0]["redirectTo"], "velmor://auth/callback?next=%2Fsign-in");
  auto link = mails.value()[0]["link"].get<std::string>();

  // The mail client opens the link: the running application exchanges its code, and the
  // new user, signed in, goes on to onboarding.
  EXPECT_EQ(open_link(link), 0);
  EXPECT_TRUE(app->wait_until("return location.pathname === '/onboarding';"))
      << app->run("return location.href;").value();
  auto profiles = backend.rows("profiles");
  ASSERT_TRUE(profiles) << profiles.error();
  EXPECT_EQ(profiles.value()[0]["full_name"], "Nia Newcomer");
}

}  // namespace
}  // namespace velmor
