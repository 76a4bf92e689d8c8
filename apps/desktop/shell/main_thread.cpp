/*
 * Wraps each closure on the heap for GLib's default main context, which runs it once through
 * run_posted and then frees it through delete_posted.
 */
#include "shell/main_thread.hpp"

#include <glib.h>

#include "shell/panic.hpp"

namespace velmor::shell {
namespace {

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  // An exception must not unwind through GLib's C frames.
  try {
    (*work)();
  } catch (...) {
    report_panic(std::current_exception());
  }
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_main(std::function<void()> work) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)),
                             delete_posted);
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace velmor::shell
