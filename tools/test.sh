#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/deps.sh"
"$here/tools/build.sh"
build="${ZQ_BUILD_DIR:-$here/build}"
cd "$build"
runner=()
if command -v xvfb-run >/dev/null 2>&1; then runner=(xvfb-run -a -s "-screen 0 1280x1024x24"); fi
"${runner[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
