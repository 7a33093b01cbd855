#!/bin/sh
# Runs the AirSpringTankModel sample through zqrun with --pneumatics=each,
# its orifice set to DIAMETER (mm), and checks:
#   - the air of the spring and the tank together stays what it was at the
#     first step end (1e-12 relative) at every output point;
#   - the block swings with the period 2 pi sqrt(m / k), k = n p A^2 / V_eff
#     with p = m g / A + 101325 (absolute, at rest) and V_eff = V + Vt (the
#     tank's air swings with the spring's: MODE "joined") or V alone (the
#     spring keeps its air: MODE "sealed"), V = A h about the swing's centre
#     (1 %).
# Usage: air_spring_tank_check.sh ZQRUN SAMPLE_DIR WORK_DIR DIAMETER MODE
set -e
zqrun=$1
sample=$2
work=$3
diameter=$4
mode=$5
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
icf="$work/AirSpringTankModel/AirSpringTankModel.icf"
sed -i "s/orifice_data=[^,]*,/orifice_data=$diameter,/" "$icf"
grep -q "orifice_data=$diameter," "$icf"
"$zqrun" /b --pneumatics=each "$work/AirSpringTankModel" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk -v mode="$mode" '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { print "FAIL: " msg; bad = 1 }
function value(name,   s) { match($0, name " [^ ]+"); s = substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1); return s + 0 }
BEGIN { A = 0.05; n = 1.4; patm = 101325; m = 2038.7359836901124; g = 9.81; Vt = 0.025; hmax = -1; hlo = 1; points = 0 }
/^  pneumatics at t = / { t = $5; sub(":", "", t); t += 0; next }
/^    air spring / { h[points] = value("height"); T[points] = t; points++; next }
/^      air / {
  a = $2 + 0; c = $9 + 0
  if (abs(c) > worst) worst = abs(c) / a
  if (abs(c) > 1e-12 * a) fail("t = " t ": air changed by " c " of " a)
  next
}
END {
  if (points < 1000) fail("only " points " output points")
  # The centre of the swing over its second half (the start may settle).
  for (i = int(points / 2); i < points; i++) { if (h[i] > hmax) hmax = h[i]; if (h[i] < hlo) hlo = h[i] }
  mid = (hmax + hlo) / 2
  for (i = 1; i < points; i++) {
    x0 = h[i - 1] - mid; x1 = h[i] - mid
    if (x0 < 0 && x1 >= 0) cross[nc++] = T[i - 1] + (T[i] - T[i - 1]) * (-x0) / (x1 - x0)
  }
  if (nc < 3) fail("only " nc " crossings")
  Tm = (cross[nc - 1] - cross[0]) / (nc - 1)
  p = m * g / A + patm; V = A * mid + (mode == "joined" ? Vt : 0)
  Tref = 2 * 3.141592653589793 * sqrt(m / (n * p * A * A / V))
  if (abs(Tm - Tref) / Tref > 0.01) fail("period " Tm " against " Tref)
  printf "period %.6f s against %.6f s (%.2e), centre %.6f m, worst air change %.2e\n", Tm, Tref, (Tm - Tref) / Tref, mid, worst
  if (bad) exit 1
}' "$work/out.txt"
