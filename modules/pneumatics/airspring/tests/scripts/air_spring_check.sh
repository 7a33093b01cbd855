#!/bin/sh
# Runs the AirSpringModel sample through zqrun with --pneumatics=each and
# checks the air spring and its block against the gas law and mechanics:
#   - at every output point the printed force is the polytropic force of the
#     spring's air at the printed height, A (p0 (V0 / V(h))^n - 101325) with
#     V(h) = A h, p0 = 501325 Pa (absolute), V0 = A 0.25, n = 1.4 (1e-5
#     relative), plus KBumpStop (hmin - h) below the bump-stop height hmin;
#   - the block swings about the height where m g equals that force, with
#     the amplitude it was released at (1 mm);
#   - its period is 2 pi sqrt(m / k), k = n p A^2 / V at rest (0.5 %).
# A fourth argument sets the bump-stop height through the section "with
# ast;" of the run configuration. A fifth, "reversed", turns the spring
# round: from the block down to the base along its -z axis, which measures
# the same height and pushes the same way.
# Usage: air_spring_check.sh ZQRUN SAMPLE_DIR WORK_DIR [HMIN [reversed]]
set -e
zqrun=$1
sample=$2
work=$3
hmin=${4:-0.150}
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
icf="$work/AirSpringModel/AirSpringModel.icf"
sed -i "s/ast_hmin=0.150;/ast_hmin=$hmin;/" "$icf"
grep -q "ast_hmin=$hmin;" "$icf"
if [ "$5" = reversed ]; then
  dat="$work/AirSpringModel/input.dat"
  sed -i 's/type=airspring; bd1="Base0"; bd2="Block";/type=airspring; bd1="Block"; bd2="Base0";/; s/iaxis=4; ro2x1=; ro2y1=; ro2z1=+(0.25);/iaxis=5; ro2x1=; ro2y1=; ro2z1=-(0.25);/' "$dat"
  grep -q 'bd1="Block"; bd2="Base0";' "$dat"
  grep -q 'iaxis=5;' "$dat"
fi
"$zqrun" /b --pneumatics=each "$work/AirSpringModel" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk -v hmin="$hmin" '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { print "FAIL: " msg; bad = 1 }
function value(name,   s) { match($0, name " [^ ]+"); s = substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1); return s + 0 }
BEGIN {
  A = 0.05; n = 1.4; patm = 101325; p0 = 501325; V0 = A * 0.25; m = 2038.7359836901124; g = 9.81; K = 1e7
  hr = V0 / A * (p0 / (m * g / A + patm)) ^ (1 / n)
  pr = m * g / A + patm; k = n * pr * A * A / (A * hr)
  Tref = 2 * 3.141592653589793 * sqrt(m / k)
  hmax = -1; hlo = 1
}
/^  pneumatics at t = / { t = $5; sub(":", "", t); t += 0; next }
/^    air spring / {
  h = value("height"); F = value("force"); points++
  Fref = A * (p0 * (V0 / (A * h)) ^ n - patm)
  if (h < hmin) { Fref += K * (hmin - h); below++ }
  d = abs(F - Fref) / abs(Fref)
  if (d > worst) worst = d
  if (d > 1e-5) fail("t = " t ": force " F " against " Fref " at h = " h)
  if (hmin < 0.2 && t > 0) {
    if (h > hmax) hmax = h
    if (h < hlo) hlo = h
    x = h - hr
    if (points > 1 && xprev < 0 && x >= 0) { tc = tprev + (t - tprev) * (-xprev) / (x - xprev); cross[nc++] = tc }
  }
  xprev = h - hr; tprev = t
  next
}
END {
  if (points < 1000) fail("only " points " output points")
  if (hmin >= 0.2 && below < 10) fail("only " below " points below the bump stop")
  if (hmin < 0.2) {
    if (nc < 3) fail("only " nc " crossings")
    T = (cross[nc - 1] - cross[0]) / (nc - 1)
    if (abs(T - Tref) / Tref > 0.005) fail("period " T " against " Tref)
    mid = (hmax + hlo) / 2
    if (abs(mid - hr) > 2e-5) fail("swings about " mid " against the rest height " hr)
    if (abs(hmax - hr - 0.001) > 2e-5) fail("amplitude " hmax - hr " against 0.001")
    printf "period %.6f s against %.6f s (%.2e), centre %.7f against %.7f m, ", T, Tref, (T - Tref) / Tref, mid, hr
  }
  printf "worst force deviation %.2e over %d points\n", worst, points
  if (bad) exit 1
}' "$work/out.txt"
