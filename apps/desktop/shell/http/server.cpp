#include "shell/http/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <set>
#include <string>

#include "shell/log.hpp"
#include "shell/panic.hpp"

namespace velmor::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

using Parser = wire::request_parser<wire::string_body>;

struct Connection {
  Connection(tcp::socket socket, std::uint64_t serial) : stream(std::move(socket)), serial(serial) {}
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  const std::uint64_t serial;  // order of acceptance: lower is older
  // Set while the connection waits for its next request (until it is complete).
  const Parser* parser = nullptr;
  // From a complete request until its answer is written.
  bool answering = false;

  // Waiting for a request of which nothing has arrived yet: safe to drop on shutdown.
  bool idle() const { return parser && buffer.size() == 0 && !parser->got_some(); }
};

}  // namespace

struct Listener::Impl {
  tcp::acceptor acceptor;
};

// Everything below runs on the acceptor's strand: the accept loop, every connection and
// the shutdown, so the server's state needs no lock.
struct Server::Impl {
  Impl(tcp::acceptor acceptor, Router router, ServerOptions options)
      : acceptor(std::move(acceptor)), router(std::move(router)), options(options), drained(this->acceptor.get_executor()) {}

  tcp::acceptor acceptor;
  const Router router;
  const ServerOptions options;
  asio::steady_timer drained;  // woken when the last connection ends after the shutdown
  std::set<std::shared_ptr<Connection>> connections;
  std::uint64_t accepted = 0;
  bool stopping = false;
  bool at_limit = false;  // at the connection limit since that was last logged

  void begin_shutdown() {
    if (stopping) return;
    stopping = true;
    error_code ignored;
    acceptor.close(ignored);
    for (const auto& connection : connections) {
      if (connection->idle()) connection->stream.cancel();
    }
  }

  void forget(const std::shared_ptr<Connection>& connection) {
    connections.erase(connection);
    if (connections.size() < options.max_connections) at_limit = false;
    if (stopping && connections.empty()) drained.cancel();
  }

  // Says once each time the limit is reached how new connections are taken.
  void note_limit(std::string_view how) {
    if (at_limit) return;
    at_limit = true;
    error_code ec;
    auto local = acceptor.local_endpoint(ec);
    log::warn(log::targets::kHttp, "http · {} connections open on port {}; {}", connections.size(),
              ec ? 0 : local.port(), how);
  }

  // Makes room for a new connection at the limit: the oldest connection that has not
  // delivered a complete request is closed. False when every open connection is being
  // answered.
  bool evict_oldest_waiting() {
    std::shared_ptr<Connection> oldest;
    for (const auto& connection : connections) {
      if (!connection->answering && (!oldest || connection->serial < oldest->serial)) oldest = connection;
    }
    if (!oldest) return false;
    note_limit("closing the oldest that have not sent a request");
    connections.erase(oldest);  // its task ends with the cancelled read and forgets it again
    error_code ignored;
    oldest->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    oldest->stream.socket().close(ignored);
    return true;
  }

  // Closes a connection accepted over the limit, before a byte of it is read.
  void refuse_over_limit(tcp::socket& socket) {
    note_limit("refusing new ones while all are being answered");
    error_code ignored;
    socket.close(ignored);
  }
};

namespace {

Request to_request(wire::request<wire::string_body>&& message) {
  Request request;
  request.method = std::string(message.method_string());
  std::string_view target = message.target();
  auto question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
  for (const auto& field : message) request.headers.add(std::string(field.name_string()), std::string(field.value()));
  request.body = std::move(message.body());
  return request;
}

wire::response<wire::string_body> to_message(Response response, unsigned version, bool keep_alive) {
  wire::response<wire::string_body> message;
  message.version(version);
  message.result(response.status);
  if (!response.content_type.empty()) message.set(wire::field::content_type, response.content_type);
  for (const auto& [name, value] : response.headers.fields()) message.insert(name, value);
  message.body() = std::move(response.body);
  message.keep_alive(keep_alive);
  message.prepare_payload();
  return message;
}

// A fault inside a handler is a panic: reported, and answered with a bare 500.
rt::Task<Response> answer(const Router& router, Request request) {
  std::exception_ptr fault;
  try {
    co_return co_await router.handle(std::move(request));
  } catch (...) {
    fault = std::current_exception();
  }
  report_panic(fault);
  co_return Response::empty(500);
}

bool is_parse_error(const error_code& ec) {
  return ec.category() == wire::make_error_code(wire::error::bad_target).category() &&
         ec != wire::error::end_of_stream;
}

// How reading one request ended: a request to answer, a request refused for its framing
// (the status to answer), or an error.
struct ReadOutcome {
  error_code error;
  unsigned refusal = 0;
};

// Requests are read header first. Neither endpoint takes a request body, so a body is
// only accepted with a stated length (and then ignored by the handlers); a body sent in
// chunks is refused before a byte of it is parsed. Boost.Beast 1.81's chunk parser
// asserts on some splits of the final chunk over TCP segments ("0\r\n\r" then "\n"),
// which would abort a build with assertions and runs the parser past its checks in
// others; no request byte reaches it this way.
rt::Task<ReadOutcome> read_request(const ServerOptions& options, Connection& connection, Parser& parser) {
  // The parser compares a stated length with its body limit as it ends the header.
  connection.stream.expires_after(options.header_timeout);
  auto [header_error, header_read] = co_await wire::async_read_header(connection.stream, connection.buffer, parser, kTuple);
  if (header_error == wire::error::body_limit) co_return ReadOutcome{{}, unsigned(wire::status::payload_too_large)};
  if (header_error) co_return ReadOutcome{header_error};
  if (parser.get().find(wire::field::transfer_encoding) != parser.get().end()) {
    co_return ReadOutcome{{}, unsigned(wire::status::length_required)};
  }
  connection.stream.expires_after(options.io_timeout);
  auto [body_error, body_read] = co_await wire::async_read(connection.stream, connection.buffer, parser, kTuple);
  co_return ReadOutcome{body_error};
}

// Answers a request that will not be served and ends the connection's requests.
rt::Task<void> refuse(const ServerOptions& options, Connection& connection, unsigned status) {
  auto refusal = to_message(Response::empty(status), 11, false);
  connection.stream.expires_after(options.io_timeout);
  co_await wire::async_write(connection.stream, refusal, kTuple);
}

rt::Task<void> serve_requests(Server::Impl& server, Connection& connection) {
  while (!server.stopping) {
    Parser parser;
    parser.body_limit(server.options.body_limit);
    connection.parser = &parser;
    auto read = co_await read_request(server.options, connection, parser);
    connection.parser = nullptr;
    // A request we cannot read or will not take gets our own answer; the connection
    // ends either way, since where its next request would begin is unknown.
    if (read.refusal || is_parse_error(read.error)) {
      co_await refuse(server.options, connection, read.refusal ? read.refusal : 400);
      co_return;
    }
    if (read.error) co_return;
    auto request = parser.release();
    connection.answering = true;
    unsigned version = request.version();
    bool keep_alive = request.keep_alive();
    Response response = co_await answer(server.router, to_request(std::move(request)));

    auto message = to_message(std::move(response), version, keep_alive && !server.stopping);
    connection.stream.expires_after(server.options.io_timeout);
    auto [write_error, written] = co_await wire::async_write(connection.stream, message, kTuple);
    connection.answering = false;
    if (write_error || !message.keep_alive()) co_return;
  }
}

rt::Task<void> run_connection(std::shared_ptr<Server::Impl> server, std::shared_ptr<Connection> connection) {
  co_await serve_requests(*server, *connection);
  error_code ignored;
  connection->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  connection->stream.close();
  server->forget(connection);
}

// Accept failures that pass: a peer that gave up, or a momentary lack of resources.
bool is_transient(const error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
         ec == boost::system::errc::too_many_files_open_in_system || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory;
}

// Answers the error that ended accepting for good, if any (Asio wants a result type it
// can default-construct).
rt::Task<std::optional<std::string>> accept_loop(std::shared_ptr<Server::Impl> server) {
  std::optional<std::string> failure;
  while (!server->stopping) {
    auto [ec, socket] = co_await server->acceptor.async_accept(kTuple);
    if (server->stopping) break;
    if (ec) {
      if (!is_transient(ec)) {
        failure = ec.message();
        server->begin_shutdown();
        break;
      }
      if (ec != asio::error::connection_aborted) {
        asio::steady_timer pause(server->acceptor.get_executor(), std::chrono::seconds(1));
        co_await pause.async_wait(kTuple);
      }
      continue;
    }
    if (server->connections.size() >= server->options.max_connections && !server->evict_oldest_waiting()) {
      server->refuse_over_limit(socket);
      continue;
    }
    auto connection = std::make_shared<Connection>(std::move(socket), server->accepted++);
    server->connections.insert(connection);
    asio::co_spawn(server->acceptor.get_executor(), run_connection(server, connection),
                   [](std::exception_ptr fault) {
                     if (fault) report_panic(fault);
                   });
  }
  while (!server->connections.empty()) {
    server->drained.expires_at(asio::steady_timer::time_point::max());
    co_await server->drained.async_wait(kTuple);
  }
  co_return failure;
}

}  // namespace

// --- Listener ---------------------------------------------------------------------------

Listener::Listener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Listener::Listener(Listener&&) noexcept = default;
Listener& Listener::operator=(Listener&&) noexcept = default;
Listener::~Listener() = default;

Result<Listener> Listener::bind_loopback(std::uint16_t port) {
  auto impl = std::make_unique<Impl>(Impl{tcp::acceptor(asio::make_strand(rt::Runtime::shared().context()))});
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  error_code ec;
  impl->acceptor.open(endpoint.protocol(), ec);
  // As usual for servers: a port whose previous listener left connections in TIME_WAIT
  // can be bound again. It does not let two listeners share a port.
  if (!ec) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return Err{ec.message()};
  return Listener(std::move(impl));
}

Result<std::uint16_t> Listener::local_port() const {
  error_code ec;
  auto endpoint = impl_->acceptor.local_endpoint(ec);
  if (ec) return Err{ec.message()};
  return endpoint.port();
}

// --- Server -----------------------------------------------------------------------------

Server::Server(Listener listener, Router router, ServerOptions options)
    : impl_(std::make_shared<Impl>(std::move(listener.impl_->acceptor), std::move(router), options)) {}

rt::Task<Status> Server::serve() const {
  auto impl = impl_;  // this handle may be gone once the task suspends
  auto failure = co_await asio::co_spawn(impl->acceptor.get_executor(), accept_loop(impl), asio::use_awaitable);
  if (failure) co_return Err{*failure};
  co_return ok_status();
}

void Server::shutdown() const {
  asio::post(impl_->acceptor.get_executor(), [impl = impl_] { impl->begin_shutdown(); });
}

}  // namespace velmor::http
