#!/usr/bin/env bash
# Cross-builds the box store, velastra-box and the store's tests for 64-bit Windows with
# MinGW-w64, and runs the tests under Wine. Installs what is missing first (as root, or
# through sudo). The build goes to build-windows/ (or $VELASTRA_WINDOWS_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELASTRA_WINDOWS_DIR:-$root/build-windows}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
deps="$build/deps"  # libraries built for Windows
"$root/scripts/install-deps.sh" "$root/scripts/packages-windows.txt"

# Debian keeps Wine's launcher outside PATH.
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEPREFIX="$build/wine"
mkdir -p "$build"

# GoogleTest from Debian's sources, built once with the same compiler.
if [[ ! -f "$deps/lib/libgtest.a" ]]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
  cmake --build "$build/googletest" --parallel "$(nproc)" >/dev/null
  cmake --install "$build/googletest" >/dev/null
fi

# nlohmann/json is headers only: Debian's package config, placed in a prefix whose include
# folder holds nothing but those headers (the build machine's /usr/include must stay out).
if [[ ! -f "$deps/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]]; then
  mkdir -p "$deps/include" "$deps/share/cmake"
  ln -sfn /usr/include/nlohmann "$deps/include/nlohmann"
  cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
fi

# The first start of Wine makes its prefix (about 20 s); later ones reuse it.
if [[ ! -d "$WINEPREFIX/drive_c" ]]; then
  "$wine" wineboot --init >/dev/null 2>&1
fi

cmake -S "$root" -B "$build/store" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$deps" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
  -DVELASTRA_STORE_ONLY=ON -DVELASTRA_BENCHMARKS=OFF >/dev/null
cmake --build "$build/store" --parallel "$(nproc)"
# One test program at a time, on one wineserver kept for the whole run: two Wine processes
# started side by side now and then never start (seen as a test failing at once or hanging).
# A test program that Wine fails to start is tried once more.
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k || true' EXIT
ctest --test-dir "$build/store" --output-on-failure --parallel 1 --timeout 60 \
  --repeat until-pass:3

# The inspector reads a box file of the corpus as it does on Linux (its tests spawn it the
# POSIX way, so they stay there).
stat="$(cd "$root/fuzz/corpus" && "$wine" "$build/store/tools/velastra-box.exe" stat records.box | tr -d '\r')"
if ! grep -qx "live keys: 4" <<<"$stat"; then
  echo "velastra-box.exe stat records.box printed:" >&2
  echo "$stat" >&2
  exit 1
fi
echo "velastra-box.exe reads records.box: 4 live keys"
