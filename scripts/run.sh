#!/usr/bin/env bash
# `make run`: builds the release variant and starts the application. When no backend is
# configured for the build (VELMOR_BACKEND_URL in build/release's CMake cache, see the
# README's build settings), the build points at the local backend (apps/local-backend),
# which this script starts beside the application and stops when the application ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
jobs=${JOBS:-$(nproc)}
local_dir="$root/apps/local-backend"
local_url="http://127.0.0.1:${VELMOR_LOCAL_BACKEND_PORT:-54321}"
tsx="$local_dir/node_modules/.bin/tsx"

configured=""
if [ -f "$build/CMakeCache.txt" ]; then
  configured=$(sed -n 's/^VELMOR_BACKEND_URL:STRING=//p' "$build/CMakeCache.txt")
fi
settings=()
use_local=false
case "$configured" in
  "" | "https://backend.velmor.invalid" | "$local_url")
    use_local=true
    key=$("$tsx" "$local_dir/src/main.ts" key)
    settings=(-DVELMOR_BACKEND_URL="$local_url" -DVELMOR_BACKEND_ANON_KEY="$key")
    ;;
esac

cmake -S "$root/apps/desktop" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${settings[@]}"
cmake --build "$build" -j "$jobs" --target velmor

if $use_local; then
  if curl -sf -o /dev/null "$local_url/auth/v1/settings"; then
    echo "run: the local backend already answers at $local_url"
  else
    VELMOR_LOCAL_BACKEND_PORT=${local_url##*:} "$tsx" "$local_dir/src/main.ts" serve &
    backend_pid=$!
    trap 'kill "$backend_pid" 2>/dev/null; wait "$backend_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
      curl -sf -o /dev/null "$local_url/auth/v1/settings" && break
      kill -0 "$backend_pid" 2>/dev/null || { echo "run: the local backend did not start" >&2; exit 1; }
      sleep 0.2
    done
  fi
fi

"$build/velmor"
