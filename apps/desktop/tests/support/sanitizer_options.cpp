#include "support/sanitizer_options.hpp"

#include <atomic>

namespace velmor::testing {
namespace {
std::atomic<bool> gui_libraries{false};
}
void expect_gui_library_leaks() { gui_libraries = true; }
}  // namespace velmor::testing

// Leaks inside system libraries that the GUI tests load are theirs, not ours: fontconfig's
// caches, JavaScriptCore's per-thread data, libdbus's connection data (accessibility,
// status-bar host) and GLib's quark table, whose old array GLib drops on purpose when it
// grows. The leak checker reads this list when the process
// ends, so the GLib entry applies only to processes that ran the shell.
extern "C" const char* __lsan_default_suppressions() {
  if (velmor::testing::gui_libraries) {
    return "leak:libfontconfig.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n";
  }
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n";
}
