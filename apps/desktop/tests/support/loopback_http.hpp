#pragma once
// A tiny HTTP server on 127.0.0.1 for tests of pages that fetch from loopback: every
// request gets 200 with a fixed body and an any-origin CORS header.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmor::testing {

class LoopbackHttp {
 public:
  explicit LoopbackHttp(std::string body);
  ~LoopbackHttp();
  std::uint16_t port() const { return port_; }
  // The raw requests received so far.
  std::vector<std::string> requests() const;

 private:
  void serve();
  std::string body_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace velmor::testing
