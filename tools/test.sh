#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/deps.sh"
have_ccache=0
if command -v ccache >/dev/null 2>&1; then have_ccache=1; ccache --zero-stats >/dev/null 2>&1 || true; fi
start=$(date +%s)
"$here/tools/build.sh"
built=$(date +%s)
echo "build: $((built - start)) s wall on $(nproc) cores"
if ((have_ccache)); then
  # Hits and misses of this build alone (the counters were zeroed above).
  ccache --print-stats 2>/dev/null | awk -F'\t' '
    $1 ~ /^(direct_cache_hit|preprocessed_cache_hit)$/ { hit += $2 }
    $1 ~ /^cache_miss$/ { miss += $2 }
    END { n = hit + miss; printf "compiler cache: %d hits, %d misses (%.0f%% hit rate)\n", hit, miss, n ? 100 * hit / n : 0 }' || true
fi
build="${ZQ_BUILD_DIR:-$here/build}"
cd "$build"
runner=()
if command -v xvfb-run >/dev/null 2>&1; then runner=(xvfb-run -a -s "-screen 0 1280x1024x24"); fi
# ctest prints the tests' own wall time in its closing summary.
"${runner[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
