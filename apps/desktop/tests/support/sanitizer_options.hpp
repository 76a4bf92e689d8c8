#pragma once
// Leak-checker settings of the test binary.
namespace velmor::testing {

// Called by tests that run GTK and WebKit in this process: see sanitizer_options.cpp.
void expect_gui_library_leaks();

}  // namespace velmor::testing
