#!/bin/sh
# zqrun --show as a person watches it, on an X server of the test's own with
# a window manager: after a run of 2 s of the pendulum with pictures the
# animation window plays it back at the run's pace: its pictures (read from
# the X server) change while it plays, the end of the file comes after
# about the run's length, and Return on the end message and on the pause
# window ends zqrun with 0. The pictures stay in WORK for a person to see.
#   show_replay.sh ZQRUN SAMPLES WORK  (exit 77: no Xvfb, openbox, xdotool or ImageMagick)
zqrun=$1 samples=$2 work=$3
for tool in Xvfb openbox xdotool import compare awk; do command -v $tool >/dev/null 2>&1 || { echo "no $tool"; exit 77; }; done
rm -rf "$work" && mkdir -p "$work/home" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for i in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { kill $xvfb; echo "no display"; exit 77; }
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
now() { date +%s.%N; }
cp -r "$samples/PendulumPictureModel" "$work/" || exit 1
HOME="$work/home" "$zqrun" --end=2 --show "$work/PendulumPictureModel" >"$work/out" 2>&1 &
pid=$!
failed=0
# A window that goes while the search looks at it (the run's own windows
# come and go before the replay) makes the search fail (BadWindow): it is
# asked again.
w=
for try in 1 2 3 4 5; do
  w=$(timeout 30 xdotool search --sync --onlyvisible --name "Анимационное окно|Animation window" 2>/dev/null | head -1)
  [ -n "$w" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.2
done
if [ -z "$w" ]; then
  echo "no animation window"; sed 's/^/    /' "$work/out"; kill $pid $wm $xvfb 2>/dev/null; exit 1
fi
start=$(now)
# Pictures of the window until the end message shows.
n=0 changes=0 ended=""
while [ $n -lt 200 ]; do
  import -window "$w" "$work/frame$n.png" 2>/dev/null
  if [ $n -gt 0 ] && [ -s "$work/frame$n.png" ]; then
    diff=$(compare -metric AE -fuzz 10% "$work/frame$((n - 1)).png" "$work/frame$n.png" null: 2>&1 | cut -d' ' -f1)
    [ "${diff%%.*}" -gt 200 ] 2>/dev/null && changes=$((changes + 1))
  fi
  n=$((n + 1))
  if xdotool search --onlyvisible --name "^Information$" >/dev/null 2>&1; then ended=$(now); break; fi
  sleep 0.1
done
if [ -n "$ended" ]; then
  played=$(awk "BEGIN { print $ended - $start }")
  echo "played for $played s, $changes changes of the picture in $n pictures"
  # The run is 2 s long: played at its pace it takes about as long (a
  # replay at the speed of the computer ends at once).
  if [ "$changes" -ge 2 ] && awk "BEGIN { exit !($played >= 1.5) }"; then
    echo "case played: ok"
  else
    echo "case played: failed"; failed=1
  fi
else
  echo "case played: failed (no end of the file)"; failed=1
fi
import -window root "$work/end.png" 2>/dev/null
# OK on the end message, "Продолжить" on the end pause.
for k in 1 2; do
  sleep 0.5
  b=$(xdotool search --onlyvisible --name "^Information$|Режим паузы" 2>/dev/null | head -1)
  [ -n "$b" ] && xdotool windowactivate --sync "$b" key Return 2>/dev/null
done
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
  kill $pid; echo "case ends: failed (zqrun still runs)"; failed=1
else
  wait $pid
  code=$?
  if [ "$code" -eq 0 ]; then echo "case ends: ok"; else echo "case ends: failed (exit $code)"; sed 's/^/    /' "$work/out"; failed=1; fi
fi
kill $wm $xvfb 2>/dev/null
[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
