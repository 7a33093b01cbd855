#!/bin/sh
# The block on the ThermodynamicSpringModel sample's air spring with an
# effective-area gradient dAe = 0.05 m2/m, the pipe shut (Kt 1e24), run by
# zqrun with --pneumatics=each, against numbers worked out beforehand from
# the spring's equations, so that the check needs no Python:
#
#   force  F = (pb - 101325) (Ae + dAe x),  x = h - H0,  Vb = Vb0 + Ae x,
#   sealed pressure rate  pb' = -n pb (Ae + dAe x) x' / Vb.
#
# The rate integrates along the height, d ln pb / dx = -n (Ae + dAe x) / Vb,
# and (Ae + dAe x) / (Vb0 + Ae x) = dAe / Ae + (1 - dAe Vb0 / Ae^2) Ae / Vb:
#
#   pb(x) = P0 exp(-n (dAe x / Ae + (1 - dAe Vb0 / Ae^2) ln(Vb / Vb0))).
#
# With n = 1.4, Ae = 0.05 m2, P0 = 501325 Pa, Vb0 = 0.0125 m3, H0 = 0.25 m,
# g = 9.81 m/s2, the rest height he solves (pb(x) - 101325)(Ae + dAe x) = m g
# (bisection to 1e-15 m), the small swings' stiffness there is
# k = n pb A^2 / Vb - (pb - 101325) dAe, their period 2 pi sqrt(m / k):
#
#   m = 3000 kg: he = 0.189967704 m (sag 60.0 mm), pb = 727516.727 Pa,
#                F = m g = 29430 N. (A pressure rate with Ae in place of
#                Ae + dAe x, pb = P0 (Vb0/Vb)^n, would rest at 0.191847680 m,
#                1.88 mm higher.)
#   m = 2100 kg: he = 0.245101315 m, pb = 515373.292 Pa, k = 125047.70 N/m,
#                period of small swings 0.81423855 s. Let go at H0 from P0 the
#                block swings 9.7 mm deep about 0.2451324 m with the period
#                0.8142457 s (the equations integrated by a classical
#                Runge-Kutta step of 1e-5 s apart from the program; its
#                pressure stays on pb(x) to 2e-14).
#
# MODE "damped" (m = 3000 kg, Cl = 2e4 N s/m, 6 s): at the end the height
# within 1e-6 m of he, the pressure and the force within 1e-6 of pb(he) and
# m g. MODE "sealed" (m = 2100 kg, 3 s): at every output point the pressure
# within 1e-8 of pb(x) at the printed height and the force (pb - 101325) A
# within 1e-9; the swing's period within 2e-4 of 0.8142457 s and of the
# small swings' 0.81423855 s, its centre within 5e-5 m of 0.2451324 m.
# Usage: thermodynamic_gradient_closed_form_check.sh ZQRUN SAMPLE_DIR WORK_DIR MODE
set -u
zqrun=$1
sample=$2
work=$3
mode=$4
rm -rf "$work" && mkdir -p "$work" && cp -r "$sample" "$work/" || exit 1
dat="$work/ThermodynamicSpringModel/input.dat"
icf="$work/ThermodynamicSpringModel/ThermodynamicSpringModel.icf"
sed -i 's/asmeffectiveareagradient=0;/asmeffectiveareagradient=0.05;/' "$dat"
case "$mode" in
  sealed) ;;
  damped)
    sed -i 's/cnst=(m# 2100#/cnst=(m# 3000#/; s/cnst=(Cl# 0#/cnst=(Cl# 2e4#/' "$dat"
    sed -i 's/tout    =  3.00000000000000E+0000;/tout    =  6.00000000000000E+0000;/' "$icf"
    grep -q 'cnst=(m# 3000#' "$dat" && grep -q 'cnst=(Cl# 2e4#' "$dat" && grep -q 'tout    =  6.0' "$icf" ||
      { echo "the damped model was not made"; exit 1; } ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
grep -q 'asmeffectiveareagradient=0.05;' "$dat" && grep -q 'cnst=(Kt# 1e24#' "$dat" || { echo "the model was not made"; exit 1; }
"$zqrun" /b --pneumatics=each "$work/ThermodynamicSpringModel" > "$work/out.txt" 2>&1 || { cut -c1-300 "$work/out.txt"; echo "zqrun failed"; exit 1; }
awk -v mode="$mode" '
function abs(x) { return x < 0 ? -x : x }
function value(name,   s) { match($0, name " [^ ,]+"); s = substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1); return s + 0 }
function fail(msg) { if (fails++ < 10) print "FAIL: " msg }
function sealed(x,   Vb) { Vb = Vb0 + Ae * x; return P0 * exp(-n * (dAe * x / Ae + (1 - dAe * Vb0 / Ae ^ 2) * log(Vb / Vb0))) }
BEGIN { n = 1.4; Ae = 0.05; dAe = 0.05; P0 = 501325; Vb0 = 0.0125; H0 = 0.25; patm = 101325; g = 9.81; pi = 3.141592653589793 }
/^  pneumatics at t = / { t = substr($5, 1, length($5) - 1) + 0; have = 1; next }
/^  pneumatics at the end:/ { have = 0; next }
/^    air spring / && have {
  h = value("height"); p = value(", pressure"); f = value("force"); x = h - H0; ++N
  T[N] = t; H[N] = h; P[N] = p; F[N] = f
  dp = abs(p / sealed(x) - 1); if (dp > maxdp) maxdp = dp
  df = abs(f / ((p - patm) * (Ae + dAe * x)) - 1); if (df > maxdf) maxdf = df
}
END {
  if (N < 1000) { print "only " N " output points"; exit 1 }
  printf "%s: %d output points; force off (pb - 101325)(Ae + dAe x) by %.2e at most\n", mode, N, maxdf
  if (maxdf > 1e-9) fail("force off its pressure by " maxdf)
  if (mode == "damped") {
    he = 0.189967704; pe = 727516.727; W = 3000 * g
    printf "damped: rest at %.9f m against %.9f m (the former law 0.191847680 m), pressure %.3f Pa against %.3f Pa, force %.4f N against %.4f N\n",
           H[N], he, P[N], pe, F[N], W
    if (abs(H[N] - he) > 1e-6) fail("rest height " H[N])
    if (abs(P[N] / pe - 1) > 1e-6) fail("rest pressure " P[N])
    if (abs(F[N] / W - 1) > 1e-6) fail("rest force " F[N])
  } else {
    printf "sealed: pressure off the sealed pb(x) at the printed height by %.2e at most\n", maxdp
    if (maxdp > 1e-8) fail("pressure off pb(x) by " maxdp)
    lo = 1e9; hi = -1e9
    for (i = 1; i <= N; ++i) if (T[i] > 0.2) { if (H[i] < lo) lo = H[i]; if (H[i] > hi) hi = H[i] }
    mid = (lo + hi) / 2; c = 0
    for (i = 2; i <= N; ++i) {
      a = H[i - 1] - mid; b = H[i] - mid
      if (a < 0 && b >= 0) C[++c] = T[i - 1] + (T[i] - T[i - 1]) * (-a) / (b - a)
    }
    if (c < 3) { print "the block does not swing"; exit 1 }
    Tp = (C[c] - C[1]) / (c - 1)
    printf "sealed: swing %.7f..%.7f m about %.7f m (0.2451324 m), period %.7f s against 0.8142457 s (%+.2e) and the small swings %.8f s (%+.2e)\n",
           lo, hi, mid, Tp, Tp / 0.8142457 - 1, 0.81423855, Tp / 0.81423855 - 1
    if (abs(Tp / 0.8142457 - 1) > 2e-4 || abs(Tp / 0.81423855 - 1) > 2e-4) fail("period " Tp)
    if (abs(mid - 0.2451324) > 5e-5) fail("centre " mid)
  }
  exit fails ? 1 : 0
}' "$work/out.txt"
