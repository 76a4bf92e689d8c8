/*
 * Runs a TLS server on a background thread that looks up the requested path in a table and writes
 * the stored answer. The constructor prepares certificates and trust, binds a port picked by the
 * system and starts the thread; run then takes connections one after another and answer handles a
 * single request on each. Tests may fill the table while the thread is reading it, so mutex_
 * guards both the table and the list of requested paths. stopping_ ends the accept loop as well as
 * a trickle in progress.
 */
#include "support/https_file_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fstream>
#include <stdexcept>

#include "support/test_tls.hpp"

namespace velmor::testing {
namespace {

SSL_CTX* server_context(const TestCertificates& certificates) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  // The memory BIO reads the string in place without copying it, so `certificates` has to outlive
  // the parsing.
  BIO* cert_bio = BIO_new_mem_buf(certificates.server_certificate_pem.data(),
                                  static_cast<int>(certificates.server_certificate_pem.size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  BIO* key_bio = BIO_new_mem_buf(certificates.server_key_pem.data(), static_cast<int>(certificates.server_key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  bool ok = cert && key && SSL_CTX_use_certificate(context, cert) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
  // The context holds its own references to the certificate and key, so the local ones are
  // released whether or not setup worked; these free functions accept null.
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(cert_bio);
  BIO_free(key_bio);
  if (!ok) throw std::runtime_error("https test server: certificate setup failed");
  return context;
}

}  // namespace

HttpsFileServer::HttpsFileServer() {
  TestCertificates certificates = make_test_certificates({"localhost"});
  ca_file_ = dir_.path() / "ca.pem";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // named as the trusted CA.
  std::ofstream(ca_file_) << certificates.ca_certificate_pem;
  trust_only(ca_file_);
  context_ = server_context(certificates);

  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which lets the system choose a free one; getsockname reads the choice
  // back below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
    throw std::runtime_error("https test server: cannot listen");
  }
  socklen_t size = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started last, because run uses the context and the listener from its first connection on.
  thread_ = std::thread([this] { run(); });
}

// The thread must be joined before the listener and context it uses are released. An idle server
// notices the flag within about 50 ms; one waiting for a silent client may need its 5 s read
// limit.
HttpsFileServer::~HttpsFileServer() {
  stopping_ = true;
  thread_.join();
  close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void HttpsFileServer::serve(const std::string& path, std::string body) {
  std::lock_guard lock(mutex_);
  // A later call for the same path, of whichever kind, replaces the earlier answer.
  entries_[path] = Entry{200, std::move(body)};
}

void HttpsFileServer::redirect(const std::string& path, std::string location) {
  std::lock_guard lock(mutex_);
  entries_[path] = Entry{302, std::move(location)};
}

void HttpsFileServer::trickle(const std::string& path, std::size_t length) {
  std::lock_guard lock(mutex_);
  // A length of zero does not trickle: answer then treats the entry as an ordinary empty 200.
  entries_[path] = Entry{200, {}, length};
}

std::string HttpsFileServer::url(const std::string& path) const {
  return fmt::format("https://localhost:{}{}", port_, path);
}

std::vector<std::string> HttpsFileServer::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void HttpsFileServer::run() {
  // A client that goes away mid-answer makes a write fail here rather than end the process.
  sigset_t pipe;
  // SIGPIPE goes to the thread that made the write, so blocking it here is enough and leaves the
  // other threads' masks alone.
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms limit brings the loop back to check stopping_ even when no client connects.
    if (poll(&waiting, 1, 50) <= 0) continue;
    int peer = accept(listener_, nullptr, nullptr);
    if (peer < 0) continue;
    // With a single thread, a client that connects and stays silent would hold up those after it;
    // a read that waits 5 s fails instead.
    timeval limit{5, 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, peer);
    if (SSL_accept(ssl) == 1) answer(ssl);
    SSL_shutdown(ssl);
    SSL_free(ssl);
    close(peer);
  }
}

void HttpsFileServer::answer(void* handle) {
  SSL* ssl = static_cast<SSL*>(handle);
  std::string request;
  char buffer[4096];
  // The end of the headers may arrive split over several reads, so the search covers everything
  // collected so far. A request body is not waited for.
  while (request.find("\r\n\r\n") == std::string::npos) {
    int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // "GET /path HTTP/1.1"
  auto start = request.find(' ') + 1;
  // For "GET /latest.json HTTP/1.1" start is 4 and the next space is at 16, which gives the 12
  // characters "/latest.json". A query string stays part of the path.
  std::string path = request.substr(start, request.find(' ', start) - start);
  Entry entry{404, "not found"};
  {
    // The entry is copied under the lock, so a slow client does not block tests that add paths.
    // Unknown paths are recorded too, and get the 404.
    std::lock_guard lock(mutex_);
    requested_.push_back(path);
    if (auto found = entries_.find(path); found != entries_.end()) entry = found->second;
  }
  std::string response;
  if (entry.trickle_length > 0) {
    response = fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: {}\r\n"
                           "Connection: close\r\n\r\n",
                           entry.trickle_length);
    if (SSL_write(ssl, response.data(), static_cast<int>(response.size())) <= 0) return;
    // A length of 1000 would take at least 50 s; checking stopping_ before each byte keeps the
    // destructor from waiting that long.
    for (std::size_t sent = 0; sent < entry.trickle_length && !stopping_; ++sent) {
      if (SSL_write(ssl, "x", 1) <= 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return;
  }
  if (entry.status == 302) {
    response = fmt::format("HTTP/1.1 302 Found\r\nLocation: {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                           entry.body);
  } else {
    response = fmt::format("HTTP/1.1 {} {}\r\nContent-Type: application/octet-stream\r\nContent-Length: {}\r\n"
                           "Connection: close\r\n\r\n",
                           entry.status, entry.status == 200 ? "OK" : "Not Found", entry.body.size());
    response += entry.body;
  }
  std::string_view rest = response;
  while (!rest.empty()) {
    // SSL_write takes an int length, so a large body goes out in pieces of at most 65536 bytes,
    // advancing by what was accepted.
    int n = SSL_write(ssl, rest.data(), static_cast<int>(std::min<std::size_t>(rest.size(), 1 << 16)));
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace velmor::testing
