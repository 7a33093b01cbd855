#!/bin/sh
# The ballast sample run in the simulation window as a person runs it (zqrun
# --inspect on an X server of the test's own with a window manager, F9 given
# as a real key) against the batch run of the same folder: the inspector
# shows the method and the end condition the batch run uses, and the
# window's run uses that method, ends at the batch run's end time and takes
# the batch run's number of steps (a run that crawled would take many more).
# A grab of the screen after the run is left in WORK/after_run.png.
#   ballast_window_run.sh ZQRUN SAMPLES WORK  (exit 77: no Xvfb, openbox or xdotool)
zqrun=$1 samples=$2 work=$3
for tool in Xvfb openbox xdotool; do command -v $tool >/dev/null 2>&1 || { echo "no $tool"; exit 77; }; done
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$samples/BallastModel" "$work/batch" && cp -r "$samples/BallastModel" "$work/window" || exit 1
"$zqrun" /b --noxva "$work/batch" >"$work/batch.out" 2>&1
method=$(sed -n 's/^  method: //p' "$work/batch.out")
steps=$(sed -n 's/^  accepted steps: //p' "$work/batch.out")
final=$(sed -n 's/^  final time: //p' "$work/batch.out")
end=$(sed -n 's/.*end time \([^ ]*\) s.*/\1/p' "$work/batch.out")
if [ -z "$method" ] || [ -z "$steps" ] || [ "$final" != "$end" ]; then
  echo "the batch run did not end"; sed 's/^/    /' "$work/batch.out"; exit 1
fi
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for i in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { kill $xvfb; echo "no display"; exit 77; }
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$zqrun" --inspect "$work/window" >"$work/window.out" 2>&1 &
pid=$!
failed=0
# A window that goes while the search looks at it makes the search fail
# (BadWindow): it is asked again.
w=
for try in 1 2 3 4 5; do
  w=$(timeout 20 xdotool search --sync --onlyvisible --name "моделирование" 2>/dev/null | head -1)
  [ -n "$w" ] && break
  sleep 1
done
for i in $(seq 600); do grep -q "^inspector:" "$work/window.out" && break; sleep 0.1; done
if [ -z "$w" ] || ! grep -q "^inspector:" "$work/window.out"; then
  echo "no simulation window"; failed=1
else
  sleep 0.5
  xdotool windowactivate --sync "$w" key F9
  # The run's end is awaited, not timed: the step count tells a crawl.
  for i in $(seq 600); do grep -q "^window run:" "$work/window.out" && break; sleep 0.1; done
  sleep 0.5
  command -v import >/dev/null 2>&1 && import -window root "$work/after_run.png"
  shown="method $method, end condition Time > $end"
  if grep -q "^inspector: $shown\$" "$work/window.out"; then
    echo "shown before the run ($shown): ok"
  else
    echo "shown before the run: failed, the batch run uses $shown"; failed=1
  fi
  if grep -q "^window run: $shown; used method $method, accepted steps $steps, final time $end\$" "$work/window.out"; then
    echo "window run ($method, $steps steps, end $end): ok"
  else
    echo "window run: failed, the batch run: $method, $steps steps, end $end"; failed=1
  fi
fi
kill $pid 2>/dev/null
wait $pid 2>/dev/null
[ "$failed" -eq 0 ] || sed 's/^/    /' "$work/window.out"
kill $wm $xvfb 2>/dev/null
[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
