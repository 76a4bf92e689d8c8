/*
 * Starts the local stop endpoint, talks to it over HTTP on its own port, and checks both the reply
 * and whether the stop routine ran. The routine is FakeStop's lambda, handed to the server at
 * start-up, and the server gives back the port and token that a request needs. A request passes
 * the HTTP parser, then the token check, and only then reaches the routine, whose result becomes a
 * 200, 500 or 504. The call count in FakeStop is the evidence that a refused request stopped
 * nothing. The last tests cover the start-up step that keeps the port and token in shared state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <vector>

#include "shell/http/server.hpp"
#include "shell/log.hpp"
#include "src/endpoints/control_server.hpp"
#include "src/lib.hpp"
#include "support/http_client.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using control_server::ControlServerInfo;
using testing::http_exchange;
using testing::http_request;

// A stop routine whose outcome the test chooses; it counts its calls and can be held
// until the test lets it go.
struct FakeStop {
  // Atomic because the routine runs outside the test's thread. It rises after any hold and before
  // a panic, so a held call is not counted until it is released, while a panicking one is.
  std::atomic<int> calls{0};
  // An error by default, so a test that leaves it alone and still reaches the routine gets a 500.
  Result<audio::StopRecordingResult> outcome = Err{"no recording in progress"};
  // This and the next flag are plain fields read without the mutex, so set them before posting the
  // request that will read them.
  bool hold = false;
  bool panics = false;
  std::mutex mutex;
  std::condition_variable released_changed;
  // Guarded by the mutex and never set back to false: after one release, later held calls pass
  // straight through.
  bool released = false;

  // The lambda keeps a pointer to this object, so the object must outlive the calls made through
  // it.
  control_server::StopRoutine routine() {
    return [this]() -> Result<audio::StopRecordingResult> {
      if (hold) {
        std::unique_lock lock(mutex);
        // The predicate covers a release that came before the wait began, as well as spurious
        // wake-ups.
        released_changed.wait(lock, [&] { return released; });
      }
      ++calls;
      if (panics) panic("stop routine failed");
      return outcome;
    };
  }
  void release() {
    // Setting the flag under the mutex keeps a waiter from missing the notification between
    // testing the flag and going to sleep.
    std::lock_guard lock(mutex);
    released = true;
    released_changed.notify_all();
  }
  // Lets a held routine go even when a failed ASSERT leaves the test before its own release.
  ~FakeStop() { release(); }
};

std::string upper_case(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char may hold.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class ControlServerTest : public ::testing::Test {
 protected:
  // Blocks until the spawn has answered, so the port can be used as soon as this returns. The
  // limit is how long the server waits for the stop routine before it gives up.
  ControlServerInfo start(std::chrono::milliseconds limit = control_server::kStopLimit) {
    auto spawned = rt::block_on(control_server::spawn(stop.routine(), limit));
    EXPECT_TRUE(spawned.ok()) << spawned.error();
    return spawned.value();
  }
  // A token of nullopt leaves the header out altogether, while an empty string sends the header
  // with an empty value. The two are separate cases in the token test.
  std::optional<testing::HttpReply> post_stop(const ControlServerInfo& info, std::optional<std::string> token,
                                              const std::string& body = {}) {
    std::vector<std::pair<std::string, std::string>> fields{{"Content-Type", "application/json"}};
    if (token) fields.emplace_back("X-Velmor-Token", *token);
    return http_exchange(info.port, http_request("POST", "/stop_recording", fields, body));
  }

  // The test framework builds a new fixture for each test, so the count starts at 0 every time.
  FakeStop stop;
};

TEST(ControlToken, IsSixtyFourLowerCaseHexDigitsAndNewEachTime) {
  // Used with regex_match, which must cover the whole string, so this also pins the length at
  // exactly 64.
  const std::regex hex64("[0-9a-f]{64}");
  auto first = control_server::generate_token();
  auto second = control_server::generate_token();
  EXPECT_TRUE(std::regex_match(first, hex64)) << first;
  EXPECT_TRUE(std::regex_match(second, hex64)) << second;
  EXPECT_NE(first, second);
}

TEST_F(ControlServerTest, WrongTokensAnswer401AndStopNothing) {
  auto info = start();
  std::string token = info.token;
  // Keeps the first 63 characters, so a comparison that ignored the last one would wrongly accept
  // the result.
  auto with_last = [&](char c) { return token.substr(0, 63) + c; };
  // Gives a character that differs from the input and is still a hex digit: 'a' becomes 'b', and
  // everything else becomes 'a'.
  auto other = [](char c) { return c == 'a' ? 'b' : 'a'; };
  struct Case {
    const char* what;
    std::optional<std::string> value;
  };
  // Several cases keep the length at 64 so that a length check alone cannot reject them: 1 + 63
  // for the first byte, 62 plus a two-byte sequence, and 32 + 1 + 31 for the tab.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"one short", token.substr(0, 63)},
      {"one long", token + "0"},
      {"last byte differs", with_last(other(token[63]))},
      {"first byte differs", std::string(1, other(token[0])) + token.substr(1)},
      {"upper case", upper_case(token)},
      {"byte above 126 at the right length", token.substr(0, 62) + "\xC3\xA9"},
      {"tab inside, right length", token.substr(0, 32) + "\t" + token.substr(33)},
  };
  // One server takes all the cases, so this also shows that a refused token does not bring it
  // down.
  for (const auto& c : cases) {
    auto reply = post_stop(info, c.value);
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->status, 401) << c.what;
    EXPECT_EQ(reply->body, "bad token") << c.what;
    EXPECT_EQ(reply->header("content-type"), "text/plain; charset=utf-8") << c.what;
  }
  EXPECT_EQ(stop.calls, 0);
}

TEST_F(ControlServerTest, ControlBytesInTheTokenAreRefusedBeforeTheHandler) {
  auto info = start();
  // The HTTP parser itself refuses a field value with a control byte.
  auto reply = post_stop(info, info.token.substr(0, 32) + "\x01" + info.token.substr(33));
  ASSERT_TRUE(reply);
  // The 400 instead of 401 is what shows that the token check was not reached. A tab, which HTTP
  // allows inside a field value, does get as far as the 401.
  EXPECT_EQ(reply->status, 400);
  EXPECT_EQ(stop.calls, 0);
}

TEST_F(ControlServerTest, RightTokenStopsTheRecordingAndAnswersItsResult) {
  // 12.5 has an exact binary form, so the number in the expected JSON text below involves no
  // rounding.
  stop.outcome = audio::StopRecordingResult{12.5, 2};
  auto info = start();
  auto reply = post_stop(info, info.token, R"({"ignored": true})");  // a body is not read
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"({"duration_seconds":12.5,"channels":2})");
  EXPECT_EQ(reply->header("content-type"), "application/json");
  EXPECT_EQ(reply->header("access-control-allow-origin"), "*");
  EXPECT_EQ(stop.calls, 1);
}

// Another local program holding more connections than the endpoint keeps open, each
// having sent a byte, cannot keep the pill's stop from being answered.
TEST_F(ControlServerTest, IdleConnectionsOfAnotherProgramDoNotLockOutTheStop) {
  stop.outcome = audio::StopRecordingResult{3.0, 1};
  auto info = start();
  std::vector<std::unique_ptr<testing::OpenConnection>> idle;
  // Each connection sends only the first letter of a request line and never completes it. Twice
  // the limit guarantees that the server is over its cap when the real request comes. The vector
  // keeps the connections open until the test ends.
  for (std::size_t i = 0; i < 2 * http::kMaxConcurrentConnections; ++i) {
    idle.push_back(std::make_unique<testing::OpenConnection>(info.port, "P"));
  }
  auto reply = post_stop(info, info.token);
  ASSERT_TRUE(reply) << "the stop went unanswered";
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(stop.calls, 1);
}

TEST_F(ControlServerTest, AChunkedRequestIsRefusedAndTheEndpointStaysUp) {
  stop.outcome = audio::StopRecordingResult{1.0, 1};
  auto info = start();
  // The final chunk arriving a byte per segment once aborted builds with assertions.
  auto refused = testing::http_exchange_byte_by_byte(
      info.port, "POST /stop_recording HTTP/1.1\r\nX-Velmor-Token: " + info.token +
                     "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
  ASSERT_TRUE(refused);
  // The token is right, so 411 (length required) comes from the chunked framing and not from the
  // token check.
  EXPECT_EQ(refused->status, 411);
  EXPECT_EQ(stop.calls, 0);
  auto reply = post_stop(info, info.token);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(stop.calls, 1);
}

TEST_F(ControlServerTest, StopFailuresAnswer500WithTheirText) {
  auto info = start();
  auto reply = post_stop(info, info.token);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(reply->body, "no recording in progress");
  EXPECT_EQ(reply->header("content-type"), "text/plain; charset=utf-8");

  std::atomic<int> panics{0};
  // The hook counts the panic in a local variable, so it must not stay installed beyond this test.
  auto previous = set_panic_hook([&](const PanicInfo&) { ++panics; });
  stop.panics = true;
  auto broken = post_stop(info, info.token);
  // Restored before the ASSERT below, which could otherwise leave the test with the hook still
  // referring to a dead local.
  set_panic_hook(previous);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 500);
  EXPECT_EQ(broken->body, "join error: task panicked with message \"stop routine failed\"");
  EXPECT_EQ(panics, 1);
}

TEST_F(ControlServerTest, StuckStopAnswers504AndStillFinishesLater) {
  stop.hold = true;
  stop.outcome = audio::StopRecordingResult{3.0, 1};
  // A short limit makes the server give up within the test's patience, while the routine is still
  // blocked in its hold.
  auto info = start(300ms);
  auto reply = post_stop(info, info.token);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 504);
  // The wording is fixed and does not follow the limit passed to start, which is 300 ms here.
  EXPECT_EQ(reply->body, "stop_recording exceeded 8s — native side stuck");
  EXPECT_EQ(reply->header("content-type"), "text/plain; charset=utf-8");

  stop.release();  // the job was not cancelled: it completes on its own
  // Nothing signals the test when the routine finishes, so it polls the count. The 10 s deadline
  // turns a job that never completes into a failed check instead of a hang.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (stop.calls == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(stop.calls, 1);
}

TEST_F(ControlServerTest, PreflightOtherMethodsAndPathsStopNothing) {
  auto info = start();
  // Sent without a token, as a browser's preflight carries no custom header values. It has to
  // succeed, or the browser would not send the real POST.
  auto preflight = http_exchange(info.port, http_request("OPTIONS", "/stop_recording",
                                                         {{"Origin", "velmor-app://localhost"},
                                                          {"Access-Control-Request-Method", "POST"},
                                                          {"Access-Control-Request-Headers", "x-velmor-token,content-type"}}));
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 200);
  EXPECT_EQ(preflight->header("access-control-allow-origin"), "*");
  EXPECT_EQ(preflight->header("access-control-allow-headers"), "*");
  EXPECT_EQ(preflight->header("access-control-allow-methods"), "*");

  // The token is valid here and in the next request, so 405 and 404 can only come from the method
  // and the path.
  auto get = http_exchange(info.port, http_request("GET", "/stop_recording", {{"x-velmor-token", info.token}}));
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  auto elsewhere = http_exchange(info.port, http_request("POST", "/stop", {{"x-velmor-token", info.token}}));
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 404);
  EXPECT_EQ(elsewhere->header("access-control-allow-origin"), "*");
  EXPECT_EQ(stop.calls, 0);
}

TEST_F(ControlServerTest, StartUpStepStoresWhereTheEndpointListens) {
  std::vector<std::string> lines;
  log::Settings settings;
  settings.to_stdout = false;
  // The observer writes to a local vector, so the logger is configured afresh at the end, before
  // that vector goes away.
  settings.observer = [&](std::string_view line) { lines.emplace_back(line); };
  log::configure(settings);

  ControlServerState state;
  control_server::start_and_store(state, stop.routine());
  // Copies the value out and drops the lock at the end of the statement, so it is not held during
  // the request below.
  auto stored = *state.lock();
  ASSERT_TRUE(stored.has_value());
  auto reply = post_stop(*stored, stored->token);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 500);  // reached the stop routine: port and token are the live ones
  EXPECT_EQ(stop.calls, 1);

  // The token appears in no log line; the address does.
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) EXPECT_EQ(line.find(stored->token), std::string::npos) << line;
  EXPECT_NE(lines.front().find("[velmor_lib::control_server][INFO] control_server · listening on 127.0.0.1:" +
                               std::to_string(stored->port)),
            std::string::npos)
      << lines.front();

  // Emptied so that the size check below counts just the line from the failed spawn.
  lines.clear();
  ControlServerState failed;
  // Handing in the error directly exercises the failure branch without having to occupy a port.
  control_server::store_spawn_result(failed, Err{"control server bind failed: Address already in use"});
  EXPECT_FALSE(failed.lock()->has_value());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[velmor_lib][ERROR] control_server · spawn failed: control server bind failed: "
                          "Address already in use"),
            std::string::npos)
      << lines[0];
  log::configure({});
}

TEST_F(ControlServerTest, PoisonedStateDropsTheInformation) {
  ControlServerState state;
  try {
    // The exception unwinds through this scope while the guard is held, which is how the state
    // comes to be poisoned.
    auto guard = state.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  control_server::start_and_store(state, stop.routine());
  // The state can still be locked and read after poisoning. It is empty because start_and_store
  // returned normally without storing anything.
  EXPECT_FALSE(state.lock()->has_value());
}

}  // namespace
}  // namespace velmor
