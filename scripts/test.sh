#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELASTRA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" -DVELASTRA_TESTS=ON -DVELASTRA_BENCHMARKS=ON
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900
