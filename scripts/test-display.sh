# Sourced by the test runners: a private X display with a window manager and a
# compositor, so always-on-top, undecorated and transparent windows behave as on a desktop.
start_test_display() {
  if [ -n "${VELMOR_TEST_DISPLAY_PID:-}" ]; then return; fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  VELMOR_TEST_DISPLAY_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  VELMOR_TEST_WM_PID=$!
  xcompmgr >/dev/null 2>&1 &
  VELMOR_TEST_COMPOSITOR_PID=$!
  export VELMOR_TEST_DISPLAY_PID VELMOR_TEST_WM_PID VELMOR_TEST_COMPOSITOR_PID
}

stop_test_display() {
  kill "${VELMOR_TEST_COMPOSITOR_PID:-}" "${VELMOR_TEST_WM_PID:-}" "${VELMOR_TEST_DISPLAY_PID:-}" 2>/dev/null || true
}
