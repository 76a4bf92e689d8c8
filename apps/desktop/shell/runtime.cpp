#include "shell/runtime.hpp"

#include <pthread.h>

#include <string>

namespace velmor::rt {
namespace {
thread_local const Runtime* current_runtime = nullptr;
}

// The runtime's work is a few timers and sockets (the recording's tick, the transcription
// stream, two loopback endpoints) and short jobs, none of which computes for long: two
// workers serve it, the second keeping the recording's tick on time while the first
// waits on the main thread for a window. More workers only add wake-ups and hand the
// tick from thread to thread.
constexpr unsigned kWorkers = 2;
constexpr unsigned kBlockingThreads = 4;

Runtime& Runtime::shared() {
  // Never destroyed: detached tasks and threads may still run while the process exits.
  static Runtime* runtime = new Runtime(kWorkers, kBlockingThreads);
  return *runtime;
}

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : work_(asio::make_work_guard(io_)), blocking_(blocking_threads) {
  for (unsigned i = 0; i < workers; ++i) {
    workers_.emplace_back([this, i] {
      current_runtime = this;
      std::string name = "velmor-rt-" + std::to_string(i);
      pthread_setname_np(pthread_self(), name.c_str());
      // A handler's fault is reported and the worker goes on serving the others.
      for (bool finished = false; !finished;) {
        contain_panic([&] {
          io_.run();
          finished = true;
        });
      }
    });
  }
}

Runtime::~Runtime() {
  work_.reset();
  io_.stop();
  for (auto& worker : workers_) worker.join();
  blocking_.join();
}

bool Runtime::on_worker_thread() const { return current_runtime == this; }

}  // namespace velmor::rt
