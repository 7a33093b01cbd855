#!/bin/sh
# Runs a sample's block on its Nishimura or Berg air spring through zqrun
# with --pneumatics=each under the integration METHOD and checks that every
# printed force is the model's law at the printed height h and state
# (1e-9 relative), not the force of the integrator's last evaluation (which
# under bdf lies up to 0.03 N off the printed state):
#   Nishimura: F = (P0 - 101325) Ae - C2 dh - C1 (dh - y),
#              C1 = n Ae^2 P0 / Vb0, C2 = (P0 - 101325) dAe (0 here);
#   Berg:      F = (P0 - 101325) Ae - C1 dh - C2 (dh - z),
#              C1 = n Ae^2 P0 / (Vb0 + Vt), C2 = C1 Vt / Vb0;
# dh = h - H0, Ae = 0.05, P0 = 501325, Vb0 = 0.0125, Vt = 0.025, n = 1.4,
# H0 = 0.25.
# Usage: differential_spring_report_check.sh ZQRUN SAMPLE_DIR WORK_DIR METHOD
set -e
zqrun=$1
sample=$2
work=$3
method=$4
name=$(basename "$sample")
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
sed -i "s/method  = park;/method  = $method;/" "$work/$name/$name.icf"
grep -q "method  = $method;" "$work/$name/$name.icf"
"$zqrun" /b --pneumatics=each "$work/$name" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk -v model="$name" '
function abs(x) { return x < 0 ? -x : x }
function value(name,   s) { if (!match($0, name " [^ ,]+")) return "none"; s = substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1); return s + 0 }
BEGIN { Ae = 0.05; P0 = 501325; Vb0 = 0.0125; Vt = 0.025; n = 1.4; H0 = 0.25; F0 = (P0 - 101325) * Ae
        berg = model ~ /^Berg/; C1 = berg ? n * Ae * Ae * P0 / (Vb0 + Vt) : n * Ae * Ae * P0 / Vb0; C2 = berg ? C1 * Vt / Vb0 : 0 }
/^    air spring / {
  h = value("height"); F = value(", force"); s = berg ? value("pipe air z") : value("state y")
  if (s == "none") { print "FAIL: no state in " $0; bad = 1; exit 1 }
  dh = h - H0
  law = berg ? F0 - C1 * dh - C2 * (dh - s) : F0 - C2 * dh - C1 * (dh - s)
  d = abs(F - law) / F0; if (d > worst) worst = d
  if (d > 1e-9 && fails++ < 5) { print "FAIL: force " F " N at height " h " m and state " s " against " law " N"; bad = 1 }
  points++
}
END {
  if (points < 1000) { print "FAIL: only " points " points"; bad = 1 }
  printf "%s: %d points, the printed force off the law at the printed state by %.2e at most\n", model, points, worst
  exit bad ? 1 : 0
}' "$work/out.txt"
