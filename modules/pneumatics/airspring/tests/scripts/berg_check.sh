#!/bin/sh
# Runs the BergSpringModel sample through zqrun with --pneumatics=each, its
# pipe set to LENGTH and DIAMETER (m), and checks the block's period against
# the stiffness limits of the Berg model, 2 pi sqrt(m / K): MODE "static",
# the pipe's air following at once (short wide pipe), K0 = C1 =
# n Ae^2 P0 / (Vb0 + Vt); MODE "instant", the pipe's air held by its mass
# (long narrow pipe), Kinf = C1 + C2, C2 = C1 Vt / Vb0 (1 %).
# Usage: berg_check.sh ZQRUN SAMPLE_DIR WORK_DIR LENGTH DIAMETER MODE
set -e
zqrun=$1
sample=$2
work=$3
length=$4
diameter=$5
mode=$6
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
dat="$work/BergSpringModel/input.dat"
sed -i "s/cnst=(Lp# 0.1#/cnst=(Lp# $length#/; s/cnst=(Dp# 0.05#/cnst=(Dp# $diameter#/" "$dat"
grep -q "cnst=(Lp# $length#" "$dat"
grep -q "cnst=(Dp# $diameter#" "$dat"
"$zqrun" /b --pneumatics=each "$work/BergSpringModel" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk -v mode="$mode" '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { print "FAIL: " msg; bad = 1 }
function value(name,   s) { match($0, name " [^ ]+"); s = substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1); return s + 0 }
BEGIN { Ae = 0.05; n = 1.4; P0 = 501325; Vb0 = 0.0125; Vt = 0.025; m = 2038.7359836901124; hmax = -1; hlo = 1; points = 0 }
/^  pneumatics at t = / { t = $5; sub(":", "", t); t += 0; next }
/^    air spring / { h[points] = value("height"); T[points] = t; points++; next }
END {
  if (points < 1000) fail("only " points " output points")
  for (i = int(points / 2); i < points; i++) { if (h[i] > hmax) hmax = h[i]; if (h[i] < hlo) hlo = h[i] }
  mid = (hmax + hlo) / 2
  for (i = 1; i < points; i++) {
    x0 = h[i - 1] - mid; x1 = h[i] - mid
    if (x0 < 0 && x1 >= 0) cross[nc++] = T[i - 1] + (T[i] - T[i - 1]) * (-x0) / (x1 - x0)
  }
  if (nc < 3) fail("only " nc " crossings")
  Tm = (cross[nc - 1] - cross[0]) / (nc - 1)
  C1 = n * Ae * Ae * P0 / (Vb0 + Vt); C2 = C1 * Vt / Vb0
  K = mode == "static" ? C1 : C1 + C2
  Tref = 2 * 3.141592653589793 * sqrt(m / K)
  if (abs(Tm - Tref) / Tref > 0.01) fail("period " Tm " against " Tref)
  printf "period %.6f s against %.6f s (%.2e), centre %.6f m\n", Tm, Tref, (Tm - Tref) / Tref, mid
  if (bad) exit 1
}' "$work/out.txt"
