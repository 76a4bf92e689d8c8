/*
 * Plays the browser's part in a sign-in: it starts a flow, requests the loopback callback address,
 * and checks the page, the event sent to the app and whether the port closes. Starting a flow
 * yields a redirect address, which holds the port, and a state token that the callback must
 * repeat. A matching callback emits one "oauth_callback" event and ends the receiver, whereas a
 * mismatched one ends it without an event. Requests refused before the state is compared leave it
 * listening. The fixture's recording app and log capture supply the events and log lines to
 * compare.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <regex>
#include <vector>

#include "shell/http/server.hpp"
#include "shell/log.hpp"
#include "src/commands.hpp"
#include "src/endpoints/oauth_loopback.hpp"
#include "support/http_client.hpp"
#include "support/log_lines.hpp"
#include "support/recording_app.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using oauth_loopback::OAuthFlowInfo;
using testing::http_exchange;
using testing::http_request;

std::uint16_t port_of(const OAuthFlowInfo& flow) {
  std::smatch match;
  std::regex_match(flow.redirect_uri, match, std::regex(R"(http://localhost:(\d+)/callback)"));
  return match.empty() ? 0 : static_cast<std::uint16_t>(std::stoi(match[1]));
}

// Whether a listener could take the loopback port now: a port in the ephemeral range may
// also be the local end of some other program's outgoing connection, which refuses the
// bind without accepting connections.
bool port_is_free(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Failing to create a socket counts as not free, which makes the calling test skip instead of
  // fail.
  if (fd < 0) return false;
  // With address reuse on, old connections to the port that are still in TIME_WAIT do not make it
  // look taken.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address go into the structure in network byte order, hence htons and htonl.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  // The probe socket is already closed, so the port was tested and not reserved; another program
  // can still take it before the flow starts.
  return bound;
}

class OAuthLoopbackTest : public ::testing::Test {
 protected:
  // Hands back the result unchecked so that tests can look at a failed start. The limit is how
  // long the receiver waits for its callback.
  Result<OAuthFlowInfo> start(const std::string& provider,
                              std::chrono::milliseconds limit = oauth_loopback::kCallbackWaitLimit) {
    return rt::block_on(oauth_loopback::start_oauth_flow(app.handle, provider, limit));
  }
  OAuthFlowInfo start_google() {
    auto flow = start("google");
    EXPECT_TRUE(flow.ok()) << flow.error();
    return flow.value();
  }
  // The query goes into the request line as it stands, so callers must percent-encode it
  // themselves.
  std::optional<testing::HttpReply> callback(const OAuthFlowInfo& flow, const std::string& query) {
    return http_exchange(port_of(flow), http_request("GET", "/callback?" + query));
  }
  bool logged(const std::string& text) { return logs.contains(text); }

  // Declared before the app, so it is constructed first and destroyed last.
  testing::LogCapture logs;
  testing::RecordingApp app;
};

TEST_F(OAuthLoopbackTest, EphemeralPortForProvidersWithoutFixedPorts) {
  auto flow = start_google();
  EXPECT_EQ(flow.provider, "google");
  EXPECT_TRUE(std::regex_match(flow.state, std::regex("[0-9a-f]{64}"))) << flow.state;
  auto port = port_of(flow);
  // Stops here if the address was malformed, before port 0 is used for a connection.
  ASSERT_NE(port, 0) << flow.redirect_uri;
  EXPECT_TRUE(testing::accepts_connections(port));
  EXPECT_TRUE(logged("[velmor_lib::oauth_loopback][INFO] oauth_loopback · listening on 127.0.0.1:" +
                     std::to_string(port) + " for provider=google"));
  EXPECT_NE(start_google().state, flow.state);  // a fresh state token per authorisation
}

TEST_F(OAuthLoopbackTest, FixedPortsAreTakenInOrderUntilNoneIsLeft) {
  // All three ports are probed before any flow starts, because the expected order holds only if
  // every one of them is free.
  for (std::uint16_t port : {53696, 53697, 53698}) {
    if (!port_is_free(port)) GTEST_SKIP() << "port " << port << " is taken by another program";
  }
  for (std::uint16_t expected : {53696, 53697, 53698}) {
    // Each flow is left waiting, so its port stays taken and the next start must move on: 53696,
    // then 53697, then 53698. The 5 s limit keeps them up while the fourth start is tried, yet
    // lets them end without a callback.
    auto flow = start("hubspot", 5s);
    ASSERT_TRUE(flow.ok()) << flow.error();
    EXPECT_EQ(flow.value().redirect_uri, "http://localhost:" + std::to_string(expected) + "/callback");
  }
  auto fourth = start("hubspot");
  ASSERT_FALSE(fourth.ok());
  EXPECT_EQ(fourth.error(),
            "all fixed loopback ports for hubspot are in use ([53696, 53697, 53698]); close the app using them and "
            "try connecting again");
  // Provider names are exact: another spelling is no fixed-port provider.
  auto other = start("HubSpot");
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_GT(port_of(other.value()), 0);
  EXPECT_NE(port_of(other.value()), 53696);
}

TEST_F(OAuthLoopbackTest, MatchingCallbacksReportTheOutcomeAndEndTheReceiver) {
  struct Case {
    const char* query;  // after the state parameter
    const char* title;
    const char* colour;
    // A nullptr here becomes JSON null, the value the event carries for a parameter that was not
    // in the query.
    Json code, error, realm_id;
  };
  // Values arrive decoded: %2F becomes a slash and a plus becomes a space, so 9130+357%2F01 reads
  // "9130 357/01". An error decides the page even when a code is present, though both are
  // reported. With neither, the sign-in counts as cancelled. Repeating a parameter the receiver
  // does not use, such as scope, is accepted.
  const Case cases[] = {
      {"&code=4%2F0abc", "Signed in", "#3DD07A", "4/0abc", nullptr, nullptr},
      {"&error=access_denied", "Sign-in cancelled", "#A8A8A8", nullptr, "access_denied", nullptr},
      {"&code=c1&error=server_error", "Sign-in cancelled", "#A8A8A8", "c1", "server_error", nullptr},
      {"&code=c2&realmId=9130+357%2F01&scope=x&scope=y", "Signed in", "#3DD07A", "c2", nullptr, "9130 357/01"},
      {"", "Sign-in cancelled", "#A8A8A8", nullptr, nullptr, nullptr},
  };
  std::size_t emitted = 0;
  for (const auto& c : cases) {
    // A new flow for each case, since the callback ends the receiver of the one before.
    auto flow = start_google();
    auto reply = callback(flow, "state=" + flow.state + c.query);
    ASSERT_TRUE(reply) << c.query;
    EXPECT_EQ(reply->status, 200) << c.query;
    EXPECT_EQ(reply->header("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(reply->body.find(std::string("<title>") + c.title + " · Velmor</title>"), std::string::npos) << c.query;
    EXPECT_NE(reply->body.find(std::string("<h1>") + c.title + "</h1>"), std::string::npos) << c.query;
    // The 99 after the colour is its alpha in CSS hex notation, about 60 percent opacity.
    EXPECT_NE(reply->body.find(std::string("box-shadow: 0 0 16px ") + c.colour + "99;"), std::string::npos);
    EXPECT_NE(reply->body.find("<p>You can close this tab and return to Velmor.</p>"), std::string::npos);

    // The cases share one app and its events add up, so the count asked for rises by one each
    // time, from 1 to 5.
    auto event = app.backend->wait_for("oauth_callback", ++emitted);
    ASSERT_TRUE(event) << c.query;
    Json expected{{"provider", "google"}, {"state", flow.state}, {"code", c.code}, {"error", c.error},
                  {"realm_id", c.realm_id}};
    // Comparing the dumped text tells a key holding null from a key that is absent.
    EXPECT_EQ(event->payload.dump(), expected.dump()) << c.query;
    EXPECT_TRUE(testing::wait_until_refused(port_of(flow))) << c.query;
  }
  EXPECT_TRUE(logged("[velmor_lib::oauth_loopback][INFO] oauth_loopback · callback received, shutting down"));
}

// Another local program holding more connections than the receiver keeps open, each
// having sent a byte, cannot keep the browser's callback from arriving.
TEST_F(OAuthLoopbackTest, IdleConnectionsOfAnotherProgramDoNotLockOutTheCallback) {
  auto flow = start_google();
  std::vector<std::unique_ptr<testing::OpenConnection>> idle;
  for (std::size_t i = 0; i < 2 * http::kMaxConcurrentConnections; ++i) {
    // Each sends just the start of "GET", so the receiver is left with requests that never
    // complete.
    idle.push_back(std::make_unique<testing::OpenConnection>(port_of(flow), "G"));
  }
  auto reply = callback(flow, "state=" + flow.state + "&code=c1");
  ASSERT_TRUE(reply) << "the callback went unanswered";
  EXPECT_EQ(reply->status, 200);
  auto event = app.backend->wait_for("oauth_callback", 1);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->payload["code"], "c1");
}

TEST_F(OAuthLoopbackTest, MismatchedStateIsRefusedWithoutAnEventAndStillEndsTheReceiver) {
  // The second query has no state at all. It is handled as a mismatch, with the same page and the
  // same end of the receiver, and not as an unreadable query.
  for (const char* query : {"state=wrong&code=abc", "code=abc"}) {
    auto flow = start_google();
    auto reply = callback(flow, query);
    ASSERT_TRUE(reply) << query;
    EXPECT_EQ(reply->status, 400) << query;
    EXPECT_NE(reply->body.find("<h1>Sign-in failed</h1>"), std::string::npos);
    EXPECT_NE(reply->body.find("<p>The state token didn't match. This window may have been opened by a different "
                               "sign-in attempt — please try again.</p>"),
              std::string::npos);
    EXPECT_EQ(reply->body.find("abc"), std::string::npos);  // nothing of the request reaches the page
    EXPECT_TRUE(testing::wait_until_refused(port_of(flow))) << query;
    // A correct callback afterwards finds nobody listening.
    EXPECT_FALSE(callback(flow, "state=" + flow.state + "&code=abc")) << query;
  }
  EXPECT_TRUE(app.backend->events_named("oauth_callback").empty());
  EXPECT_TRUE(logged("[velmor_lib::oauth_loopback][WARN] oauth_loopback · state mismatch — refusing callback"));
}

TEST_F(OAuthLoopbackTest, UnreadableOrMisdirectedRequestsLeaveTheReceiverUp) {
  auto flow = start_google();
  // Both copies hold the correct state, so the refusal is about the repetition alone. It happens
  // while the query is being read, before any comparison that would end the receiver.
  auto duplicated = callback(flow, "state=" + flow.state + "&state=" + flow.state + "&code=abc");
  ASSERT_TRUE(duplicated);
  EXPECT_EQ(duplicated->status, 400);
  EXPECT_EQ(duplicated->body, "Failed to deserialize query string: duplicate field `state`");
  EXPECT_EQ(duplicated->header("content-type"), "text/plain; charset=utf-8");

  // %ff decodes to the single byte 0xFF, which cannot occur in UTF-8 text.
  auto not_text = callback(flow, "state=" + flow.state + "&code=%ff");
  ASSERT_TRUE(not_text);
  EXPECT_EQ(not_text->status, 400);
  // The state is correct in this request and the next, so the path and the method alone cause the
  // refusals.
  auto other_path = http_exchange(port_of(flow), http_request("GET", "/other?state=" + flow.state));
  ASSERT_TRUE(other_path);
  EXPECT_EQ(other_path->status, 404);
  auto post = http_exchange(port_of(flow), http_request("POST", "/callback?state=" + flow.state + "&code=abc"));
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  auto chunked = testing::http_exchange_byte_by_byte(
      port_of(flow), "GET /callback?state=" + flow.state + "&code=abc HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 411);
  EXPECT_TRUE(app.backend->events_named("oauth_callback").empty());

  // Succeeds only if none of the five refused requests above ended the receiver or used up its
  // state token.
  auto reply = callback(flow, "state=" + flow.state + "&code=abc");  // still listening
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(app.backend->wait_for("oauth_callback").has_value());
  // Ends once its shutdown (and the log line before it) is done, so no task of the
  // receiver still logs while the test process exits.
  EXPECT_TRUE(testing::wait_until_refused(port_of(flow)));
}

TEST_F(OAuthLoopbackTest, ReceiverClosesWhenNoCallbackArrivesInTime) {
  auto flow = start("google", 300ms);
  auto port = port_of(flow.value());
  EXPECT_TRUE(testing::wait_until_refused(port));
  // The log line is awaited separately from the closed port, so the test does not depend on which
  // of them becomes visible first.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!logged("timed out") && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(logged("[velmor_lib::oauth_loopback][WARN] oauth_loopback · timed out after 300ms waiting for callback"));
  EXPECT_TRUE(app.backend->events_named("oauth_callback").empty());
  // The port is free again.
  EXPECT_TRUE(http::Listener::bind_loopback(port).ok());
}

TEST_F(OAuthLoopbackTest, CommandAnswersTheFlowInfoInDeclaredOrder) {
  ControlServerState control;
  CommandContext context{app.handle, control};
  auto call = [&](Json args) {
    // A std::promise can only be moved. Sharing it keeps the lambda below copyable and keeps the
    // promise alive for as long as the callback exists.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    shell::Invocation invocation{"start_oauth_flow", std::move(args), "main",
                                 [promise](Result<Json> answer) { promise->set_value(std::move(answer)); }};
    // True means the command name was recognised. It holds for the call with the missing key as
    // well, whose error arrives through the callback.
    EXPECT_TRUE(dispatch(context, invocation));
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
  };
  auto answer = call({{"provider", "outlook"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  std::vector<std::string> keys;
  // Walks the keys in the order the answer holds them, so the comparison checks their order as
  // well as their names.
  for (const auto& [key, value] : answer.value().items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"provider", "redirect_uri", "state"}));
  EXPECT_EQ(answer.value()["provider"], "outlook");

  // An empty object, so the command is found but its one required argument is not.
  auto missing = call(Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "command start_oauth_flow missing required key provider");
}

}  // namespace
}  // namespace velmor
