#!/bin/sh
# Plots the height and force variables of a sample's air spring of the
# Nishimura or Berg model (list differential_spring.var) with zqrun and
# checks them against the geometry and the models' force law: the block
# starts 1 mm above the nominal height 0.25 m, so the first height is
# 0.251 m (0.251 / 0.0254 in), the heights stay within the 1 mm swing
# about 0.25 m, and every height in inches is the height in metres / 0.0254.
# At the start the lagging state is 0 and both models give
# F = (P0 - 101325) Ae - K dh with the instant stiffness
# K = n Ae^2 P0 / Vb0 (Nishimura: C1 + C2 with C2 = 0; Berg: C1 + C2 =
# C1 (Vb0 + Vt) / Vb0), Ae = 0.05, P0 = 501325, Vb0 = 0.0125, n = 1.4.
# The plotted values are single precision: each within 1e-6 of its own size.
# Usage: differential_spring_variables_check.sh ZQRUN SAMPLE_DIR LIST WORK_DIR
set -e
zqrun=$1
sample=$2
list=$3
work=$4
name=$(basename "$sample")
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
env -u DISPLAY "$zqrun" --graph="$list" --shot="$work/values.txt" "$work/$name" > "$work/out.txt" 2>&1 ||
  { cat "$work/out.txt"; exit 1; }
test -s "$work/values.txt"
awk -F '\t' '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { print "FAIL: " msg; bad = 1 }
BEGIN { first = -1; Ae = 0.05; P0 = 501325; Vb0 = 0.0125; n = 1.4 }
$1 == "H_m" { H[$2] = $3; if (first < 0 || $2 + 0 < first) first = $2 + 0; points++ }
$1 == "H_in" { Hin[$2] = $3 }
$1 == "F_kN" { F[$2] = $3 }
END {
  if (points < 100) fail("only " points " points")
  for (t in H) {
    if (!(t in Hin)) { fail("no height in inches at t = " t); continue }
    if (abs(Hin[t] - H[t] / 0.0254) > 1e-6 * abs(Hin[t])) fail("t = " t ": " Hin[t] " in against " H[t] " m")
    if (H[t] < 0.2489 || H[t] > 0.2511) fail("t = " t ": height " H[t] " outside the swing")
    if (H[t] == 0) fail("t = " t ": height 0")
  }
  for (t in H) if (t + 0 == first) { h0 = H[t]; f0 = F[t] }
  if (abs(h0 - 0.251) > 1e-6 * 0.251) fail("first height " h0)
  K = n * Ae * Ae * P0 / Vb0
  Fref = ((P0 - 101325) * Ae - K * 0.001) / 1000
  if (abs(f0 - Fref) > 1e-6 * Fref) fail("first force " f0 " kN against " Fref)
  printf "%d points, first height %.9f m, first force %.6f kN against %.6f\n", points, h0, f0, Fref
  exit bad
}' "$work/values.txt"
