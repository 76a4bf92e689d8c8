#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "shell/http/query.hpp"
#include "shell/http/server.hpp"
#include "support/http_client.hpp"
#include "support/log_lines.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using testing::http_exchange;
using testing::eventually;
using testing::http_request;

TEST(HttpQuery, DecodesFormValuesAndRefusesRepeatsOfWhatIsRead) {
  struct Case {
    const char* raw;
    const char* name;
    std::optional<std::string> value;  // expected value when readable
    const char* error;                 // expected error otherwise
  };
  const Case cases[] = {
      {"a=1&b=2", "b", "2", nullptr},
      {"a=1&b=2", "c", std::nullopt, nullptr},
      {"q=hello+world%21", "q", "hello world!", nullptr},
      {"q=%e2%80%94", "q", "\xE2\x80\x94", nullptr},  // escapes in either case
      {"q=100%&r=1", "q", "100%", nullptr},           // a malformed escape stays as written
      {"q=%zz", "q", "%zz", nullptr},
      {"real%6DId=7", "realmId", "7", nullptr},  // names are decoded too
      {"flag&x=1", "flag", "", nullptr},
      {"&&x=1&&", "x", "1", nullptr},
      {"x=a=b", "x", "a=b", nullptr},
      {"x=1&x=2", "x", std::nullopt, "duplicate field `x`"},
      {"x=1&x=1", "x", std::nullopt, "duplicate field `x`"},
      {"other=1&other=2&x=3", "x", "3", nullptr},  // repeats of ignored parameters do not matter
      {"x=%ff", "x", std::nullopt, "invalid UTF-8 in field `x`"},
      {"x=%c0%af", "x", std::nullopt, "invalid UTF-8 in field `x`"},  // overlong form
      {"x=%ed%a0%80", "x", std::nullopt, "invalid UTF-8 in field `x`"},  // surrogate
  };
  for (const auto& c : cases) {
    auto read = http::QueryParams::parse(c.raw).single(c.name);
    if (c.error) {
      ASSERT_FALSE(read.ok()) << c.raw;
      EXPECT_EQ(read.error(), c.error) << c.raw;
    } else {
      ASSERT_TRUE(read.ok()) << c.raw << ": " << read.error();
      EXPECT_EQ(read.value(), c.value) << c.raw;
    }
  }
  EXPECT_EQ(http::query_rejection("duplicate field `x`").body,
            "Failed to deserialize query string: duplicate field `x`");
}

// A server with one slow route whose answer the test releases, to watch a shutdown
// while an answer is in progress.
struct SlowServer {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> release_answer;
  std::uint16_t port = 0;
  std::optional<http::Server> server;
  std::future<Status> served;

  explicit SlowServer(http::ServerOptions options = {}) : release_answer(release.get_future().share()) {
    auto listener = http::Listener::bind_loopback(0);
    port = listener.value().local_port().value();
    http::Router router;
    router.route("GET", "/slow", [this](http::Request) -> rt::Task<http::Response> {
      return answer_when_released(&entered, release_answer);
    });
    router.route("GET", "/fast", [](http::Request) -> rt::Task<http::Response> { return fast(); });
    server.emplace(std::move(listener).value(), std::move(router), options);
    served = std::async(std::launch::async, [s = *server] { return rt::block_on(s.serve()); });
  }

  ~SlowServer() {
    release_once();
    server->shutdown();
  }
  void release_once() {
    if (!released) release.set_value();
    released = true;
  }
  bool released = false;

  static rt::Task<http::Response> fast() { co_return http::Response::text(200, "fast"); }

  static rt::Task<http::Response> answer_when_released(std::promise<void>* entered, std::shared_future<void> release) {
    entered->set_value();
    // Wait on the blocking pool so the runtime's workers stay free.
    auto wait_for_release = [release] { release.wait(); };
    co_await rt::spawn_blocking(std::move(wait_for_release));
    co_return http::Response::text(200, "finished after shutdown");
  }
};

TEST(HttpServer, ShutdownRefusesNewConnectionsAndCompletesAnswersInProgress) {
  SlowServer s;
  testing::OpenConnection idle(s.port);  // a keep-alive client with nothing to ask
  ASSERT_TRUE(idle.connected());
  testing::OpenConnection busy(s.port);
  busy.send(http_request("GET", "/slow"));
  ASSERT_EQ(s.entered.get_future().wait_for(10s), std::future_status::ready);

  s.server->shutdown();
  EXPECT_TRUE(idle.wait_closed());
  EXPECT_TRUE(testing::wait_until_refused(s.port));
  EXPECT_NE(s.served.wait_for(200ms), std::future_status::ready);  // still answering

  s.release_once();
  auto reply = busy.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "finished after shutdown");
  ASSERT_EQ(s.served.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(s.served.get().ok());
}

TEST(HttpServer, OwnAnswersForUnknownPathsMethodsAndUnreadableRequests) {
  SlowServer s;
  auto unknown = http_exchange(s.port, http_request("GET", "/nothing"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);

  auto wrong_method = http_exchange(s.port, http_request("POST", "/fast"));
  ASSERT_TRUE(wrong_method);
  EXPECT_EQ(wrong_method->status, 405);
  EXPECT_EQ(wrong_method->header("allow"), "GET");

  auto garbage = http_exchange(s.port, "NOT HTTP AT ALL\r\n\r\n");
  ASSERT_TRUE(garbage);
  EXPECT_EQ(garbage->status, 400);

  auto fine = http_exchange(s.port, http_request("GET", "/fast?x=1"));  // still serving
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
  EXPECT_EQ(fine->body, "fast");
  EXPECT_EQ(fine->header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(fine->header("access-control-allow-origin"), "");  // no cross-origin layer here

}

TEST(HttpServer, RequestBodiesAreTakenWithAStatedLengthOnly) {
  SlowServer s;
  struct Case {
    const char* what;
    std::string raw;
    bool byte_by_byte;
    int status;
  };
  const std::string chunked = "POST /fast HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const Case cases[] = {
      // The final chunk split over segments used to trip an assertion in the parser.
      {"final chunk, a byte per segment", "P / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", true, 411},
      {"chunked body at once", chunked + "5\r\nhello\r\n0\r\n\r\n", false, 411},
      {"chunked body, a byte per segment", chunked + "5\r\nhello\r\n0\r\n\r\n", true, 411},
      {"chunked after another coding", "POST /fast HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", false, 411},
      {"length over the limit", "POST /fast HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", false, 413},
      {"plain request, a byte per segment", http_request("GET", "/fast"), true, 200},
      {"stated-length body, a byte per segment", http_request("GET", "/fast", {}, "ignored"), true, 200},
  };
  for (const auto& c : cases) {
    auto reply = c.byte_by_byte ? testing::http_exchange_byte_by_byte(s.port, c.raw) : http_exchange(s.port, c.raw);
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->status, c.status) << c.what;
    if (c.status == 200) EXPECT_EQ(reply->body, "fast") << c.what;
  }
  auto fine = http_exchange(s.port, http_request("GET", "/fast"));  // still serving
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
}

TEST(HttpServer, KeepAliveConnectionServesSeveralRequests) {
  SlowServer s;
  testing::OpenConnection connection(s.port);
  std::string keep_alive = "GET /fast HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  connection.send(keep_alive + keep_alive + http_request("GET", "/fast"));
  auto raw = connection.read_raw();  // everything until the server closes after the third
  ASSERT_TRUE(raw);
  std::size_t answers = 0;
  for (auto at = raw->find("HTTP/1.1 200 OK"); at != std::string::npos; at = raw->find("HTTP/1.1 200 OK", at + 1)) {
    ++answers;
  }
  EXPECT_EQ(answers, 3u);
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Local clients that connect and send a byte, and never more, would each hold one of the
// server's descriptors. At the limit each new connection takes the place of the oldest
// one that has not sent a complete request: the descriptors stay bounded, and a client
// that sends its request at once is answered however many such clients there are.
TEST(HttpServer, AtTheLimitTheOldestIncompleteConnectionMakesRoomForANewOne) {
  http::ServerOptions options;
  options.header_timeout = std::chrono::minutes(2);  // only room-making closes a connection here
  SlowServer s(options);
  testing::LogCapture logs;
  constexpr std::size_t kLimit = http::kMaxConcurrentConnections;
  constexpr std::size_t kClients = 6 * kLimit;
  const std::size_t before = open_descriptors();
  std::vector<std::unique_ptr<testing::OpenConnection>> idle;
  for (std::size_t i = 0; i < kClients; ++i) {
    idle.push_back(std::make_unique<testing::OpenConnection>(s.port, "G"));
    ASSERT_TRUE(idle.back()->connected()) << "client " << i;
  }
  auto closed = [&](std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i) n += idle[i]->closed_by_server() ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(eventually([&] { return closed(0, kClients - kLimit) == kClients - kLimit; }, 60s))
      << closed(0, kClients) << " of " << kClients << " clients closed";
  EXPECT_EQ(closed(kClients - kLimit, kClients), 0u) << "the newest clients keep their connections";
  const std::size_t held_by_server = open_descriptors() - before - kClients;
  EXPECT_LE(held_by_server, kLimit + 2);
  EXPECT_EQ(logs.containing("[http][WARN] http · 32 connections open on port").size(), 1u);  // once, not per client

  // A request sent at once is answered while they still hold every other connection.
  auto fine = http_exchange(s.port, http_request("GET", "/fast"), 5s);
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
  EXPECT_EQ(fine->body, "fast");
  EXPECT_TRUE(idle[kClients - kLimit]->wait_closed(5s)) << "the oldest waiting client made room for it";
}

// A connection whose request is being answered is never closed to make room: with all of
// them busy, a new connection is closed unanswered instead.
TEST(HttpServer, ConnectionsBeingAnsweredAreNotClosedToMakeRoom) {
  http::ServerOptions options;
  options.max_connections = 1;
  SlowServer s(options);
  testing::OpenConnection busy(s.port);
  busy.send(http_request("GET", "/slow"));
  ASSERT_EQ(s.entered.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(http_exchange(s.port, http_request("GET", "/fast"), 5s));
  s.release_once();
  auto reply = busy.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "finished after shutdown");
}

// The header has its own, short deadline, which bytes arriving now and then do not
// extend: a client sending a byte every 50 ms is closed long before the 30 s a request's
// other steps may take.
TEST(HttpServer, ARequestHeaderMustArriveWithinItsDeadline) {
  http::ServerOptions options;
  options.header_timeout = std::chrono::milliseconds(300);
  SlowServer s(options);
  testing::OpenConnection dribbling(s.port, "GET /fast HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
  ASSERT_TRUE(dribbling.connected());
  bool closed = false;
  for (std::size_t i = 0; i < 200 && !closed; ++i) {  // 10 s of dribbling at most
    dribbling.send("a");  // the header stays well-formed and never ends
    std::this_thread::sleep_for(50ms);
    closed = dribbling.closed_by_server();
  }
  EXPECT_TRUE(closed) << "a dribbling client kept its connection";
  // A prompt request is unaffected.
  auto fine = http_exchange(s.port, http_request("GET", "/fast"), 5s);
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
}

TEST(HttpListener, SecondListenerOnABoundPortFailsWithTheSystemText) {
  auto first = http::Listener::bind_loopback(0);
  ASSERT_TRUE(first.ok()) << first.error();
  auto port = first.value().local_port().value();
  auto second = http::Listener::bind_loopback(port);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "Address already in use");
}

}  // namespace
}  // namespace velmor
