#!/usr/bin/env bash
# Runs the benchmarks of the release build. They report costs; they never fail on a time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
for bench in "$root"/build/release/bench_*; do
  [ -x "$bench" ] || continue
  found=1
  echo "== $(basename "$bench")"
  "$bench"
done
[ $found -eq 1 ] || echo "no benchmarks built"
