/*
 * Opens, shares and tears down a sound server connection that has its own event thread. Opening
 * connects the context, starts the loop and then sleeps until the state callback's signal shows
 * the context ready or failed. A process-wide weak reference lets later callers join a connection
 * that is still held and ready.
 */
#include "platform/linux/pulse_connection.hpp"

#include <mutex>

namespace velmor::pulse {

std::string context_error(pa_context* context) { return pa_strerror(pa_context_errno(context)); }

Result<std::unique_ptr<Connection>> Connection::open(const char* client_name) {
  std::unique_ptr<Connection> connection(new Connection());
  connection->loop_ = pa_threaded_mainloop_new();
  if (connection->loop_ == nullptr) return Err{"could not create the sound server event loop"};
  connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), client_name);
  if (connection->context_ == nullptr) return Err{"could not create a sound server context"};
  // Registered before connecting, so no state change is missed. The raw pointer stays valid
  // because the object lives on the heap and only its owning pointer moves.
  pa_context_set_state_callback(connection->context_, &Connection::on_state, connection.get());
  // A desktop session's sound server is already running (or socket-activated); never
  // spawn one of our own.
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return Err{context_error(connection->context_)};
  }
  if (pa_threaded_mainloop_start(connection->loop_) < 0) return Err{"could not start the sound server event loop"};
  connection->started_ = true;

  // The wait gives up the lock while it sleeps. Reading the state under the lock first catches a
  // change that came before this thread got here.
  LoopLock lock(connection->loop_);
  for (;;) {
    pa_context_state_t state = pa_context_get_state(connection->context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return Err{context_error(connection->context_)};
    pa_threaded_mainloop_wait(connection->loop_);
  }
  return connection;
}

Result<std::shared_ptr<Connection>> Connection::shared(const char* client_name) {
  struct Current {
    std::mutex mutex;
    std::weak_ptr<Connection> connection;
  };
  static auto* current = new Current();  // never destroyed: streams may outlive main
  std::lock_guard lock(current->mutex);
  // A connection that is held but no longer ready is passed over and replaced; its holders keep
  // the old one.
  if (auto live = current->connection.lock()) {
    LoopLock loop_lock(live->loop());
    if (pa_context_get_state(live->context()) == PA_CONTEXT_READY) return live;
  }
  auto opened = open(client_name);
  if (!opened) return Err{opened.error()};
  std::shared_ptr<Connection> live(std::move(opened.value()));
  current->connection = live;
  return live;
}

void Connection::add_failure_listener(const void* owner, std::function<void(const std::string&)> listener) {
  failure_listeners_[owner] = std::move(listener);
}

void Connection::remove_failure_listener(const void* owner) { failure_listeners_.erase(owner); }

Connection::~Connection() {
  if (context_ != nullptr) {
    {
      LoopLock lock(loop_);
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    context_ = nullptr;
  }
  if (loop_ != nullptr) {
    // Stopping joins the event thread, which may need the loop lock to finish, so the lock must
    // already be released here.
    if (started_) pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
}

// Consumes the caller's reference to the operation. The state is checked again after each wake-up,
// as any signal on the loop ends the wait.
bool Connection::await(pa_operation* operation) {
  if (operation == nullptr) return false;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
  bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
  pa_operation_unref(operation);
  return done;
}

void Connection::on_state(pa_context* context, void* userdata) noexcept {
  auto* self = static_cast<Connection*>(userdata);
  if (pa_context_get_state(context) == PA_CONTEXT_FAILED) {
    const std::string message = context_error(context);
    for (const auto& [owner, listener] : self->failure_listeners_) listener(message);
  }
  pa_threaded_mainloop_signal(self->loop_, 0);
}

}  // namespace velmor::pulse
