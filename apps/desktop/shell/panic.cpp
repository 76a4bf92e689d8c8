/*
 * Keeps one process-wide panic hook behind a mutex and turns caught exceptions into text for it.
 * panic throws a Panic carrying its source location; report_panic later describes the exception,
 * copies the hook under the lock and calls the copy.
 */
#include "shell/panic.hpp"

#include <cstdio>
#include <mutex>

namespace velmor {
namespace {

std::mutex& hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

PanicHook& current_hook() {
  static PanicHook hook = default_panic_hook;
  return hook;
}

}  // namespace

void panic(std::string message, std::source_location where) { throw Panic(std::move(message), where); }

PanicInfo describe_panic(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const Panic& p) {
    return {std::string(p.where().file_name()) + ":" + std::to_string(p.where().line()) + ":" +
                std::to_string(p.where().column()),
            p.what()};
  } catch (const std::exception& e) {
    return {"", e.what()};
  } catch (...) {
  }
  return {"", "panic with non-string payload"};
}

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  PanicHook previous = std::move(current_hook());
  // An empty hook restores the default, so the stored hook is callable.
  current_hook() = hook ? std::move(hook) : PanicHook(default_panic_hook);
  return previous;
}

void wrap_panic_hook(const std::function<PanicHook(PanicHook previous)>& wrap) {
  std::lock_guard lock(hook_mutex());
  // Runs with the mutex held: wrap must not install hooks or report a panic itself, or it
  // deadlocks.
  PanicHook wrapped = wrap(current_hook());
  current_hook() = wrapped ? std::move(wrapped) : PanicHook(default_panic_hook);
}

void report_panic(std::exception_ptr error) noexcept {
  try {
    PanicInfo info = describe_panic(error);
    PanicHook hook;
    {
      // Released before the call, so a hook may itself use set_panic_hook.
      std::lock_guard lock(hook_mutex());
      hook = current_hook();
    }
    hook(info);
  } catch (...) {
    std::fputs("panic hook failed\n", stderr);
  }
}

void default_panic_hook(const PanicInfo& info) {
  std::fprintf(stderr, "panicked at %s:\n%s\n", info.location.empty() ? "<unknown>" : info.location.c_str(),
               info.message.c_str());
}

}  // namespace velmor
