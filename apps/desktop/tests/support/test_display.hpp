#pragma once
// GUI tests run on a display of their own: a private Xvfb with a window manager
// (openbox) and a compositor (xcompmgr), started once per test process and ended with
// it. Tests run in parallel, and windows of different tests on one display would take
// the focus from each other.
namespace velmor::testing {

// Points DISPLAY at this process's private display, starting it on first use; false
// when it could not be started.
bool use_private_display();

}  // namespace velmor::testing
