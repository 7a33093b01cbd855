#!/bin/sh
# zqrun --dataset as a person uses it, on an X server of the test's own with
# a window manager: a soil record's form opens, the sinkage exponent is
# typed anew and the window closed; the file then holds the new value and
# zqrun says "data written". Where the folder cannot be written (run as the
# user "nobody" when the test runs as root) the file stays as it was, no
# temporary file is left and zqrun says so and ends 1.
#   dataset_write.sh ZQRUN WORK  (exit 77: no Xvfb, openbox or xdotool)
zqrun=$1 work=$2
for tool in Xvfb openbox xdotool; do command -v $tool >/dev/null 2>&1 || { echo "no $tool"; exit 77; }; done
rm -rf "$work" && mkdir -p "$work" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for i in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { kill $xvfb; echo "no display"; exit 77; }
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
failed=0
soil() { printf 'with bekker_data;\n  n=0.7;\n  kc=5.27;\n' > "$1"; }
# edit AS_USER FILE VALUE: opens the form, types VALUE as the sinkage
# exponent and closes the window; zqrun's output in $work/out.
edit() {
  as=$1 file=$2 value=$3
  if [ "$as" = nobody ]; then
    HOME="$work/nobody" XDG_CONFIG_HOME="$work/nobody/config" \
      setpriv --reuid=65534 --regid=65534 --clear-groups "$zqrun" --dataset="$file" >"$work/out" 2>&1 &
  else
    "$zqrun" --dataset="$file" >"$work/out" 2>&1 &
  fi
  pid=$!
  # A search walks every window; one closing during the walk makes that
  # search fail, so search again until the form shows or 20 s pass.
  w=
  for i in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "Bekker soil parameters" 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.2
  done
  if [ -z "$w" ]; then kill $pid; echo "no window"; return 1; fi
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$w")"
  # The value cell of the first row of the grid.
  xdotool mousemove $((X + 243)) $((Y + 90)) click --repeat 2 1
  sleep 0.5
  xdotool key ctrl+a
  xdotool type "$value"
  xdotool key Return
  sleep 0.5
  xdotool windowactivate --sync "$w" key alt+F4
  for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then kill $pid; echo "the window did not close"; return 1; fi
  wait $pid
  echo "exit=$?" >>"$work/out"
}
soil "$work/soil.txt"
edit root "$work/soil.txt" 0.8
if grep -q "soil.txt: data written" "$work/out" && grep -q "exit=0" "$work/out" && grep -q "  n=0.8;" "$work/soil.txt"; then
  echo "case written: ok"
else
  echo "case written: failed"; sed 's/^/    /' "$work/out" "$work/soil.txt"; failed=1
fi
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  mkdir -p "$work/locked" "$work/nobody" && chown 65534 "$work/nobody" && chmod 755 "$work/locked" "$work"
  soil "$work/locked/soil.txt"
  before=$(cat "$work/locked/soil.txt")
  edit nobody "$work/locked/soil.txt" 0.9
  if grep -q "the data cannot be written to .*locked/soil.txt" "$work/out" && grep -q "exit=1" "$work/out" &&
    [ "$(cat "$work/locked/soil.txt")" = "$before" ] && [ "$(ls -A "$work/locked")" = "soil.txt" ] &&
    ! grep -q "data written" "$work/out"; then
    echo "case locked: ok"
  else
    echo "case locked: failed"; sed 's/^/    /' "$work/out"; ls -A "$work/locked"; failed=1
  fi
fi
kill $wm $xvfb 2>/dev/null
[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
