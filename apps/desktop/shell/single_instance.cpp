/*
 * Lets one process per user and application identifier run and passes later launches to it over a
 * Unix socket. During on_build a launch takes a file lock and tries to connect: if that works it
 * sends its arguments and directory as JSON and exits, otherwise it binds the socket itself. A
 * background thread then accepts launches one at a time, checks and parses them, and posts them to
 * the main thread, where deep links and the callback are served. on_exit stops that thread before
 * the socket is closed.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>

#include "shell/app.hpp"
#include "shell/deep_link.hpp"
#include "shell/log.hpp"
#include "shell/main_thread.hpp"
#include "shell/panic.hpp"

namespace velmor::shell {
namespace {

constexpr std::string_view kTarget = "velmor_lib::shell::single_instance";
constexpr std::size_t kMaxMessage = 1 << 20;

bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::string text = path.string();
  // The path and its terminating NUL must both fit, so with the 108 bytes of sun_path on Linux the
  // longest accepted path has 107.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

void set_receive_timeout(int fd, int seconds) {
  timeval timeout{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a peer that has gone away into an error return; without it SIGPIPE could
    // end the process. send may take only part of the bytes, hence the loop.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the peer shuts its side; none when it sends too much or stalls.
std::optional<std::string> read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  while (true) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A receive timeout also ends up here, so a stalled peer gives no message rather than a
    // partial one.
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxMessage) return std::nullopt;
  }
}

std::string current_directory() {
  char* cwd = g_get_current_dir();
  std::string text = cwd ? cwd : "";
  g_free(cwd);
  return text;
}

// Another user's process must not be able to drive ours through the socket.
bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel supplies these credentials, so the peer cannot choose the uid it reports.
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

}  // namespace

std::filesystem::path single_instance_socket(const std::string& identifier) {
  return std::filesystem::path(g_get_user_runtime_dir()) / identifier / "single-instance.sock";
}

bool hand_over_launch(const std::filesystem::path& socket_path, const SecondLaunch& launch) {
  sockaddr_un address;
  if (!socket_address(socket_path, address)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Fails when the socket file is missing or nobody listens on it any more; the caller then
  // becomes the running instance.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  set_receive_timeout(fd, 5);
  Json message{{"args", launch.arguments}, {"cwd", launch.working_directory}};
  // Arguments need not be valid UTF-8. The replace handler substitutes bad bytes, where the
  // default one would throw.
  bool sent = write_all(fd, message.dump(-1, ' ', false, Json::error_handler_t::replace));
  // The receiver reads until end of stream, so without this both sides would wait for each other
  // until a timeout.
  shutdown(fd, SHUT_WR);
  // The acknowledgement only tells that the running instance took the launch; a
  // connection that was accepted means an instance runs, answer or not.
  char ack[8];
  (void)recv(fd, ack, sizeof ack, 0);
  close(fd);
  if (!sent) log::warn(kTarget, "the running instance did not take the launch");
  return true;
}

SingleInstancePlugin::~SingleInstancePlugin() { on_exit(); }

Status SingleInstancePlugin::on_build(App& app) {
  app_ = &app;
  socket_path_ = single_instance_socket(app.settings().identity.identifier);
  std::error_code error;
  std::filesystem::create_directories(socket_path_.parent_path(), error);
  std::filesystem::permissions(socket_path_.parent_path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);

  // The lock makes "is one running? else become the one" a single step for launches
  // that start at the same moment.
  std::string lock_path = (socket_path_.parent_path() / "single-instance.lock").string();
  int lock = open(lock_path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  // Waits for a launch already in this section. The lock is held until this process listens or
  // gives up, and closing the descriptor releases it.
  if (lock >= 0) flock(lock, LOCK_EX);
  auto release = [lock] {
    if (lock >= 0) close(lock);
  };

  SecondLaunch launch{app.settings().arguments, current_directory()};
  if (hand_over_launch(socket_path_, launch)) {
    release();
    log::info(kTarget, "single_instance · another instance runs; launch handed over");
    // _exit runs no destructors or exit handlers and flushes no stdio buffers, so the log line has
    // to be flushed first.
    std::fflush(nullptr);
    _exit(0);
  }

  sockaddr_un address;
  if (!socket_address(socket_path_, address)) {
    release();
    log::warn(kTarget, "single_instance · socket path too long: {}", socket_path_.string());
    return ok_status();
  }
  // bind refuses an existing path. Removing it is right only at this point: the handover has just
  // failed, and the lock keeps other launches from binding meanwhile.
  unlink(socket_path_.c_str());  // left behind by an instance that ended abruptly
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0) {
    log::warn(kTarget, "single_instance · cannot listen on {}: {}", socket_path_.string(), std::strerror(errno));
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    release();
    return ok_status();
  }
  // Released only after listen, so a launch waiting on the lock can connect straight away; the
  // kernel queues it until the thread accepts.
  release();
  thread_ = std::thread([this] { contain_panic([this] { serve(); }); });
  return ok_status();
}

void SingleInstancePlugin::on_exit() {
  // Makes a second call harmless, as the destructor calls this again. An instance that never
  // listened also leaves the socket file alone.
  if (listener_ < 0) return;
  shutdown(listener_, SHUT_RDWR);  // wakes the accepting thread
  // Joined before the close, so the thread cannot call accept on a descriptor number that has been
  // reused.
  if (thread_.joinable()) thread_.join();
  close(listener_);
  listener_ = -1;
  unlink(socket_path_.c_str());
}

void SingleInstancePlugin::serve() {
  while (true) {
    int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listener was shut down
    }
    if (!same_user(peer)) {
      log::warn(kTarget, "single_instance · launch from another user refused");
      close(peer);
      continue;
    }
    // Launches are served in turn on this one thread, so a silent peer must not block it for good.
    set_receive_timeout(peer, 5);
    auto bytes = read_all(peer);
    (void)write_all(peer, "ok\n");
    close(peer);
    // The peer was acknowledged even if its message was unusable; such a message is dropped and
    // serving goes on.
    if (!bytes) continue;
    // Parses without exceptions: malformed text gives a discarded value, checked next.
    Json message = Json::parse(*bytes, nullptr, false);
    if (message.is_discarded() || !message.is_object()) continue;
    SecondLaunch launch;
    if (auto args = message.find("args"); args != message.end() && args->is_array()) {
      for (const auto& argument : *args) {
        if (argument.is_string()) launch.arguments.push_back(argument.get<std::string>());
      }
    }
    if (auto cwd = message.find("cwd"); cwd != message.end() && cwd->is_string()) launch.working_directory = *cwd;
    // The app and its plugins are used on the main thread. The weak pointer is tested before
    // `this` is touched, so a launch arriving as the app ends is dropped.
    post_to_main([app = app_->weak_from_this(), this, launch = std::move(launch)] {
      if (app.lock()) received(launch);
    });
  }
}

void SingleInstancePlugin::received(const SecondLaunch& launch) {
  AppHandle handle = app_->handle();
  log::info(kTarget, "single_instance · second launch");
  // The cast gives null when no such plugin is registered, and the step is skipped. Deep links are
  // delivered before the callback runs, and the callback still receives the full argument list.
  if (auto deep_links = std::dynamic_pointer_cast<DeepLinkPlugin>(app_->plugin("deep-link"))) {
    deep_links->deliver(handle, launch.arguments);
  }
  if (callback_) callback_(handle, launch.arguments, launch.working_directory);
}

}  // namespace velmor::shell
