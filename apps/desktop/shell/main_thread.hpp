#pragma once
// The main thread runs the GLib main loop (GTK's event loop). Every window operation
// and every synchronous command runs there; other threads post work to it.
#include <functional>

namespace velmor::shell {

// Runs `work` on the main thread: at once when called there, otherwise queued to the
// default GLib main context. A fault escaping `work` is reported as a panic.
void post_to_main(std::function<void()> work);

// True on the thread that owns the default GLib main context (the main loop's thread).
bool on_main_thread();

}  // namespace velmor::shell
