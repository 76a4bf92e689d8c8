#pragma once
// The main thread runs the GLib main loop (GTK's event loop). Every window operation
// and every synchronous command runs there; other threads post work to it.
#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "shell/result.hpp"

namespace velmor::shell {

// Runs `work` on the main thread: at once when called there, otherwise queued to the
// default GLib main context. A fault escaping `work` is reported as a panic.
void post_to_main(std::function<void()> work);

// True on the thread that owns the default GLib main context (the main loop's thread).
bool on_main_thread();

// Runs `work` on the main thread and answers its result: at once on the main thread,
// otherwise posted and waited for. When the main loop does not get to it in `timeout`
// (it is blocked or not running) the answer is an error.
template <class T>
Result<T> call_on_main(std::function<Result<T>()> work,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  if (on_main_thread()) return work();
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto answer = promise->get_future();
  post_to_main([promise, work = std::move(work)] {
    try {
      promise->set_value(work());
    } catch (...) {
      promise->set_value(Err{"main-thread call failed"});
      throw;
    }
  });
  if (answer.wait_for(timeout) != std::future_status::ready) return Err{"the main thread did not answer"};
  return answer.get();
}

}  // namespace velmor::shell
