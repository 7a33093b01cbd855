#!/bin/sh
# A BDF run of a flexible body either advances at the steps its error
# estimate allows or ends with the integrator's error 18; it never goes on
# at steps below its minimum step. The sample strip clamped at one edge
# (AncfCantileverModel, released under its weight), BDF at the tolerance
# 1e-6: its error estimate holds the steps near 2e-7 s, where its nodes'
# fast turning vibrations are followed.
#  - With the program's minimum step the run reaches its end, 1 ms.
#  - With a minimum step of 1e-6 s (the configuration's "bdfminstep") the
#    steps its estimate asks for lie below the minimum: the run ends with
#    error 18 before 1 ms, and every step it accepted was at least the
#    minimum, so its accepted steps are at most its final time over 1e-6 s
#    (a start step shrunk below the minimum was taken, and the run crawled
#    on at steps no minimum allows).
# Usage: zqrun_bdf_flexible_steps.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work/default" "$work/minimum" || exit 1
cp -r "$samples/AncfCantileverModel" "$work/default/" && cp -r "$samples/AncfCantileverModel" "$work/minimum/" || exit 1
icf="$work/minimum/AncfCantileverModel/AncfCantileverModel.icf"
grep -q "bdfminstep" "$icf" && { echo "the sample sets its own minimum step"; exit 1; }
sed -i 's/^with end;/with solvers;\n  bdfminstep=1E-6;\nwith end;/' "$icf"
grep -q "bdfminstep=1E-6;" "$icf" || { echo "the minimum step cannot be set"; exit 1; }
passed=0

out=$("$zqrun" /b --noxva --method=bdf --end=0.001 --step=0.001 "$work/default/AncfCantileverModel" 2>&1) ||
  { echo "$out" | grep -v "final coordinates\|final velocities"; echo "the BDF run of the strip failed"; exit 1; }
echo "$out" | awk '
  /accepted steps:/ { n = $3 } /final time:/ { t = $3 } /run error:/ { e = $3 }
  END { printf "minimum step of the program: %d steps to %s s\n", n, t; exit (t >= 0.001 - 1e-12 && e == "") ? 0 : 1 }' ||
  { echo "the BDF run of the strip does not reach its end"; exit 1; }
passed=$((passed + 1))

# The run ends with its error: zqrun's exit code says so.
out=$("$zqrun" /b --noxva --method=bdf --end=0.001 --step=0.001 "$work/minimum/AncfCantileverModel" 2>&1) &&
  { echo "$out" | grep -v "final coordinates\|final velocities"; echo "the run below its minimum step did not fail"; exit 1; }
echo "$out" | awk '
  /accepted steps:/ { n = $3 } /final time:/ { t = $3 } /run error:/ { e = $3 }
  END { printf "minimum step 1e-6 s: run error %s at %s s after %d accepted steps\n", e, t, n;
        exit (e == 18 && t < 0.001 && n >= 1 && n <= t / 1e-6 + 1e-9) ? 0 : 1 }' ||
  { echo "the run below its minimum step did not end with error 18 at steps of the minimum"; exit 1; }
passed=$((passed + 1))
echo "BDF on a flexible body: $passed passed, 0 failed"
