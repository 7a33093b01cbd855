#!/usr/bin/env bash
# Configures (once) and builds the tree in ./build. Extra arguments go to
# "cmake --build", e.g. "--target zqhost".
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZQ_BUILD_DIR:-$here/build}"
export CCACHE_DIR="${CCACHE_DIR:-$here/.ccache}"
export CCACHE_BASEDIR="$here"
export CCACHE_COMPILERCHECK=content
# Configuring every time is cheap and picks up folders that gained code.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  cmake "$build" >/dev/null
fi
jobs="$(nproc)"
cmake --build "$build" --parallel "$jobs" "$@"
