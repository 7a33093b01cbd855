#!/usr/bin/env bash
# Installs what is missing, builds the library, the batch runner and the
# stand-in CAD host; simulates the shipped sample models unattended (their
# result files go to a copy under the build folder); converts every shipped
# sample assembly into a model and runs it through the host in batch (host
# commands N,2 with "/b", into build/cad-runs/N); then runs the host on the
# shipped pendulum assembly (arguments: host commands and their parameters).
# Without arguments, on a display, that last host opens its window, where a
# person chooses the library's commands from the "Libraries" menu; without a
# display it lists the library's menu and ends.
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
# The sample commands open their assembly in the host; command 2 converts
# it, saves the model folder, the CAD model file and the CAD text, and runs
# the model (both pendulums are named after their document, so each sample
# gets a folder of its own).
cad="$build/cad-runs"
rm -rf "$cad"
for sample in 10 15 11 12 13 16; do
  mkdir -p "$cad/$sample"
  # A model whose run is refused (the valve's cam waits for its follower to
  # be set in the editor) is still converted and saved; the demo goes on.
  "$build/bin/zqhost" "$build/libs/zq/ZQ_KS64.rtw" "$sample,2" /b "--out=$cad/$sample" --end=2 ||
    echo "demo: sample $sample is converted and saved in $cad/$sample; its run was refused (the host said why above)"
done
if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "demo: the host's window is open on the pendulum assembly: Libraries > Кинеморф > a command"
  else
    echo "demo: no display, so the host lists its menu and ends (on a display it opens its window)"
  fi
fi
exec "$build/bin/zqhost" --doc "$here/data/samples/КОМПАС/Маятник/Маятник.a3d" "$build/libs/zq/ZQ_KS64.rtw" "$@"
