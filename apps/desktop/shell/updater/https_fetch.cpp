/*
 * Fetches one document over HTTPS into memory, following redirects. https_get loops over the hops:
 * it splits the URL, spawns one fetch on a fresh strand, then returns the body, turns a Location
 * into the next URL or reports an error. fetch_once runs a hop in a fixed order, from name lookup
 * through connection, handshake and request to header and body. One deadline is shared by all hops
 * and shortens the timer of each step after the lookup. Each new URL goes through
 * parse_https_address again, so a redirect cannot leave https.
 */
#include "shell/updater/https_fetch.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>
#include <openssl/ssl.h>

#include <optional>

namespace velmor::shell::updater {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Makes an awaited operation hand back its error code in a tuple instead of throwing, so each
// failure can be worded for the step it came from.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr int kMaxRedirects = 5;
// Bounds every step (connecting, the handshake, each read); the caller's deadline bounds
// the whole fetch.
constexpr std::chrono::seconds kStepTimeout{30};
using Clock = std::chrono::steady_clock;

// The time the next step may take: a step's own bound, or what is left before the deadline.
Clock::duration step_time(Clock::time_point deadline) {
  // With 12 s left a step gets 12 s; with ten minutes left, or with the default deadline of
  // time_point::max(), it gets the full 30 s. A deadline already passed gives zero, so the step
  // times out at once.
  auto left = deadline - Clock::now();
  if (left < Clock::duration::zero()) return Clock::duration::zero();
  return std::min<Clock::duration>(kStepTimeout, left);
}

struct HttpsAddress {
  std::string host;  // without brackets for an IPv6 literal
  std::string port = "443";
  std::string target = "/";
};

// Splits by hand into the parts that the connection, the certificate check and the request need.
// `[::1]:8443/a?b#c` after the scheme gives host `::1`, port `8443` and target `/a?b`.
Result<HttpsAddress> parse_https_address(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (!url.starts_with(scheme)) return Err{fmt::format("updates are only fetched over https: {}", url)};
  std::string_view rest = url.substr(scheme.size());
  // The authority ends at the first of these three characters, so a `:` or `@` in the path or
  // query is not mistaken for part of it.
  auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view target = authority_end == std::string_view::npos ? "/" : rest.substr(authority_end);
  // A fragment is meant for the client and is not sent to the server.
  target = target.substr(0, target.find('#'));
  HttpsAddress address;
  // A request target must begin with a slash: `host?x=1` has no path and becomes `/?x=1`.
  address.target = target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
  // User information is refused; otherwise `user@host` would end up as the host name to look up
  // and verify.
  if (authority.find('@') != std::string_view::npos) return Err{fmt::format("invalid update address: {}", url)};
  std::string_view port;
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return Err{fmt::format("invalid update address: {}", url)};
    address.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return Err{fmt::format("invalid update address: {}", url)};
      port = after.substr(1);
    }
  } else {
    // An IPv6 literal without brackets fails here: its text after the first colon becomes the
    // port, and the further colon in it is not a digit.
    auto colon = authority.find(':');
    address.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  // An empty port, as in `host:`, keeps the default 443.
  if (!port.empty()) {
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) {
      return Err{fmt::format("invalid update address: {}", url)};
    }
    address.port = std::string(port);
  }
  if (address.host.empty()) return Err{fmt::format("invalid update address: {}", url)};
  return address;
}

// Where a redirect leads: an absolute address, or a path on the same server.
std::string redirect_target(const HttpsAddress& from, std::string_view location) {
  // Passed on unchanged, whatever its scheme; the next round of https_get parses it and rejects
  // anything but https.
  if (location.find("://") != std::string_view::npos) return std::string(location);
  bool literal = from.host.find(':') != std::string::npos;
  // Host and port are spelled out again, with the brackets that parsing removed, because the
  // result is parsed as a complete URL.
  std::string origin = fmt::format("https://{}{}{}:{}", literal ? "[" : "", from.host, literal ? "]" : "", from.port);
  if (location.starts_with('/')) return origin + std::string(location);
  // A relative location replaces what follows the last slash: from `/a/b/file`, `c` leads to
  // `/a/b/c`. The search finds a slash because a parsed target begins with one.
  auto slash = from.target.rfind('/');
  return origin + from.target.substr(0, slash + 1) + std::string(location);
}

ssl::context make_tls_context() {
  ssl::context context(ssl::context::tls_client);
  boost::system::error_code ignored;  // without a trust store every handshake fails, and says so
  context.set_default_verify_paths(ignored);
  // tls_client negotiates the version with the server, so the lowest acceptable one has to be set
  // separately.
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  return context;
}

// What one hop yields. `location` is filled only for a 3xx status and `body` only for 200; for
// other statuses just the number is set.
struct Answer {
  unsigned status = 0;
  std::string location;
  std::string body;
};

std::string describe(const boost::system::error_code& error) {
  if (error == beast::error::timeout) return "timed out";
  return error.message();
}

// Any failure once the deadline has passed is the deadline's: the cut-off step may end as
// a timeout or as a cancelled operation.
std::string overdue(const std::string& url) { return fmt::format("fetching {} took too long", url); }

// Runs one request on one connection and does not follow redirects itself. The arguments are taken
// by value so that they live in the coroutine's frame across its suspensions.
rt::Task<Result<Answer>> fetch_once(HttpsAddress address, std::string url, std::size_t max_bytes,
                                    FetchObserver observer, Clock::time_point deadline) {
  auto executor = co_await asio::this_coro::executor;
  ssl::context context = make_tls_context();
  TlsStream stream(executor, context);
  auto& tcp_layer = beast::get_lowest_layer(stream);

  tcp::resolver resolver(executor);
  auto [resolve_error, addresses] = co_await resolver.async_resolve(address.host, address.port, use_tuple);
  if (resolve_error) co_return Err{fmt::format("cannot reach {}: {}", address.host, describe(resolve_error))};
  // The timer is set anew before each network step; otherwise a step would inherit what the
  // previous one left of its time.
  tcp_layer.expires_after(step_time(deadline));
  auto [connect_error, connected] = co_await tcp_layer.async_connect(addresses, use_tuple);
  (void)connected;
  if (connect_error && Clock::now() >= deadline) co_return Err{overdue(url)};
  if (connect_error) co_return Err{fmt::format("cannot reach {}: {}", address.host, describe(connect_error))};

  // Server name indication carries host names, not IP literals, so it is set only when the host
  // does not parse as an address.
  boost::system::error_code not_an_address;
  asio::ip::make_address(address.host, not_an_address);
  if (not_an_address) SSL_set_tlsext_host_name(stream.native_handle(), address.host.c_str());
  // Both settings must precede the handshake. verify_peer demands a chain to a trusted root, and
  // the callback demands that the certificate was issued for this host; either alone would accept
  // a wrong server.
  stream.set_verify_mode(ssl::verify_peer);
  stream.set_verify_callback(ssl::host_name_verification(address.host));
  tcp_layer.expires_after(step_time(deadline));
  auto [tls_error] = co_await stream.async_handshake(ssl::stream_base::client, use_tuple);
  if (tls_error && Clock::now() >= deadline) co_return Err{overdue(url)};
  if (tls_error) co_return Err{fmt::format("secure connection to {} failed: {}", address.host, describe(tls_error))};

  http::request<http::empty_body> request{http::verb::get, address.target, 11};
  bool literal = address.host.find(':') != std::string::npos;
  std::string host = literal ? "[" + address.host + "]" : address.host;
  // The default port is left out of the Host header: `name` with 443 stays `name`, while `::1`
  // with 8443 becomes `[::1]:8443`.
  request.set(http::field::host, address.port == "443" ? host : host + ":" + address.port);
  request.set(http::field::user_agent, "Velmor updater");
  // The connection serves a single request, as each hop opens its own.
  request.set(http::field::connection, "close");
  tcp_layer.expires_after(step_time(deadline));
  auto [write_error, written] = co_await http::async_write(stream, request, use_tuple);
  (void)written;
  if (write_error && Clock::now() >= deadline) co_return Err{overdue(url)};
  if (write_error) co_return Err{fmt::format("request to {} failed: {}", url, describe(write_error))};

  beast::flat_buffer buffer;
  // buffer_body lets the parser write into memory supplied for each read, so the size can be
  // checked and progress reported piece by piece.
  http::response_parser<http::buffer_body> parser;
  parser.body_limit(boost::none);  // checked below against `max_bytes`
  tcp_layer.expires_after(step_time(deadline));
  auto [header_error, header_bytes] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
  (void)header_bytes;
  if (header_error && Clock::now() >= deadline) co_return Err{overdue(url)};
  if (header_error) co_return Err{fmt::format("no answer from {}: {}", url, describe(header_error))};

  Answer answer;
  answer.status = parser.get().result_int();
  // The body of a redirect or an error answer is not read; returning destroys the stream and drops
  // the connection.
  if (answer.status >= 300 && answer.status < 400) {
    auto location = parser.get().find(http::field::location);
    if (location != parser.get().end()) answer.location = std::string(location->value());
    co_return answer;
  }
  if (answer.status != 200) co_return answer;

  // Stays empty when the server announces no length, as with chunked encoding. An announced length
  // over the limit is refused before any of the body is stored.
  std::optional<std::uint64_t> length;
  if (auto announced = parser.content_length()) length = *announced;
  if (length && *length > max_bytes) {
    co_return Err{fmt::format("{} is too large ({} bytes, at most {})", url, *length, max_bytes)};
  }
  if (observer.on_started) observer.on_started(length);

  std::vector<char> chunk(64 * 1024);
  while (!parser.is_done()) {
    // The parser advances this pointer and lowers this size as it writes, so both are reset before
    // each read.
    parser.get().body().data = chunk.data();
    parser.get().body().size = chunk.size();
    tcp_layer.expires_after(step_time(deadline));
    auto [read_error, read] = co_await http::async_read_some(stream, buffer, parser, use_tuple);
    (void)read;
    // need_buffer only says that the chunk is full. It is cleared so that the bytes are kept and
    // the loop goes on with an empty chunk.
    if (read_error == http::error::need_buffer) read_error = {};
    if (read_error && Clock::now() >= deadline) co_return Err{overdue(url)};
    if (read_error) co_return Err{fmt::format("download of {} failed: {}", url, describe(read_error))};
    // `size` now holds the unused room: 61440 left of 65536 means 4096 bytes arrived.
    std::size_t received = chunk.size() - parser.get().body().size;
    // Checked before appending, since the announced length may be absent. With a limit of 100000,
    // 65536 bytes held and 40000 more end the download.
    if (answer.body.size() + received > max_bytes) {
      co_return Err{fmt::format("{} is too large (more than {} bytes)", url, max_bytes)};
    }
    answer.body.append(chunk.data(), received);
    if (received > 0 && observer.on_chunk) observer.on_chunk(received);
  }
  boost::system::error_code ignored;
  // The parser has reported the body complete, so the TLS closing exchange is not awaited and a
  // shutdown error changes nothing.
  tcp_layer.socket().shutdown(tcp::socket::shutdown_both, ignored);
  co_return answer;
}

// One fetch on a strand of its own: the stream's deadline fires on the runtime's other
// thread otherwise, and its handler and a read's completion would touch the connection
// at once. (Asio wants a result it can default-construct: hence the optional.)
rt::Task<std::optional<Result<Answer>>> fetch_on_strand(HttpsAddress address, std::string url, std::size_t max_bytes,
                                                        FetchObserver observer, Clock::time_point deadline) {
  co_return co_await fetch_once(std::move(address), std::move(url), max_bytes, std::move(observer), deadline);
}

}  // namespace

rt::Task<Result<std::string>> https_get(std::string url, std::size_t max_bytes, FetchObserver observer,
                                        Clock::time_point deadline) {
  for (int redirects = 0;; ++redirects) {
    // The name lookup that begins a hop has no step timer, so a hop is not started once the
    // deadline has passed.
    if (Clock::now() >= deadline) co_return Err{overdue(url)};
    auto address = parse_https_address(url);
    if (!address) co_return Err{address.error()};
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    // The address is copied in, not moved, because a redirect may still need it to resolve a
    // relative location.
    auto fetch = asio::co_spawn(strand, fetch_on_strand(address.value(), url, max_bytes, observer, deadline),
                                asio::use_awaitable);  // named: see the g++ 12 note in runtime.hpp
    auto fetched = co_await std::move(fetch);
    Result<Answer> answer = std::move(*fetched);
    if (!answer) co_return Err{answer.error()};
    const Answer& got = answer.value();
    if (got.status == 200) co_return std::move(answer.value().body);
    if (got.status >= 300 && got.status < 400 && !got.location.empty()) {
      // Five redirects are followed, which makes six fetches at most; a redirect in answer to the
      // sixth is an error.
      if (redirects == kMaxRedirects) co_return Err{fmt::format("too many redirects fetching {}", url)};
      url = redirect_target(address.value(), got.location);
      continue;
    }
    // Also reached by a 3xx answer without a Location, which gives nowhere to go.
    co_return Err{fmt::format("{} answered HTTP {}", url, got.status)};
  }
}

}  // namespace velmor::shell::updater
