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
// to a loopback endpoint; a local program that opens more (idle or dribbling requests)
// is refused instead of running the process out of descriptors.
inline constexpr std::size_t kMaxConcurrentConnections = 32;

struct ServerOptions {
  // How long a connection may take to deliver a request (or accept an answer) before it
  // is dropped; bounds how long a half-sent request can hold up a shutdown.
  std::chrono::milliseconds io_timeout = std::chrono::seconds(30);
  std::size_t body_limit = 64 * 1024;
  // A connection accepted while this many are open is closed at once, unanswered.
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
