#!/usr/bin/env bash
# Configures (once) and builds the tree in ./build. Extra arguments go to
# "cmake --build", e.g. "--target zqhost".
#
# The compiler cache lives in the user's cache folder (ccache's own default,
# under XDG_CACHE_HOME when that is set), outside the checkout, so a fresh
# clone in any folder reuses what the last build on this machine compiled.
# Paths below the checkout are hashed relative to it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZQ_BUILD_DIR:-$here/build}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_COMPILERCHECK=content
if command -v ccache >/dev/null 2>&1; then
  cache_dir="${CCACHE_DIR:-$(ccache --get-config cache_dir 2>/dev/null || true)}"
  [ -n "$cache_dir" ] || cache_dir="${XDG_CACHE_HOME:-$HOME/.cache}/ccache"
  if mkdir -p "$cache_dir" 2>/dev/null && [ -w "$cache_dir" ]; then
    export CCACHE_DIR="$cache_dir"
    # Room for a Debug and a Release tree.
    ccache --max-size=10G >/dev/null 2>&1 || true
  else
    echo "build: the compiler cache folder $cache_dir cannot be written; building without the cache"
    export CCACHE_DISABLE=1
  fi
fi
# Configuring every time is cheap and picks up folders that gained code.
if [ ! -f "$build/CMakeCache.txt" ]; then
  # ZQ_CMAKE_ARGS adds options to a first configuration (e.g. -DZQ_BATCH_TESTS=OFF).
  # shellcheck disable=SC2086
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release ${ZQ_CMAKE_ARGS:-} >/dev/null
else
  cmake "$build" >/dev/null
fi
jobs="${ZQ_JOBS:-$(nproc)}"
cmake --build "$build" --parallel "$jobs" "$@"
