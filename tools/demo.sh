#!/usr/bin/env bash
# Installs what is missing, builds the library, the batch runner and the
# stand-in CAD host; simulates the shipped sample models unattended (their
# result files go to a copy under the build folder), then runs the host on
# the shipped sample assembly.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/deps.sh"
"$here/tools/build.sh" --target ZQ_KS64 zqhost zqrun
build="${ZQ_BUILD_DIR:-$here/build}"
runs="$build/sample-runs"
rm -rf "$runs"
mkdir -p "$runs"
cp -r "$here/data/samples/PendulumModel" "$here/data/samples/CrankSliderModel" "$runs/"
"$build/bin/zqrun" /b "$runs/PendulumModel" "$runs/CrankSliderModel"
exec "$build/bin/zqhost" --doc "$here/data/samples/КОМПАС/Маятник/Маятник.a3d" "$build/libs/zq/ZQ_KS64.rtw" "$@"
