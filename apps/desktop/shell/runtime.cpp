#include "shell/runtime.hpp"

#include <algorithm>
#include <pthread.h>

namespace velmor::rt {
namespace {
thread_local const Runtime* current_runtime = nullptr;
}

Runtime& Runtime::shared() {
  // Never destroyed: detached tasks and threads may still run while the process exits.
  static Runtime* runtime = new Runtime(std::clamp(std::thread::hardware_concurrency(), 2u, 8u), 4);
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
