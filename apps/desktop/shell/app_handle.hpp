#pragma once
// The application handle: a cheap, copyable reference to the running application that
// any thread may hold. Its backend is the GTK shell in the program and a recording
// double in tests, so code that emits events is testable without a GUI.
#include <memory>
#include <string_view>
#include <utility>

#include "shell/json.hpp"
#include "shell/result.hpp"

namespace velmor::shell {

class AppBackend {
 public:
  virtual ~AppBackend() = default;
  // Sends an event with its payload to every window. Callable from any thread.
  virtual Status emit(std::string_view event, const Json& payload) = 0;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppBackend> backend) : backend_(std::move(backend)) {}

  Status emit(std::string_view event, const Json& payload) const { return backend_->emit(event, payload); }
  AppBackend& backend() const { return *backend_; }

 private:
  std::shared_ptr<AppBackend> backend_;
};

}  // namespace velmor::shell
