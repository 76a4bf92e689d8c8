#pragma once
// A minimal blocking HTTP/1.1 client over loopback for tests. It sends the exact bytes it
// is given, so tests can send what a browser never would (odd header bytes, repeated
// parameters), and reads the answer until the server closes.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::testing {

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// "METHOD target HTTP/1.1" with Host, the given fields, "Connection: close" and, for a
// body, its length.
std::string http_request(const std::string& method, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& fields = {},
                         const std::string& body = {});

// Sends `raw` to 127.0.0.1:`port` and reads the answer; none when the connection fails or
// no complete answer arrives in time.
std::optional<HttpReply> http_exchange(std::uint16_t port, const std::string& raw,
                                       std::chrono::seconds timeout = std::chrono::seconds(20));

// Like http_exchange, but each byte of `raw` goes out in a TCP segment of its own (no
// coalescing, a short pause after each), as a slow or hostile peer would send it. Sending
// stops early once the server has answered or closed.
std::optional<HttpReply> http_exchange_byte_by_byte(std::uint16_t port, const std::string& raw,
                                                    std::chrono::seconds timeout = std::chrono::seconds(20));

// A connected socket that has sent nothing (or only `partial`); closed on destruction.
class OpenConnection {
 public:
  explicit OpenConnection(std::uint16_t port, const std::string& partial = {});
  ~OpenConnection();
  OpenConnection(const OpenConnection&) = delete;
  OpenConnection& operator=(const OpenConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  void send(const std::string& bytes);
  // Reads until the server closes; none on time-out.
  std::optional<std::string> read_raw(std::chrono::seconds timeout = std::chrono::seconds(20));
  std::optional<HttpReply> read_reply(std::chrono::seconds timeout = std::chrono::seconds(20));
  // Waits until the server closes the connection.
  bool wait_closed(std::chrono::seconds timeout = std::chrono::seconds(20));
  // Whether the server has ended the connection, with nothing left to read, by now
  // (does not wait).
  bool closed_by_server() const;

 private:
  int fd_ = -1;
};

// True when a connection to 127.0.0.1:`port` is accepted by the system.
bool accepts_connections(std::uint16_t port);

// Waits until 127.0.0.1:`port` refuses connections.
bool wait_until_refused(std::uint16_t port, std::chrono::seconds timeout = std::chrono::seconds(10));

}  // namespace velmor::testing
