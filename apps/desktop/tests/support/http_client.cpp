/*
 * Builds raw HTTP/1.1 requests, sends them over a fresh loopback socket and parses what has come
 * back once the peer closes. A call opens its socket through connect_loopback, writes the bytes,
 * drains the socket with read_all and hands the result to parse_reply. End of stream marks the end
 * of an answer, so a request should ask for "Connection: close", as http_request does; a server
 * that holds the connection open makes the read run into its time-out. A failed connection or a
 * time-out comes back as an empty optional or false.
 */
#include "support/http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

namespace velmor::testing {
namespace {

// The caller owns the returned descriptor and must close it; -1 means there is nothing to close.
int connect_loopback(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until end of stream; false on time-out or error.
bool read_all(int fd, std::string& into, std::chrono::seconds timeout) {
  // One deadline covers the whole read, so a peer that sends a little at a time cannot extend it
  // with each chunk.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char chunk[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative time-out would make poll wait forever, so an expired deadline has to end the loop
    // here.
    if (left.count() <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return false;
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n == 0) return true;
    // A reset counts as the end of the stream, since a server that closes with unread input resets
    // the connection; what arrived before it stays in `into`.
    if (n < 0) return errno == ECONNRESET;
    into.append(chunk, static_cast<std::size_t>(n));
  }
}

// Gives none when the blank line after the headers is missing or the body is shorter than
// announced.
std::optional<HttpReply> parse_reply(const std::string& raw) {
  auto head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos) return std::nullopt;
  HttpReply reply;
  std::string head = raw.substr(0, head_end);
  auto line_end = head.find("\r\n");
  std::string status_line = head.substr(0, line_end);
  auto space = status_line.find(' ');
  if (space == std::string::npos) return std::nullopt;
  // In "HTTP/1.1 200 OK" the space is at index 8, so the three characters from index 9 give 200.
  reply.status = std::stoi(status_line.substr(space + 1, 3));
  std::size_t position = line_end == std::string::npos ? head.size() : line_end + 2;
  while (position < head.size()) {
    auto next = head.find("\r\n", position);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(position, next - position);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      // A value of nothing but spaces finds no other character, and the erase then empties it.
      value.erase(0, value.find_first_not_of(' '));
      // When a name is repeated, the last value wins.
      reply.headers[name] = value;
    }
    position = next + 2;
  }
  reply.body = raw.substr(head_end + 4);
  // With a length given, a shorter body means a cut-off answer and surplus bytes are dropped;
  // without one, the body is whatever came before the close.
  if (auto length = reply.headers.find("content-length"); length != reply.headers.end()) {
    auto expected = std::stoul(length->second);
    if (reply.body.size() < expected) return std::nullopt;
    reply.body.resize(expected);
  }
  return reply;
}

void send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    // A failed send is not reported; the caller goes on to read, and finds an early answer or the
    // end of the stream there.
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string http_request(const std::string& method, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& fields, const std::string& body) {
  std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // Names and values go out unescaped, so a CR LF inside one reaches the server as a line break.
  for (const auto& [name, value] : fields) raw += name + ": " + value + "\r\n";
  if (!body.empty()) raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  raw += "Connection: close\r\n\r\n" + body;
  return raw;
}

std::optional<HttpReply> http_exchange(std::uint16_t port, const std::string& raw, std::chrono::seconds timeout) {
  OpenConnection connection(port);
  if (!connection.connected()) return std::nullopt;
  connection.send(raw);
  return connection.read_reply(timeout);
}

std::optional<HttpReply> http_exchange_byte_by_byte(std::uint16_t port, const std::string& raw,
                                                    std::chrono::seconds timeout) {
  int fd = connect_loopback(port);
  if (fd < 0) return std::nullopt;
  // Without TCP_NODELAY the kernel could hold back small writes and merge several bytes into one
  // segment.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  for (char byte : raw) {
    if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
    // The pause lets each byte leave alone; an answer already waiting ends the sending.
    pollfd answered{fd, POLLIN, 0};
    // This poll is both the 2 ms pause and the check for an answer; a close by the server also
    // makes the socket readable.
    if (::poll(&answered, 1, 2) > 0) break;
  }
  std::string reply;
  bool complete = read_all(fd, reply, timeout);
  ::close(fd);
  if (!complete) return std::nullopt;
  return parse_reply(reply);
}

OpenConnection::OpenConnection(std::uint16_t port, const std::string& partial) : fd_(connect_loopback(port)) {
  if (fd_ >= 0 && !partial.empty()) send(partial);
}

OpenConnection::~OpenConnection() {
  if (fd_ >= 0) ::close(fd_);
}

void OpenConnection::send(const std::string& bytes) { send_all(fd_, bytes); }

std::optional<std::string> OpenConnection::read_raw(std::chrono::seconds timeout) {
  std::string raw;
  if (!read_all(fd_, raw, timeout)) return std::nullopt;
  return raw;
}

std::optional<HttpReply> OpenConnection::read_reply(std::chrono::seconds timeout) {
  auto raw = read_raw(timeout);
  if (!raw) return std::nullopt;
  return parse_reply(*raw);
}

bool OpenConnection::wait_closed(std::chrono::seconds timeout) {
  std::string ignored;
  return read_all(fd_, ignored, timeout);
}

// Peeking leaves a waiting byte for a later read. Unread data gives n == 1 and thus false, even if
// the server has already closed behind it; EAGAIN means open but quiet.
bool OpenConnection::closed_by_server() const {
  char byte;
  ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// The system completes the handshake for a listening socket by itself, so true does not show that
// the server has called accept.
bool accepts_connections(std::uint16_t port) {
  int fd = connect_loopback(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Each probe is a real connection, closed at once, which a live server will see as a client that
// sends nothing. A time-out of zero returns false without probing.
bool wait_until_refused(std::uint16_t port, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!accepts_connections(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace velmor::testing
