#pragma once
// The shared multi-threaded async runtime: one process-wide Asio io_context run by a
// small worker pool, plus a separate blocking pool for jobs that wait (a stop routine
// called from an HTTP handler, a permission request). Tasks are C++20 coroutines.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "shell/panic.hpp"

namespace velmor::rt {

namespace asio = boost::asio;
template <class T = void>
using Task = asio::awaitable<T>;

class Runtime {
 public:
  // The process-wide runtime, started on first use.
  static Runtime& shared();

  explicit Runtime(unsigned workers, unsigned blocking_threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& context() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // True on one of this runtime's worker threads.
  bool on_worker_thread() const;

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
};

// Starts a detached task on the shared runtime. A fault escaping it is a panic.
template <class T>
void spawn(Task<T> task) {
  asio::co_spawn(Runtime::shared().executor(), std::move(task), [](std::exception_ptr error, auto&&...) {
    if (error) report_panic(error);
  });
}

// Starts a short detached job (a plain function) on the shared runtime. A fault escaping
// it is a panic.
template <class F>
void spawn_job(F job) {
  asio::post(Runtime::shared().executor(), [job = std::move(job)]() mutable { contain_panic(job); });
}

namespace detail {
// Asio hands a spawned task's result over through a default-constructed value; results
// without a default (such as Result<T>) travel inside an optional instead.
template <class T>
inline constexpr bool kNeedsCarrier = !std::is_void_v<T> && !std::is_default_constructible_v<T>;
}  // namespace detail

// Runs `job` on the blocking pool and resumes the awaiting task with its result.
// (The callables are named before each co_await: g++ 12 destroys a lambda or aggregate
// temporary twice when it is made inside a co_await expression.)
template <class F>
auto spawn_blocking(F job) -> Task<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  if constexpr (detail::kNeedsCarrier<R>) {
    auto carry = [job = std::move(job)]() mutable { return std::optional<R>(job()); };
    auto carried = co_await spawn_blocking(std::move(carry));
    co_return std::move(*carried);
  } else {
    auto entry = [job = std::move(job)]() mutable -> Task<R> {
      if constexpr (std::is_void_v<R>) {
        job();
        co_return;
      } else {
        co_return job();
      }
    };
    co_return co_await asio::co_spawn(Runtime::shared().blocking_pool(), std::move(entry), asio::use_awaitable);
  }
}

// Blocks the calling (non-runtime) thread until `task` has finished on the shared runtime,
// and answers its result; an exception of the task is rethrown here.
template <class T>
T block_on(Task<T> task) {
  if constexpr (detail::kNeedsCarrier<T>) {
    auto carry = [](Task<T> inner) -> Task<std::optional<T>> { co_return co_await std::move(inner); };
    return std::move(*block_on(carry(std::move(task))));
  } else {
    auto future = asio::co_spawn(Runtime::shared().executor(), std::move(task), asio::use_future);
    return future.get();
  }
}

}  // namespace velmor::rt
