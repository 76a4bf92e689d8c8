#pragma once
// A small HTTP/1.1 server on the loopback interface over the shared runtime. It serves a
// Router on a bound Listener until shut down; shutting down stops accepting, closes idle
// connections at once and lets answers in progress complete. The wire code lives in
// server.cpp only.
#include <chrono>
#include <cstdint>
#include <memory>

#include "shell/http/router.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"

namespace velmor::http {

// A listening TCP socket on 127.0.0.1.
class Listener {
 public:
  // Binds 127.0.0.1:`port` (0: the system picks a free port) and listens. The error is
  // the system's text.
  static Result<Listener> bind_loopback(std::uint16_t port);

  Listener(Listener&&) noexcept;
  Listener& operator=(Listener&&) noexcept;
  ~Listener();

  Result<std::uint16_t> local_port() const;

  struct Impl;

 private:
  explicit Listener(std::unique_ptr<Impl> impl);
  friend class Server;
  std::unique_ptr<Impl> impl_;
};

// Connections one server keeps open at a time. Far more than a page or a browser opens
// to a loopback endpoint; it bounds the descriptors a local program can make the process
// hold (idle or dribbling requests).
inline constexpr std::size_t kMaxConcurrentConnections = 32;

struct ServerOptions {
  // How long a connection may wait before its request's header is complete, counted from
  // when it starts waiting for the request: a client sending a byte now and then cannot
  // hold a connection for long.
  std::chrono::milliseconds header_timeout = std::chrono::seconds(5);
  // How long each further step may take (the request's body, the answer); bounds how
  // long a half-sent request can hold up a shutdown.
  std::chrono::milliseconds io_timeout = std::chrono::seconds(30);
  std::size_t body_limit = 64 * 1024;
  // A connection accepted while this many are open takes the place of the oldest one
  // that has not delivered a complete request, so that a client that sends its request
  // at once is always served; when every open connection is being answered, the new
  // one is closed unanswered instead.
  std::size_t max_connections = kMaxConcurrentConnections;
};

// A handle on one server; copies refer to the same server.
class Server {
 public:
  Server(Listener listener, Router router, ServerOptions options = {});

  // Serves until shutdown() and every connection has ended; an error when accepting
  // fails for good.
  rt::Task<Status> serve() const;
  // Starts the graceful shutdown. Callable from any thread, any number of times.
  void shutdown() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace velmor::http
