#!/usr/bin/env bash
# Fuzzes the box file reader with libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer on)
# on one core: fuzz.sh [RUNS [CORPUS]]. RUNS defaults to 10,000,000. The corpus folder
# (fuzz-work/corpus by default) starts as a copy of fuzz/corpus and keeps what the run adds;
# a crashing input is saved in fuzz-work/ and the run stops. Installs what is missing first.
# The build goes to build-fuzz/ (or $VELASTRA_FUZZ_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELASTRA_FUZZ_DIR:-$root/build-fuzz}"
runs="${1:-10000000}"
work="$root/fuzz-work"
corpus="${2:-$work/corpus}"
"$root/scripts/install-deps.sh" "$root/scripts/packages.txt" "$root/scripts/packages-fuzz.txt"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELASTRA_STORE_ONLY=ON -DVELASTRA_TESTS=ON -DVELASTRA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target box_reader_fuzz --parallel "$(nproc)"

mkdir -p "$work"
if [[ ! -d "$corpus" ]]; then
  cp -r "$root/fuzz/corpus" "$corpus"
fi
# One core, the last, so that the rate is that of one core whatever else runs on the others.
core=$(($(nproc) - 1))
start=$(date +%s)
taskset -c "$core" "$build/fuzz/box_reader_fuzz" "$corpus" -runs="$runs" -print_final_stats=1 \
  -artifact_prefix="$work/"
echo "fuzz.sh: $runs inputs in $(($(date +%s) - start)) s on core $core"
