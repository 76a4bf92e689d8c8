#pragma once
// A "panic" is a fault that escapes a unit of work: an exception leaving a command body,
// a runtime task, a thread's entry or a callback, or an explicit `panic(...)` call.
// Units of work catch it at their edge and hand it to `report_panic`, which runs the
// installed panic hook. `panic()` records where it was raised so the hook can say so.
#include <cstdlib>
#include <exception>
#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace velmor {

class Panic : public std::runtime_error {
 public:
  Panic(std::string message, std::source_location where)
      : std::runtime_error(std::move(message)), where_(where) {}
  const std::source_location& where() const { return where_; }

 private:
  std::source_location where_;
};

[[noreturn]] void panic(std::string message,
                        std::source_location where = std::source_location::current());

struct PanicInfo {
  std::string location;  // "file:line:column", or "" when the origin is unknown
  std::string message;   // the panic text, or a fixed text for a payload that is no text
};

// What a caught exception says as a panic.
PanicInfo describe_panic(std::exception_ptr error);

using PanicHook = std::function<void(const PanicInfo&)>;

// Installs `hook` and returns the previous one (so a hook can chain to it).
PanicHook set_panic_hook(PanicHook hook);

// Replaces the installed hook with `wrap(previous)` in one step, so no panic of another
// thread meanwhile finds the hook half installed.
void wrap_panic_hook(const std::function<PanicHook(PanicHook previous)>& wrap);

// Runs the current hook for a fault that escaped a unit of work. Never throws.
void report_panic(std::exception_ptr error) noexcept;

// The hook in place before any is installed: one line on standard error.
void default_panic_hook(const PanicInfo& info);

// Runs a unit of work (a thread's entry, a loop's handler): a fault escaping it is
// reported and the caller carries on.
template <class F>
void contain_panic(F&& body) noexcept {
  try {
    body();
  } catch (...) {
    report_panic(std::current_exception());
  }
}

// Runs a callback that C code (a sound server, a GUI toolkit) calls. A fault must not
// unwind through the C caller's frames: it is reported, then the process ends.
template <class F>
void end_process_on_panic(F&& body) noexcept {
  try {
    body();
  } catch (...) {
    report_panic(std::current_exception());
    std::abort();
  }
}

}  // namespace velmor
