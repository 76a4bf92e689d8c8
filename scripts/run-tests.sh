#!/usr/bin/env bash
# Runs every test: the native suites (sanitizer build), the threaded suites again under
# ThreadSanitizer, and the interface's tests.
# Starts the shared X display the GUI tests use and stops it on exit; suites that
# need more (a PulseAudio daemon, local servers) start their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/test-display.sh"
start_test_display
trap stop_test_display EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
ctest --test-dir "$root/build/asan" --output-on-failure -j "$(nproc)" --timeout 300 || status=1

# ThreadSanitizer maps its shadow memory at fixed addresses, which a kernel that randomises
# mappings over more bits collides with: it runs without address randomisation.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  "${no_aslr[@]}" ctest --test-dir "$root/build/tsan" --output-on-failure -j "$(nproc)" --timeout 300 || status=1

web="$root/apps/desktop/web"
if grep -q '"test"' "$web/package.json" 2>/dev/null; then
  (cd "$web" && npm test) || status=1
fi
exit $status
