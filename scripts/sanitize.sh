#!/usr/bin/env bash
# Builds the box store, its tests and the corpus replay with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELASTRA_SANITIZE_DIR:-$root/build-sanitize}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELASTRA_STORE_ONLY=ON \
  -DVELASTRA_SANITIZE=ON -DVELASTRA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900
