/*
 * Sends commands by name through the real dispatcher and compares the answers, error texts
 * included, with the exact strings expected. Each dispatcher test builds its own Dispatch, whose
 * call turns the callback-style answer into a value the test can wait for. The last test skips the
 * dispatcher and feeds JSON straight to the argument reader, one case for each kind of mismatch.
 * The audio level is set through a free function instead of the fixture, so the test that changes
 * it puts it back to zero.
 */
#include <gtest/gtest.h>

#include <future>

#include "shell/command_args.hpp"
#include "src/recording/audio.hpp"
#include "src/commands.hpp"
#include "support/recording_app.hpp"

namespace velmor {
namespace {

// Invokes a command through the dispatcher and waits for its answer.
struct Dispatch {
  // Members are initialised in declaration order and context is built from the two above it, so it
  // has to stay last.
  ControlServerState control;
  testing::RecordingApp app;
  CommandContext context{app.handle, control};

  // The outer optional tells whether the dispatcher knew the name, the inner Result what the
  // command answered. A command that stays silent for five seconds yields the error "no answer"
  // instead of hanging the test.
  std::optional<Result<Json>> call(const std::string& name, Json args = Json::object()) {
    // The callback shares ownership of the promise, so an answer that comes after the five-second
    // wait has given up still finds a live promise. A command must answer once only: a second
    // set_value would throw.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    shell::Invocation invocation{name, std::move(args), "main",
                                 [promise](Result<Json> answer) { promise->set_value(std::move(answer)); }};
    // An unhandled name returns here without waiting, because no answer will come.
    if (!dispatch(context, invocation)) return std::nullopt;
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return Result<Json>(Err{"no answer"});
    return future.get();
  }
};

TEST(Dispatcher, SmallCommandsAnswerTheirForms) {
  Dispatch d;
  auto ping = d.call("ping", {{"message", "x"}});
  ASSERT_TRUE(ping && ping->ok());
  EXPECT_EQ(ping->value(), "pong: x");

  auto native = d.call("ping_native");
  ASSERT_TRUE(native && native->ok());
  EXPECT_EQ(native->value(), "pong");

  auto version = d.call("app_version");
  ASSERT_TRUE(version && version->ok());
  // The identity test in the config tests expects the same version, so a version change has to
  // touch both.
  EXPECT_EQ(version->value(), "0.3.36");
}

TEST(Dispatcher, UnknownCommandIsNotHandled) {
  Dispatch d;
  EXPECT_FALSE(d.call("no_such_command").has_value());
}

TEST(Dispatcher, ControlServerInfoBeforeAndAfterItIsStored) {
  Dispatch d;
  auto before = d.call("get_control_server_info");
  ASSERT_TRUE(before);
  ASSERT_FALSE(before->ok());
  EXPECT_EQ(before->error(), "control server not yet initialized");

  *d.control.lock() = control_server::ControlServerInfo{4242, std::string(64, 'a')};
  auto after = d.call("get_control_server_info");
  ASSERT_TRUE(after && after->ok());
  // Comparing the dumped text also fixes the key order and the compact form, which comparing
  // parsed JSON would not.
  EXPECT_EQ(after->value().dump(), R"({"port":4242,"token":")" + std::string(64, 'a') + R"("})");
}

TEST(Dispatcher, PoisonedControlServerStateIsReported) {
  Dispatch d;
  // The guard lives inside the try block, so unwinding destroys it while the exception is in
  // flight. That is what poisons the state, and the next command has to report it as an error
  // instead of reading the value.
  try {
    auto guard = d.control.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  auto answer = d.call("get_control_server_info");
  ASSERT_TRUE(answer && !answer->ok());
  EXPECT_EQ(answer->error(), "control server state poisoned: poisoned lock: another task failed inside");
}

TEST(Dispatcher, AudioLevelIsTheCurrentLevelAsShortestNumber) {
  Dispatch d;
  audio::set_current_level(0.0f);
  EXPECT_EQ(d.call("get_audio_level")->value().dump(), "0.0");
  // Widened to double, 0.85f would print as 0.8500000238418579; the answer has to be the shortest
  // text that still names the float. Zero likewise keeps its fraction and prints as 0.0.
  audio::set_current_level(0.85f);
  EXPECT_EQ(d.call("get_audio_level")->value().dump(), "0.85");
  audio::set_current_level(0.0f);
}

TEST(Dispatcher, ArgumentErrorsComeFromTheShell) {
  Dispatch d;
  auto missing = d.call("ping");
  ASSERT_TRUE(missing && !missing->ok());
  EXPECT_EQ(missing->error(), "command ping missing required key message");

  auto wrong = d.call("ping", {{"message", 5}});
  ASSERT_TRUE(wrong && !wrong->ok());
  EXPECT_EQ(wrong->error(), "invalid args `message` for command `ping`: invalid type: integer `5`, expected a string");
}

// The argument reader, case by case: what each kind accepts and the texts it fails with.
TEST(CommandArgs, ReadsEachKindOrFailsWithTheShellText) {
  using shell::CommandArgs;
  using shell::InvalidArgs;
  // Returns an empty string when the read succeeds, so a case that should fail but doesn't shows
  // up as a text mismatch. Any other exception type passes through and fails the test.
  auto error_of = [](auto&& read) -> std::string {
    try {
      read();
    } catch (const InvalidArgs& e) {
      return e.what();
    }
    return "";
  };
  // Shared start of the mismatch errors. An absent required key has its own wording and doesn't
  // use it.
  const std::string bad = "invalid args `k` for command `c`: ";
  struct Case {
    const char* name;
    Json args;
    std::function<void(const CommandArgs&)> read;
    std::string error;
  };
  // An explicit null for a required key is a type error, not a missing key. A whole number just
  // outside the 32-bit range, such as 2147483648, is an "invalid value", while 2.5 is an "invalid
  // type".
  const std::vector<Case> cases = {
      {"required string absent", Json::object(), [](auto& a) { a.required_string("k"); }, "command c missing required key k"},
      {"required string null", {{"k", nullptr}}, [](auto& a) { a.required_string("k"); },
       bad + "invalid type: null, expected a string"},
      {"required string bool", {{"k", true}}, [](auto& a) { a.required_string("k"); },
       bad + "invalid type: boolean `true`, expected a string"},
      {"required i32 float", {{"k", 2.5}}, [](auto& a) { a.required_i32("k"); },
       bad + "invalid type: floating point `2.5`, expected i32"},
      {"required i32 string", {{"k", "5"}}, [](auto& a) { a.required_i32("k"); },
       bad + "invalid type: string \"5\", expected i32"},
      {"required i32 too large", {{"k", 2147483648LL}}, [](auto& a) { a.required_i32("k"); },
       bad + "invalid value: integer `2147483648`, expected i32"},
      {"required i32 too small", {{"k", -2147483649LL}}, [](auto& a) { a.required_i32("k"); },
       bad + "invalid value: integer `-2147483649`, expected i32"},
      {"required i32 absent", Json::object(), [](auto& a) { a.required_i32("k"); }, "command c missing required key k"},
      {"optional bool string", {{"k", "yes"}}, [](auto& a) { a.optional_bool("k"); },
       bad + "invalid type: string \"yes\", expected a boolean"},
      {"optional list not a list", {{"k", "a"}}, [](auto& a) { a.optional_string_list("k"); },
       bad + "invalid type: string \"a\", expected a sequence"},
      {"optional list with a number", {{"k", Json::array({"a", 1})}}, [](auto& a) { a.optional_string_list("k"); },
       bad + "invalid type: integer `1`, expected a string"},
      {"optional string map", {{"k", Json::object()}}, [](auto& a) { a.optional_string("k"); },
       bad + "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    CommandArgs args("c", c.args);
    EXPECT_EQ(error_of([&] { c.read(args); }), c.error) << c.name;
  }

  // The lowest 32-bit value must be accepted, the counterpart of -2147483649 failing above. For
  // optional kinds, null and an absent key both read as nullopt, while false stays a real value.
  Json values = {{"s", "x"}, {"n", nullptr}, {"i", -2147483648LL}, {"b", false}, {"l", Json::array({"a", "b"})}};
  CommandArgs args("c", values);
  EXPECT_EQ(args.required_i32("i"), INT32_MIN);
  EXPECT_EQ(args.optional_string("s"), "x");
  EXPECT_EQ(args.optional_string("n"), std::nullopt);
  EXPECT_EQ(args.optional_string("absent"), std::nullopt);
  EXPECT_EQ(args.optional_bool("b"), false);
  EXPECT_EQ(args.optional_bool("n"), std::nullopt);
  EXPECT_EQ(args.optional_string_list("l"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(args.optional_string_list("n"), std::nullopt);
}

}  // namespace
}  // namespace velmor
