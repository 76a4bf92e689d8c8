#pragma once
// A private desktop session for a GUI test: an X display of its own (Xvfb with a window
// manager, openbox, and a compositor, xcompmgr), started once per test process and
// ended with it, and private XDG directories. Tests run in parallel; windows of
// different tests on one display would take the focus from each other, and a shared
// runtime directory would make them one application instance.
#include <filesystem>

namespace velmor::testing {

// Points DISPLAY at this process's private display, starting it on first use; false
// when it could not be started.
bool use_private_display();

// Points DBUS_SESSION_BUS_ADDRESS at a session bus of this process's own (a private
// dbus-daemon ended with the process); false when it could not be started.
bool use_private_session_bus();

// Points the XDG base directories (data, config, cache, state, runtime) at new folders
// below `root`. Call before anything asks GLib for them.
void isolate_user_directories(const std::filesystem::path& root);

}  // namespace velmor::testing
