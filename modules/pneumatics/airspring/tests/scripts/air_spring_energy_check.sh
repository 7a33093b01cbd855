#!/bin/sh
# Runs a block on an air spring (the samples of the four models) through
# zqrun and checks the energy the run reports against the spring's energy in
# closed form: the spring's elastic energy is part of the model's energy
# (so the initial energy m g q0 + U0), and only its damping is counted as
# the work of elements without a stored potential.
# g = 9.81, p0 = 101325 Pa, R T0 = 84151.0527 J/kg, n = 1.4, Ae = 0.05 m2,
# H0 = 0.25 m, P0 = 501325 Pa (absolute), Vb0 = 12.5 l, Vt = 25 l.
# CASE:
#   table: AirSpringModel (F = Ae (p - p0) with p (h/H0)^n = P0, the block
#     of 2038.736 kg, 20 kN, released 1 mm above H0): the spring holds
#     U(h) = -integral from H0 to h of F, so the run starts at m g q0 + U(q0) and counts no work (the slider keeps the lateral damping
#     still: |W| < 1e-9 J), where all the spring's work was counted before;
#   table-damped: the same with the longitudinal damping 2e4 N s/m: the
#     block comes to rest at H0, and the damping's work is
#     E(H0) - E(q0) = -(U(q0) + m g (q0 - H0));
#   thermodynamic-damped: ThermodynamicSpringModel (2100 kg from H0) with a
#     pipe of drop coefficient 1e4 and Cl = 2e4: at rest both pressures are
#     pe = p0 + m g / Ae and the air M = P0 (Vb0 + Vt) / (R T0) fills
#     Vb + Vt = (Vb0 + Vt) (P0/pe)^(1/n); the air holds
#     M R T0 ((pe/P0)^e - 1)/(n - 1) + p0 Ae dh (e = (n-1)/n), so the work of
#     damping and pipe is m g dh + that;
#   thermodynamic-gradient: the same block with the pipe shut (Kt 1e24),
#     Cl = 2e4 and the area gradient dAe = 0.05 m2/m: the sealed bellow's
#     pressure from its rate n (Ae + dAe s)/Vb(s) integrated in closed form,
#     the rest height where (pb - p0)(Ae + dAe dh) = m g by bisection, and
#     the work m g dh - integral from 0 to dh of (pb - p0)(Ae + dAe s) ds
#     (Simpson, 2000 panels);
#   nishimura, berg: the samples (2038.736 kg, 1 mm above H0, states 0):
#     the run starts at m g q0 - F0 dh + K dh^2/2, F0 = (P0 - p0) Ae,
#     K = n Ae^2 P0 / Vb0 (C1 + C2 of either), and the orifice's or pipe's
#     work is negative and takes no more than the K dh^2/2 the release
#     gave (its lag state starts at 0: at most the energy above the rest
#     at H0 with the states at rest, m g dh - F0 dh + K dh^2/2).
# Every case: the start energy within 1e-6 of its closed form, the energy
# drift within 2e-6 of it (1e-5 for the thermodynamic springs, whose work
# is summed from their loads as before); the work within 1e-4 J (table),
# within twice the drift and 1e-3 J (thermodynamic) of its closed form.
# Usage: air_spring_energy_check.sh ZQRUN SAMPLES_DIR WORK_DIR CASE
set -e
zqrun=$1
samples=$2
work=$3
case=$4
case "$case" in
  table | table-damped) name=AirSpringModel ;;
  thermodynamic-damped | thermodynamic-gradient) name=ThermodynamicSpringModel ;;
  nishimura) name=NishimuraSpringModel ;;
  berg) name=BergSpringModel ;;
  *) echo "unknown case $case"; exit 2 ;;
esac
rm -rf "$work"
mkdir -p "$work"
cp -r "$samples/$name" "$work/"
dat="$work/$name/input.dat"
# The thermodynamic block comes to rest within 6 s.
case "$case" in
  thermodynamic-*)
    icf="$work/$name/$name.icf"
    sed -i 's/tout    =  3.00000000000000E+0000;/tout    =  6.00000000000000E+0000;/' "$icf"
    grep -q 'tout    =  6.0' "$icf" ;;
esac
case "$case" in
  table-damped)
    sed -i 's/astlongitudinaldamping=0;/astlongitudinaldamping=2e4;/' "$dat"
    grep -q 'astlongitudinaldamping=2e4;' "$dat" ;;
  thermodynamic-damped)
    sed -i 's/cnst=(Kt# 1e24#/cnst=(Kt# 1e4#/; s/cnst=(Cl# 0#/cnst=(Cl# 2e4#/' "$dat"
    grep -q 'cnst=(Cl# 2e4#' "$dat"
    grep -q 'cnst=(Kt# 1e4#' "$dat" ;;
  thermodynamic-gradient)
    sed -i 's/cnst=(Cl# 0#/cnst=(Cl# 2e4#/; s/asmeffectiveareagradient=0;/asmeffectiveareagradient=0.05;/' "$dat"
    grep -q 'cnst=(Cl# 2e4#' "$dat"
    grep -q 'asmeffectiveareagradient=0.05;' "$dat" ;;
esac
"$zqrun" /b "$work/$name" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk -v c="$case" '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { print "FAIL: " msg; bad = 1 }
# The sealed bellow with the area gradient: pb(s) from the pressure rate.
function pgrad(s,   Vb) {
  Vb = Vb0 + Ae * s
  return P0 * exp(-n * (log(Vb / Vb0) + dAe * (s / Ae - Vb0 / (Ae * Ae) * log(Vb / Vb0))))
}
function fgrad(s) { return (pgrad(s) - p0) * (Ae + dAe * s) }
BEGIN { g = 9.81; p0 = 101325; RT0 = 84151.0527; n = 1.4; e = (n - 1) / n; Ae = 0.05; H0 = 0.25
  P0 = 501325; Vb0 = 0.0125; Vt = 0.025; dAe = 0.05 }
/^  initial state: / { e0 = $NF + 0; seen0 = 1 }
/^  final coordinates: / { q1 = $3 + 0 }
/^  energy drift: / { drift = $3 + 0; seend = 1 }
/^  work of the force elements without a stored potential: / { s = $0; sub(/.*potential: /, "", s); W = s + 0; seenw = 1 }
END {
  if (!seen0 || !seend) { fail("no energy reported"); exit 1 }
  if (c ~ /^table/) {
    m = 2038.7359836901124; q0 = 0.251
    # -integral from H0 to q0 of Ae (P0 (H0/h)^n - p0) dh
    U0 = -Ae * (P0 * H0 ^ n * (q0 ^ (1 - n) - H0 ^ (1 - n)) / (1 - n) - p0 * (q0 - H0))
    E0 = m * g * q0 + U0
    if (c == "table") { Wx = 0; tolW = 1e-9 } else { Wx = m * g * H0 - E0; tolW = 1e-4 }
  } else if (c == "thermodynamic-damped") {
    m = 2100; E0 = m * g * H0
    pe = p0 + m * g / Ae
    Vb = (Vb0 + Vt) * (P0 / pe) ^ (1 / n) - Vt; dh = (Vb - Vb0) / Ae
    M = P0 * (Vb0 + Vt) / RT0
    Wx = m * g * dh + M * RT0 * ((pe / P0) ^ e - 1) / (n - 1) + p0 * Ae * dh
    tolW = 1e-3 + 2 * abs(drift)
  } else if (c == "thermodynamic-gradient") {
    m = 2100; E0 = m * g * H0
    lo = -0.05; hi = 0
    for (i = 0; i < 200; i++) { mid = (lo + hi) / 2; if (fgrad(mid) > m * g) lo = mid; else hi = mid }
    dh = (lo + hi) / 2
    N = 2000; hstep = dh / N; sum = fgrad(0) + fgrad(dh)
    for (i = 1; i < N; i++) sum += (i % 2 ? 4 : 2) * fgrad(i * hstep)
    Wx = m * g * dh - sum * hstep / 3
    tolW = 1e-3 + 2 * abs(drift)
  } else {
    m = 2038.7359836901124; q0 = 0.251; d0 = q0 - H0
    E0 = m * g * q0 - (P0 - p0) * Ae * d0 + 0.5 * n * Ae * Ae * P0 / Vb0 * d0 * d0
    Wmax = E0 - m * g * H0
  }
  if (abs(e0 - E0) > 1e-6 * (1 + abs(E0))) fail("initial energy " e0 " against " E0)
  if (abs(drift) > (c ~ /^thermodynamic/ ? 1e-5 : 2e-6) * abs(E0)) fail("energy drift " drift)
  if (c == "nishimura" || c == "berg") {
    if (!seenw || !(W < 0) || -W > Wmax + abs(drift)) fail("orifice or pipe work " W ", not in (" -Wmax ", 0)")
    printf "initial energy %.10g against %.10g, drift %.3g, work of the orifice or pipe %.6g within (%.6g, 0)\n", e0, E0, drift, W, -Wmax
  } else {
    if (!seenw) W = 0
    if (abs(W - Wx) > tolW) fail("work without a stored potential " W " against " Wx)
    printf "initial energy %.10g against %.10g, drift %.3g, work without a stored potential %.8g against %.8g\n", e0, E0, drift, W, Wx
  }
  exit bad
}' "$work/out.txt"
