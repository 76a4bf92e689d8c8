/*
 * Answers connections one by one on a background thread, storing each request before sending the
 * fixed reply. The destructor stops that thread by shutting down the listening socket.
 */
#include "support/loopback_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

namespace velmor::testing {

LoopbackHttp::LoopbackHttp(std::string body) : body_(std::move(body)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 16);
  socklen_t size = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started in the constructor's body, when mutex_ and requests_ exist; they are declared after
  // thread_, so the initializer list would be too early.
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp() {
  // On Linux this makes a blocked accept fail, which ends serve. The descriptor is closed after
  // the join, so its number cannot be reused while the thread still uses it.
  shutdown(listener_, SHUT_RDWR);
  thread_.join();
  close(listener_);
}

std::vector<std::string> LoopbackHttp::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttp::serve() {
  while (true) {
    int peer = accept(listener_, nullptr, nullptr);
    if (peer < 0) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(peer, buffer, sizeof buffer, 0);
      // A client that leaves early ends the reading, but what it sent, perhaps nothing, is still
      // recorded.
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    std::string response = fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\n"
        "Access-Control-Allow-Headers: *\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
        body_.size(), body_);
    send(peer, response.data(), response.size(), MSG_NOSIGNAL);
    close(peer);
  }
}

}  // namespace velmor::testing
