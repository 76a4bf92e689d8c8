#pragma once
// A small HTTPS server on 127.0.0.1 for tests of clients that download: it serves files
// by path (or answers a redirect) with a certificate for "localhost" from a throw-away CA,
// which the test trusts through SSL_CERT_FILE. One connection at a time, "Connection: close".
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace velmor::testing {

class HttpsFileServer {
 public:
  // Makes the CA and trusts it alone in this process (and the programs it starts).
  HttpsFileServer();
  ~HttpsFileServer();
  HttpsFileServer(const HttpsFileServer&) = delete;
  HttpsFileServer& operator=(const HttpsFileServer&) = delete;

  // Serves `body` at `path` ("/latest.json") with status 200.
  void serve(const std::string& path, std::string body);
  // Answers `path` with a 302 to `location`.
  void redirect(const std::string& path, std::string location);
  // Announces `length` bytes at `path`, then sends one byte every 50 ms until the client
  // goes away or the server stops: a download that never ends.
  void trickle(const std::string& path, std::size_t length);
  // "https://localhost:{port}{path}"
  std::string url(const std::string& path) const;
  std::uint16_t port() const { return port_; }
  const std::filesystem::path& ca_file() const { return ca_file_; }
  // The paths requested so far.
  std::vector<std::string> requested() const;

 private:
  struct Entry {
    int status = 200;
    std::string body;  // or the redirect's location
    std::size_t trickle_length = 0;
  };
  void run();
  void answer(void* ssl);

  TempDir dir_;
  std::filesystem::path ca_file_;
  void* context_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> requested_;
  std::thread thread_;
};

}  // namespace velmor::testing
