#!/bin/sh
# A flexible body whose element template cannot be used (a strip of no
# thickness, of no width) refuses its run through zqrun: the reason is told
# once where the model is read and once as the run's refusal, with a
# nonzero exit and run error 1001; no floating frame is reported failing
# after the refused start.
# Usage: zqrun_template_refused.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
status=0
check() {
  name=$1 edit=$2 reason=$3
  rm -rf "$work" && mkdir -p "$work" && cp -r "$samples/AncfPendulumModel" "$work/" || exit 1
  sed -i "$edit" "$work/AncfPendulumModel/input.dat"
  if out=$("$zqrun" /b --noxva --end=0.001 --step=0.001 "$work/AncfPendulumModel" 2>&1); then
    echo "$out" | cut -c1-300; echo "FAILED: $name: the run ends with exit 0"; status=1; return
  fi
  told="The flexible body Strip: its element template cannot be used: $reason"
  read_once=$(echo "$out" | grep -c "^Error: $told")
  refused=$(echo "$out" | grep -c "^Error: The run cannot start: $told")
  frames=$(echo "$out" | grep -c "did not meet the nodes")
  if [ "$read_once" -ne 1 ] || [ "$refused" -ne 1 ] || [ "$frames" -ne 0 ] ||
    ! echo "$out" | grep -q "run error: 1001"; then
    echo "$out" | grep -v "final coordinates\|final velocities" | cut -c1-300
    echo "FAILED: $name: told $read_once time(s) on reading, $refused as the refusal, $frames frame failure(s)"
    status=1; return
  fi
  echo "ok: $name: told once on reading, once as the refusal (run error 1001)"
}
check "a strip of no thickness" 's/apph=0.009;/apph=0;/' \
  "the width, the height, every node thickness and the modulus E1 must be above 0."
check "a strip of no width" 's/appb=0.2;/appb=0;/' \
  "the width, the height, every node thickness and the modulus E1 must be above 0."
exit $status
