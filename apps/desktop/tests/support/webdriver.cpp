/*
 * Starts WebKitWebDriver as a child process and turns each operation into a JSON command over HTTP
 * on the loopback interface. `request` carries them all, on a new connection each time, and
 * unwraps the driver's answer. `start` obtains the session id that prefixes later paths, and the
 * destructor gives the session back before it stops the driver. `run` adds a second envelope for
 * the page's own result, on which `invoke` and `wait_until` build, while typing and clicking first
 * look up their element.
 */
#include "support/webdriver.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <thread>

#include "support/private_desktop.hpp"

namespace velmor::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Port 0 lets the kernel pick a free one; the acceptor closes on return, so the driver can bind
// it.
std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// The script of an async run: resolves the driver's callback with an envelope, so a
// rejection is told apart from a value.
std::string async_script(const std::string& body) {
  // The driver passes its callback as the last argument. Undefined becomes null because JSON would
  // drop the field, and the newlines around `body` keep a trailing // comment in it from
  // swallowing the wrapper.
  return "const done = arguments[arguments.length - 1];\n"
         "(async () => {\n" +
         body +
         "\n})().then(value => done({ok: true, value: value === undefined ? null : value}),\n"
         "  e => done({ok: false, error: String(e && e.message !== undefined ? e.message : e)}));";
}

}  // namespace

Result<std::unique_ptr<WebDriverSession>> WebDriverSession::start(Options options) {
  std::uint16_t port = free_port();
  // The application inherits the driver's output, so its log shows in the test's.
  pid_t driver = spawn_helper({"WebKitWebDriver", "--port=" + std::to_string(port), "--host=local"}, options.quiet);
  if (driver < 0) return Err{"cannot start WebKitWebDriver"};
  // From here the session owns the driver, so each early return stops it. The name is cut as the
  // kernel cuts it, for `application_pid`: "a-long-program-name" becomes "a-long-program-".
  std::unique_ptr<WebDriverSession> session(
      new WebDriverSession(driver, port, std::filesystem::path(options.binary).filename().string().substr(0, 15)));

  bool listening = false;
  // A refused connection fails at once, so the pauses alone give the driver about ten seconds to
  // start listening.
  for (int attempt = 0; attempt < 100 && !listening; ++attempt) {
    listening = session->request("GET", "/status", nullptr, std::chrono::seconds(2)).ok();
    if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!listening) return Err{"WebKitWebDriver did not start"};

  Json arguments = Json::array({"--automation"});
  for (const auto& argument : options.arguments) arguments.push_back(argument);
  Json capabilities{{"capabilities",
                     {{"alwaysMatch",
                       {{"webkitgtk:browserOptions", {{"binary", options.binary}, {"args", arguments}}},
                        {"timeouts", {{"script", 60'000}}}}}}}};
  // Session creation has no time-out of its own when the application never connects.
  auto created = session->request("POST", "/session", capabilities, std::chrono::seconds(90));
  if (!created) return Err{"new session: " + created.error()};
  session->session_ = created.value().value("sessionId", "");
  if (session->session_.empty()) return Err{"new session: no id in " + created.value().dump()};
  return session;
}

WebDriverSession::~WebDriverSession() {
  // Ending the session comes first, while the driver can still answer. The id is empty when
  // `start` failed before getting one.
  if (!session_.empty()) (void)request("DELETE", "/session/" + session_, nullptr, std::chrono::seconds(20));
  kill(driver_, SIGTERM);
  waitpid(driver_, nullptr, 0);
}

Result<Json> WebDriverSession::request(const std::string& method, const std::string& path, const Json& body,
                                       std::chrono::seconds timeout) {
  // Exceptions from here on become an Err, which also lets the destructor call this without
  // throwing.
  try {
    asio::io_context io;
    beast::tcp_stream stream(io);
    http::request<http::string_body> req(http::string_to_verb(method), path, 11);
    req.set(http::field::host, fmt::format("127.0.0.1:{}", port_));
    req.set(http::field::content_type, "application/json");
    if (!body.is_null()) req.body() = body.dump();
    // Sets Content-Length from the body, so it has to follow the assignment above.
    req.prepare_payload();
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    // Asynchronous steps: the stream's time-out applies to those alone, and a driver that
    // never answers (an application that never connects) must fail the call, not hang it.
    beast::error_code failed;
    // One limit for connecting, writing and reading together, not one for each.
    stream.expires_after(timeout);
    // Each step starts the next only on success, so after a failure `io.run` has no work left and
    // returns. The handlers refer to locals, which is sound because `io.run` finishes them before
    // the function goes on.
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), [&](beast::error_code ec) {
      if (ec) return void(failed = ec);
      http::async_write(stream, req, [&](beast::error_code ec, std::size_t) {
        if (ec) return void(failed = ec);
        http::async_read(stream, buffer, res, [&](beast::error_code ec, std::size_t) { failed = ec; });
      });
    });
    io.run();
    if (failed) return Err{fmt::format("{} {}: {}", method, path, failed.message())};
    Json answer = Json::parse(res.body(), nullptr, false);
    if (answer.is_discarded()) return Err{fmt::format("{} {}: HTTP {} {}", method, path, res.result_int(), res.body())};
    // WebDriver wraps results as {"value": ...}; an answer without that field is passed on whole.
    Json value = answer.contains("value") ? answer["value"] : answer;
    if (res.result_int() != 200) {
      return Err{fmt::format("{} {}: {}", method, path, value.is_object() ? value.value("message", value.dump()) : value.dump())};
    }
    return value;
  } catch (const std::exception& e) {
    return Err{fmt::format("{} {}: {}", method, path, e.what())};
  }
}

Result<Json> WebDriverSession::run(const std::string& body) {
  // The 90 seconds outlast the 60-second script time-out set in `start`, so the driver's own error
  // arrives before the connection gives up.
  auto answer = request("POST", "/session/" + session_ + "/execute/async",
                        Json{{"script", async_script(body)}, {"args", Json::array()}}, std::chrono::seconds(90));
  if (!answer) return answer;
  const Json& envelope = answer.value();
  // Two kinds of failure meet here: the driver's were returned above, and the page's rejection
  // comes as an envelope with ok false.
  if (!envelope.is_object() || !envelope.contains("ok")) return Err{"unexpected answer: " + envelope.dump()};
  if (envelope["ok"] == true) return envelope["value"];
  return Err{envelope.value("error", std::string("rejected"))};
}

Result<Json> WebDriverSession::invoke(const std::string& command, const Json& args) {
  // Dumping the command quotes and escapes it as a JavaScript string; the dumped arguments serve
  // as a literal.
  return run("return await window.__VELMOR_INTERNALS__.invoke(" + Json(command).dump() + ", " + args.dump() + ");");
}

// An error counts as "not yet", since a script can fail while the page is being replaced. Only the
// boolean true ends the wait, hence the `!!` in callers' conditions. The deadline is checked
// between attempts, so a slow script can overrun `timeout`.
bool WebDriverSession::wait_until(const std::string& body, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto answer = run(body);
    if (answer.ok() && answer.value() == true) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

Result<std::string> WebDriverSession::url() {
  auto answer = request("GET", "/session/" + session_ + "/url", nullptr);
  if (!answer) return Err{answer.error()};
  return answer.value().get<std::string>();
}

pid_t WebDriverSession::application_pid() const {
  // The kernel lists the pids of the driver's children here, separated by spaces. If the file
  // cannot be read the loop does not run, and the result is -1.
  std::ifstream children(fmt::format("/proc/{}/task/{}/children", driver_, driver_));
  for (pid_t child; children >> child;) {
    std::ifstream comm(fmt::format("/proc/{}/comm", child));
    std::string name;
    if (std::getline(comm, name) && name == application_) return child;
  }
  return -1;
}

Result<Json> WebDriverSession::navigate(const std::string& url) {
  return request("POST", "/session/" + session_ + "/url", Json{{"url", url}});
}

Result<Json> WebDriverSession::window_handles() {
  return request("GET", "/session/" + session_ + "/window/handles", nullptr);
}

Result<Json> WebDriverSession::switch_to_window(const std::string& handle) {
  return request("POST", "/session/" + session_ + "/window", Json{{"handle", handle}});
}

// Looked up anew for each action, because a reference goes stale once the page replaces the
// element.
Result<std::string> WebDriverSession::element(const std::string& css) {
  auto found = request("POST", "/session/" + session_ + "/element", Json{{"using", "css selector"}, {"value", css}});
  if (!found) return Err{found.error()};
  // The element reference's key is fixed by the WebDriver standard.
  const std::string id = found.value().is_object() ? found.value().value("element-6066-11e4-a52e-4f735466cecf", "") : "";
  if (id.empty()) return Err{"no element " + css};
  return "/session/" + session_ + "/element/" + id;
}

Result<Json> WebDriverSession::type_into(const std::string& css, const std::string& text) {
  auto path = element(css);
  if (!path) return Err{path.error()};
  return request("POST", path.value() + "/value", Json{{"text", text}});
}

Result<Json> WebDriverSession::click(const std::string& css) {
  auto path = element(css);
  if (!path) return Err{path.error()};
  // The command takes no parameters, but WebDriver still expects a JSON object as the body of a
  // POST.
  return request("POST", path.value() + "/click", Json::object());
}

namespace {

// Collects six bits per character and emits a byte whenever eight are ready; `bits` is the number
// waiting, minus eight. For "TWFu", T (19) leaves -2, W (22) makes 4 and yields 1238 >> 4 = 77,
// 'M'; F and u then give 'a' and 'n'. Older bits shifted out of `value` are no longer needed.
std::string decode_base64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = -8;
  for (char c : text) {
    auto index = alphabet.find(c);
    if (index == std::string::npos) continue;  // padding and line breaks
    value = (value << 6) | static_cast<unsigned>(index);
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((value >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

}  // namespace

Result<Json> WebDriverSession::save_screenshot(const std::string& path) {
  auto answer = request("GET", "/session/" + session_ + "/screenshot", nullptr);
  if (!answer) return answer;
  if (!answer.value().is_string()) return Err{"screenshot: unexpected answer"};
  std::ofstream out(path, std::ios::binary);
  out << decode_base64(answer.value().get<std::string>());
  // Checked after writing, so a file that could not be opened is reported here too.
  if (!out) return Err{"screenshot: cannot write " + path};
  return Json(path);
}

}  // namespace velmor::testing
