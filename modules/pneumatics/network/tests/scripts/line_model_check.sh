#!/bin/sh
# Runs the LineModel sample (two rigid chambers joined by a dynamic line)
# through zqrun with --pneumatics=each and checks it against the gas law:
#   - each chamber starts with the air m = V p / (R T), T = 293.15 K, and
#     the lines (of total length L) with the air of their linear start
#     pressures, (p1 + p2) / 2 V_L / (R T), V_L = pi D^2 / 4 L;
#   - at every output point the chambers' and the line's air together keep
#     their value of the first step end (1e-12 relative);
#   - at the end both chambers and both line ends stand at
#     p_f = (p1 V1 + p2 V2 + (p1 + p2) / 2 V_L) / (V1 + V2 + V_L) (n = 1,
#     1e-6 relative), and the line passes no more air.
# Usage: line_model_check.sh ZQRUN SAMPLE_DIR WORK_DIR [TOTAL_LENGTH DIAMETER_MM]
set -e
zqrun=$1
sample=$2
work=$3
length=${4:-2}
dmm=${5:-4}
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
"$zqrun" /b --pneumatics=each "$work/LineModel" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk -v L="$length" -v dmm="$dmm" '
function abs(x) { return x < 0 ? -x : x }
function rel(a, b) { return abs(a - b) / abs(b) }
function fail(msg) { print "FAIL: " msg; bad = 1 }
function field(name,   v) { match($0, name " [^ ]+"); v = substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1); return v + 0 }
BEGIN { RT = 287.058 * 293.15; D = dmm / 1000; VL = 3.141592653589793 * D * D / 4 * L }
/^  pneumatics at t = / { point = $5; sub(":", "", point); points++; final = 0; ch = 0; next }
/^  pneumatics at the end:/ { final = 1; ch = 0; next }
/^      chamber / {
  ch++
  p = field("pressure"); m = field("air"); V = field("volume")
  if (points == 1 && !final) {
    if (rel(m, V * p / RT) > 1e-12) fail("chamber " ch ": start air " m " against V p / (R T) = " V * p / RT)
    P0[ch] = p; V0[ch] = V
  }
  if (final) Pf[ch] = p
  next
}
/^      line / {
  lines++
  m = field("air"); q1 = field("flow at end 1"); pa = field("pressure at end 1")
  if (points == 1 && !final) ML0 += m
  if (final) { Lf += m; nf++; FQ[nf] = q1; FP[nf] = pa }
  next
}
/^      air / {
  # "air <kg> kg, change since the first step end <kg> kg"
  a = $2 + 0; c = $10 + 0
  if (abs(c) > 1e-12 * a) fail("at t = " point ": air changed by " c " of " a)
  if (abs(c) > worst) worst = abs(c)
  next
}
END {
  if (points < 150) fail("only " points " output points")
  if (lines == 0) fail("no line in the report")
  ml = (P0[1] + P0[2]) / 2 * VL / RT
  if (rel(ML0, ml) > 1e-9) fail("lines: start air " ML0 " against " ml)
  pf = (P0[1] * V0[1] + P0[2] * V0[2] + (P0[1] + P0[2]) / 2 * VL) / (V0[1] + V0[2] + VL)
  for (i = 1; i <= 2; i++) {
    if (!(i in Pf)) fail("chamber " i ": no final pressure")
    else if (rel(Pf[i], pf) > 1e-6) fail("chamber " i ": final pressure " Pf[i] " against " pf)
    else printf "chamber %d: final pressure %.10g Pa, gas law with the line %.10g Pa\n", i, Pf[i], pf
  }
  for (i = 1; i <= nf; i++) {
    if (rel(FP[i], pf) > 1e-6) fail("line " i ": end 1 at " FP[i] " against " pf)
    if (abs(FQ[i]) > 1e-9) fail("line " i ": still passes " FQ[i] " kg/s")
  }
  printf "output points %d, line air at the end %.10g kg, largest air change %.3g kg\n", points, Lf, worst
  exit bad
}' "$work/out.txt"
