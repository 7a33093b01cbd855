#!/bin/sh
# Host command 2 on the pendulum assembly, run in the CAD wizard by the
# window-shot library's CAD script (simulation mode, run to the end time,
# stop, back to input, save), then the same conversion run in batch with the
# wizard's settings, then host command 3 on the saved file showing its CAD
# coordinates page: cad_run.sh ASSEMBLY SHOT_PREFIX ISOLATE PRELOAD ZQHOST
# LIBRARY. The saved initial coordinates must be the batch run's final
# coordinates to 1e-9, and command 3 must show them.
assembly=$1 prefix=$2 isolate=$3 preload=$4 zqhost=$5 library=$6
d=$(mktemp -d /tmp/zqhost-cadrun.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
mkdir -p "$d/run" "$d/batch"
saved="$d/run/input.zqd"
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$saved" ZQ_SHOT_CAD_RUN=1 \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" --doc "$assembly" "$library" 2 model || exit 1
[ -f "$saved" ] || { echo "nothing saved"; exit 1; }
sh "$isolate" "$zqhost" --doc "$assembly" "$library" 2 model /b "--out=$d/batch" --method=park --tol=1e-6 \
  --end=10 --step=0.02 >"$d/batch.txt" 2>&1
batch=$(sed -n 's/.*final coordinates: //p' "$d/batch.txt" | head -1)
wizard=$(awk '/^  coordinates=\{/{on=1; next} on && /^  \};/{exit} on {gsub(/[ ,]/, ""); printf "%s ", $0}' "$saved")
echo "batch final coordinates: $batch"
echo "wizard's initial coordinates: $wizard"
echo "$batch|$wizard" | awk -F'|' '{
  n = split($1, b, " "); m = split($2, w, " ");
  if (n == 0 || n != m) { print "coordinates differ in count"; exit }
  for (i = 1; i <= n; i++) { d = b[i] - w[i]; if (d < 0) d = -d; if (d > 1e-9) { print "coordinate " i " differs by " d; exit } }
  print "saved initial coordinates equal the batch run to 1e-9"
}'
ZQ_SHOT_PREFIX="$prefix-reopened" ZQ_SHOT_FILE="$saved" ZQ_SHOT_CAD_COORDINATES=1 \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
