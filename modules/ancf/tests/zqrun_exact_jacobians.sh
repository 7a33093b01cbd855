#!/bin/sh
# The model's exact force Jacobians (zqrun --exactjm) change how a step's
# correction is found, not the motion: the sample strip clamped at one edge
# (AncfCantileverModel: 1 m x 0.1 m x 10 mm steel, 16 x 1 elements,
# released under its weight), run with Park for 10 ms at the tolerance
# 1e-7 with and without them:
#  - both runs reach their end;
#  - the clamped edge's two nodes stay at their places, (-0.5, -0.05, 0)
#    and (-0.5, 0.05, 0), within 1e-8 m (the clamp's stiff springs give a
#    few nanometres under the load; the flexible body's iteration matrix
#    holds its stiffness, the exact Jacobians counted it a second time and
#    the clamped nodes moved by 1.4e-6 m);
#  - every coordinate of the two runs agrees within the tolerance.
# Usage: zqrun_exact_jacobians.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$samples/AncfCantileverModel" "$work/" || exit 1
m="$work/AncfCantileverModel"
grep -q "appnx=16;" "$m/input.dat" && grep -q "appny=1;" "$m/input.dat" &&
  grep -q "edge_conditions=0 0 1 0;" "$m/AncfCantileverModel.icf" || { echo "the strip is not the one described"; exit 1; }
for j in own exact; do
  opt=""
  [ $j = exact ] && opt="--exactjm"
  # shellcheck disable=SC2086
  "$zqrun" /b --noxva --method=park --tol=1e-7 --end=0.01 --step=0.01 $opt "$m" > "$work/$j.txt" 2>&1 ||
    { grep -v "final coordinates\|final velocities" "$work/$j.txt"; echo "the $j run failed"; exit 1; }
  grep -q "final time: 0.01$" "$work/$j.txt" || { grep "final time\|run error" "$work/$j.txt"; echo "the $j run ended early"; exit 1; }
done
passed=2
# Node k's coordinates are 6 (k - 1) + 1 .. 6 (k - 1) + 3; the strip's 17
# nodes along its length per edge, the clamped ones are nodes 1 and 18.
for j in own exact; do
  awk -v run=$j '/final coordinates:/ {
      split("", want); want[1] = -0.5; want[2] = -0.05; want[3] = 0; want[103] = -0.5; want[104] = 0.05; want[105] = 0;
      worst = 0
      for (i in want) { d = $(i + 2) - want[i]; d = d < 0 ? -d : d; if (d > worst) worst = d }
      printf "%s Jacobians: the clamped nodes moved by %.3g m at most\n", run, worst
      exit worst < 1e-8 ? 0 : 1 }' "$work/$j.txt" || { echo "the clamped nodes moved ($j)"; exit 1; }
  passed=$((passed + 1))
done
{ grep "final coordinates:" "$work/own.txt"; grep "final coordinates:" "$work/exact.txt"; } | awk '
  NR == 1 { n = NF; for (i = 3; i <= NF; ++i) a[i] = $i }
  NR == 2 { if (NF != n) { print "the runs have different coordinate counts"; exit 1 }
            worst = 0; for (i = 3; i <= NF; ++i) { d = $i - a[i]; d = d < 0 ? -d : d; if (d > worst) worst = d }
            printf "the runs with and without the exact Jacobians differ by %.3g at most\n", worst
            exit worst < 1e-7 ? 0 : 1 }' || { echo "the exact Jacobians change the motion"; exit 1; }
passed=$((passed + 1))
echo "exact Jacobians: $passed passed, 0 failed"
