#pragma once
// A private desktop session for a GUI test: an X display of its own (Xvfb with a window
// manager, openbox, and a compositor, xcompmgr), started once per test process and
// ended with it, and private XDG directories. Tests run in parallel; windows of
// different tests on one display would take the focus from each other, and a shared
// runtime directory would make them one application instance.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmor::testing {

// Starts a helper program that ends when this process ends; with `quiet` its output goes
// to /dev/null. The helper's process id, or -1.
pid_t spawn_helper(std::vector<std::string> command, bool quiet = true);

// Points DISPLAY at this process's private display, starting it on first use; false
// when it could not be started.
bool use_private_display();

// Points DBUS_SESSION_BUS_ADDRESS at a session bus of this process's own (a private
// dbus-daemon ended with the process); false when it could not be started.
bool use_private_session_bus();

// Points the XDG base directories (data, config, cache, state, runtime) at new folders
// below `root`. Call before anything asks GLib for them. The desktop's default web
// browser and mail program there is a recorder: an address the application opens is
// written down (see opened_addresses), and no test ever starts a real browser.
void isolate_user_directories(const std::filesystem::path& root);

// The addresses opened "in the browser" since isolate_user_directories, oldest first.
std::vector<std::string> opened_addresses();

}  // namespace velmor::testing
