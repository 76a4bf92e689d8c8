// A new account in the real application, against a backend stand-in: sign-up, onboarding
// (where the legal documents are accepted), authenticator set-up with codes computed here
// as an authenticator app computes them, the dashboard, and at the next sign-in the
// challenge that a password alone does not pass.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "support/standin.hpp"
#include "support/webdriver.hpp"

namespace velmor {
namespace {

using testing::WebDriverSession;

// The current code of an authenticator app for a base32 `secret` (HMAC-SHA1, 30 s, 6 digits).
std::string totp_code(const std::string& secret) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::vector<unsigned char> key;
  unsigned value = 0;
  int bits = 0;
  for (char c : secret) {
    auto index = alphabet.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (index == std::string::npos) continue;
    value = (value << 5) | static_cast<unsigned>(index);
    bits += 5;
    if (bits >= 8) {
      key.push_back(static_cast<unsigned char>((value >> (bits - 8)) & 0xff));
      bits -= 8;
    }
  }
  auto counter = static_cast<std::uint64_t>(std::time(nullptr) / 30);
  unsigned char message[8];
  for (int i = 7; i >= 0; --i, counter >>= 8) message[i] = static_cast<unsigned char>(counter & 0xff);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), message, sizeof message, digest, &length);
  int offset = digest[length - 1] & 0x0f;
  std::uint32_t number = (static_cast<std::uint32_t>(digest[offset] & 0x7f) << 24) |
                         (static_cast<std::uint32_t>(digest[offset + 1]) << 16) |
                         (static_cast<std::uint32_t>(digest[offset + 2]) << 8) | digest[offset + 3];
  std::string code = std::to_string(number % 1000000);
  return std::string(6 - code.size(), '0') + code;
}

// Page helpers: type into a labelled field as a user would, and click an enabled button
// (or a radio) by its text; each answers whether it found its target.
constexpr const char* kPageHelpers = R"JS(
  const type = (label, value) => {
    const input = [...document.querySelectorAll('input')].find(i =>
      i.getAttribute('aria-label') === label || (i.labels && [...i.labels].some(l => l.textContent.trim() === label)));
    if (!input) return false;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', {bubbles: true}));
    return true;
  };
  const click = (text) => {
    const target = [...document.querySelectorAll('button')].find(b => b.textContent.trim().startsWith(text) && !b.disabled)
      || [...document.querySelectorAll('[role=radio]')].find(r => r.textContent.includes(text));
    if (!target) return false;
    target.click();
    return true;
  };
)JS";

// Opens the command palette with its shortcut (where it is closed) and types `text` into
// its search field; answers whether the field was there.
constexpr const char* kPaletteSearch = R"JS(
  const search = (text) => {
    const placeholder = 'Search meetings, people, docs, tasks';
    let field = [...document.querySelectorAll('input')].find(i => (i.placeholder || '').startsWith(placeholder));
    if (!field) {
      dispatchEvent(new KeyboardEvent('keydown', {key: 'k', ctrlKey: true, bubbles: true}));
      return false;
    }
    if (field.value !== text) {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, text);
      field.dispatchEvent(new Event('input', {bubbles: true}));
    }
    return true;
  };
)JS";

struct Page {
  WebDriverSession& app;
  // Repeats `body` (after the helpers) until it answers true.
  bool until(const std::string& body) { return app.wait_until(std::string(kPageHelpers) + body); }
  bool at(const std::string& path) { return app.wait_until("return location.pathname === '" + path + "';"); }
  std::string shown() { return app.run("return location.pathname + ' ' + document.body.innerText.slice(0, 400);").value().dump(); }
  void screenshot(const std::string& name) {
    if (const char* dir = std::getenv("VELMOR_SCREENSHOTS")) (void)app.save_screenshot(std::string(dir) + "/" + name + ".png");
  }
};

TEST(AccountGatesE2e, NewAccountReachesTheDashboardThroughOnboardingAndBothGates) {
  auto started = testing::AppOnStandIn::start(Json::parse(R"({
    "anyTable": true,
    "ownerColumns": {"profiles": "id", "legal_acceptances": "user_id", "consent_attestations": "user_id"},
    "defaults": {"legal_acceptances": {"accepted_at": "$now"}},
    "auth": {"autoconfirm": true, "minPasswordLength": 12, "newUserRows": [{"table": "profiles",
      "row": {"id": "$user.id", "email": "$user.email", "full_name": "$user.user_metadata.full_name"}}]}
  })"));
  ASSERT_TRUE(started) << started.error();
  Page page{started.value()->app()};
  auto& backend = *started.value()->backend;

  ASSERT_TRUE(page.app.run("location.href = '/sign-up'; return true;").ok());
  ASSERT_TRUE(page.until("return location.pathname === '/sign-up' && type('Full name', 'Nia Newcomer') &&"
                         " type('Email', 'nia@example.com') && type('Password', 'a long enough password') &&"
                         " type('Confirm password', 'a long enough password') && click('Create account');"));
  ASSERT_TRUE(page.at("/onboarding")) << page.shown();

  // Onboarding, the shortest way through; the agreements step records the documents.
  ASSERT_TRUE(page.until("return click(\"Let's go\");"));
  ASSERT_TRUE(page.until("return document.body.innerText.includes('Step 1 of 7') && click('Continue');"));
  ASSERT_TRUE(page.until("const boxes = [...document.querySelectorAll('[role=checkbox]')];"
                         " if (!document.body.innerText.includes('Step 2 of 7') || boxes.length !== 5) return false;"
                         " boxes.forEach(b => b.getAttribute('aria-checked') !== 'true' && b.click()); return true;"));
  ASSERT_TRUE(page.until("return click('Agree and continue');")) << page.shown();
  ASSERT_TRUE(page.until("return document.body.innerText.includes('Step 3 of 7') && click('Standard');")) << page.shown();
  ASSERT_TRUE(page.until("return click('Continue');"));
  ASSERT_TRUE(page.until("return document.body.innerText.includes('Step 4 of 7') && click('Skip for now');"));
  ASSERT_TRUE(page.until("return !document.body.innerText.includes('Step 4 of 7') && click('Skip for now');"));
  ASSERT_TRUE(page.until("return document.body.innerText.includes('Connect your tools') && click('Continue');"));
  ASSERT_TRUE(page.until("return click('Finish setup');"));
  ASSERT_TRUE(page.until("return click('Enter Velmor');")) << page.shown();

  // The two-step gate: no method yet, so set one up.
  ASSERT_TRUE(page.at("/mfa/setup")) << page.shown();
  ASSERT_TRUE(page.until("return !!document.querySelector('[data-testid=totp-secret]');"));
  page.screenshot("app-mfa-setup");
  auto secret = page.app.run("return document.querySelector('[data-testid=totp-secret]').textContent.trim();");
  ASSERT_TRUE(secret) << secret.error();
  ASSERT_TRUE(page.until("return type('Verification code', '" + totp_code(secret.value().get<std::string>()) +
                         "') && click('Verify & turn on');"));
  ASSERT_TRUE(page.at("/")) << page.shown();
  ASSERT_TRUE(page.until("const name = document.querySelector('[data-testid=sidebar-user-name]');"
                         " return !!name && name.textContent === 'Nia Newcomer';"))
      << page.shown();

  auto acceptances = backend.rows("legal_acceptances");
  ASSERT_TRUE(acceptances) << acceptances.error();
  EXPECT_EQ(acceptances.value().size(), 5u);
  auto consents = backend.rows("consent_attestations");
  ASSERT_TRUE(consents) << consents.error();
  EXPECT_EQ(consents.value().size(), 1u);

  // A meeting of hers that the page before the second step must not reveal.
  auto profiles = backend.rows("profiles");
  ASSERT_TRUE(profiles && profiles.value().size() == 1u);
  const std::string user_id = profiles.value()[0].at("id").get<std::string>();
  ASSERT_TRUE(backend.control("POST", "/tables/meetings",
                              {{"rows", Json::array({{{"owner_id", user_id},
                                                      {"title", "Secret acquisition board call"},
                                                      {"status", "completed"},
                                                      {"kind", "meeting"},
                                                      {"created_at", "2026-03-02T10:00:00Z"}}})}}));

  // The next sign-in is a new session: the password alone stops at the challenge.
  ASSERT_TRUE(page.until("return click('Sign out');"));
  ASSERT_TRUE(page.at("/sign-in")) << page.shown();
  ASSERT_TRUE(page.until("return type('Email', 'nia@example.com') && type('Password', 'a long enough password') &&"
                         " click('Sign in');"));
  ASSERT_TRUE(page.at("/mfa/challenge")) << page.shown();
  ASSERT_TRUE(page.until("return document.body.innerText.includes('Enter the 6-digit code from your authenticator app.');"));
  page.screenshot("app-mfa-challenge");
  // The palette opens here too, but it searches nothing of the account yet.
  EXPECT_TRUE(page.until(std::string(kPaletteSearch) + "return search('secret') && document.body.innerText.includes('Command palette');"))
      << page.shown();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_FALSE(page.app.run("return document.body.innerText.includes('Secret acquisition board call');").value().get<bool>())
      << page.shown();
  page.screenshot("app-mfa-challenge-palette");
  ASSERT_TRUE(page.app.run("dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"
                           " document.activeElement?.blur(); return true;").ok());
  ASSERT_TRUE(page.app.run("history.pushState(null, '', '/'); dispatchEvent(new PopStateEvent('popstate')); return true;").ok());
  ASSERT_TRUE(page.at("/mfa/challenge")) << page.shown();
  ASSERT_TRUE(page.until("return type('Verification code', '" + totp_code(secret.value().get<std::string>()) +
                         "') && click('Verify');"));
  ASSERT_TRUE(page.at("/")) << page.shown();
  EXPECT_TRUE(page.until("return !!document.querySelector('[data-testid=sidebar-user-name]');")) << page.shown();
  // Past the gate the same search finds her meeting.
  EXPECT_TRUE(page.until(std::string(kPaletteSearch) +
                         "search('secret'); return document.body.innerText.includes('Secret acquisition board call');"))
      << page.shown();
}

}  // namespace
}  // namespace velmor
