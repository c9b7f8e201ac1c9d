#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velastra.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELASTRA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" -DVELASTRA_TESTS=OFF -DVELASTRA_BENCHMARKS=OFF
exec "$build/src/velastra"
