#!/usr/bin/env bash
# Builds the whole tree without the compiler cache in its own folder
# (build-nocache/) and runs every test there: the suite must pass the same
# with and without the cache. The test programs' sources are compiled one by
# one here (not in batches), so a test file that leans on what an earlier
# member of its batch included shows up too. Prints the cold build's wall time.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/deps.sh"
export ZQ_BUILD_DIR="${ZQ_BUILD_DIR:-$here/build-nocache}"
export CCACHE_DISABLE=1
export ZQ_CMAKE_ARGS="${ZQ_CMAKE_ARGS:--DZQ_BATCH_TESTS=OFF}"
start=$(date +%s)
"$here/tools/build.sh"
echo "build without the cache: $(($(date +%s) - start)) s wall on ${ZQ_JOBS:-$(nproc)} jobs"
cd "$ZQ_BUILD_DIR"
runner=()
if command -v xvfb-run >/dev/null 2>&1; then runner=(xvfb-run -a -s "-screen 0 1280x1024x24"); fi
"${runner[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
