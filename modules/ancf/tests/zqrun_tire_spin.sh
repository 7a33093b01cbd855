#!/bin/sh
# The sample hanging tire (AncfFreeTireModel) spinning on a hub that leaves
# its spin nearly free (1e-2 N m/rad and no damping about the wheel axis) and
# without material damping, started turning rigidly at 30 rad/s
# (zqrun --tire-spin=30), full and condensed-then-reduced, for 0.05 s: the
# rim turns through 1.5 rad, so the reduced tire's regions move by five of
# its 24 sections.
#  - without torque the spin is kept: within 1e-4 of 30 rad/s in both;
#  - the energy drifts by less than 1e-3 of the largest energy in both (the
#    reduced run counts its reduced region's kinetic energy once);
#  - the regions' moves cost no step rejections: the reduced run rejects
#    as many steps over 0.05 s as over the first 0.008 s, before the first
#    move;
#  - the rim sags under the tire's and its own weight as the full tire's
#    does, at 30 and at 15 rad/s, within 2 % after 0.05 s (the full ring's
#    centripetal forces cancel on the rim; the reduced region's must cancel
#    the full region's: counting the inner nodes' weight once more per
#    omega^2 made the reduced rim sag 48 % more at 15 rad/s).
# Usage: zqrun_tire_spin.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
for k in full reduced early full15 reduced15; do
  mkdir -p "$work/$k" && cp -r "$samples/AncfFreeTireModel" "$work/$k/" || exit 1
  m="$work/$k/AncfFreeTireModel"
  sed -i 's|1.0e5#1.0e5#1.0e5#2.0e3#2.0e3#2.0e3#2.0e2#2.0e2#2.0e2|1.0e5#1.0e-2#1.0e5#2.0e3#2.0e3#2.0e3#2.0e2#0#2.0e2|' "$m/input.dat"
  sed -i 's|dratio=,2;|dratio=,0;|' "$m/AncfFreeTireModel.icf"
  grep -q "1.0e-2#" "$m/input.dat" && grep -q "dratio=,0;" "$m/AncfFreeTireModel.icf" || { echo "the model cannot be edited"; exit 1; }
done
red="--tire-reduce --tire-reduced"
"$zqrun" --tire-spin=30 /b --end=0.05 --tire-report "$work/full/AncfFreeTireModel" > "$work/full.txt" 2>&1 || { echo "full run failed"; exit 1; }
# shellcheck disable=SC2086
"$zqrun" $red --tire-spin=30 /b --end=0.05 --tire-report "$work/reduced/AncfFreeTireModel" > "$work/reduced.txt" 2>&1 || { cut -c1-300 "$work/reduced.txt"; echo "reduced run failed"; exit 1; }
# shellcheck disable=SC2086
"$zqrun" $red --tire-spin=30 /b --end=0.008 --tire-report "$work/early/AncfFreeTireModel" > "$work/early.txt" 2>&1 || { echo "short reduced run failed"; exit 1; }
"$zqrun" --tire-spin=15 /b --end=0.05 --tire-report "$work/full15/AncfFreeTireModel" > "$work/full15.txt" 2>&1 || { echo "full run at 15 rad/s failed"; exit 1; }
# shellcheck disable=SC2086
"$zqrun" $red --tire-spin=15 /b --end=0.05 --tire-report "$work/reduced15/AncfFreeTireModel" > "$work/reduced15.txt" 2>&1 || { echo "reduced run at 15 rad/s failed"; exit 1; }
# The rim's sag below its start at z = 1 m.
sag() { awk '/tire .*: rim at/ { printf "%.9g\n", 1 - $7 }' "$1"; }
{ sag "$work/full.txt"; sag "$work/reduced.txt"; sag "$work/full15.txt"; sag "$work/reduced15.txt"; } | awk '
  { s[NR] = $1 }
  END {
    printf "rim sag after 0.05 s at 30 rad/s: reduced %.6g m, full %.6g m (relative %.2g)\n", s[2], s[1], s[2] / s[1] - 1;
    printf "rim sag after 0.05 s at 15 rad/s: reduced %.6g m, full %.6g m (relative %.2g)\n", s[4], s[3], s[4] / s[3] - 1;
    exit s[1] > 0 && s[3] > 0 && (s[2] / s[1] - 1) ^ 2 < 4e-4 && (s[4] / s[3] - 1) ^ 2 < 4e-4 ? 0 : 1 }' ||
  { echo "the spinning reduced rim sags otherwise than the full one"; exit 1; }
fields() {
  awk '/about the wheel axis/ { for (i = 1; i < NF; ++i) if ($i == "axis") w = $(i + 1) }
       /rejected steps:/ { r = $3 } /energy drift:/ { d = $3; l = $NF; sub(/\)/, "", l) }
       END { print w, r, d, l }' "$1"
}
{ fields "$work/full.txt"; fields "$work/reduced.txt"; fields "$work/early.txt"; } | awk '
  NR == 1 { wf = $1; df = $3; lf = $4 } NR == 2 { wr = $1; rr = $2; dr = $3 } NR == 3 { re = $2 }
  END {
    printf "spin after 0.05 s: full %s rad/s, reduced %s rad/s (started at 30)\n", wf, wr;
    printf "full energy drift %s J of %s J; reduced drift %s J\n", df, lf, dr;
    printf "reduced rejected steps: %s over 0.05 s (five region moves), %s over the first 0.008 s\n", rr, re;
    ok = ((wf - 30) / 30) ^ 2 < 1e-8 && ((wr - 30) / 30) ^ 2 < 1e-8 && lf > 0 && (df / lf) ^ 2 < 1e-6 && (dr / lf) ^ 2 < 1e-6 && rr == re;
    exit ok ? 0 : 1 }' || { echo "the spinning tire misbehaves"; exit 1; }

# The energy the run reports of a free tire (no hub, no weight, no
# pressure) turning rigidly at 50 rad/s about its axis: the rim's
# 1/2 Iy w^2 and the band's, a ring of NA = 24 flat plates (width b along
# the axis, chord c = 2 R sin(pi/NA) at the distance d = R cos(pi/NA)),
# I = rho h b NA (c d^2 + c^3/12). (The frame body of the tire was counted
# as a rigid body with the shell's inertia about the global origin, and
# the rim not at all: 8690 J where 1219 J turn.)
mkdir -p "$work/free" && cp -r "$samples/AncfFreeTireModel" "$work/free/" || exit 1
m="$work/free/AncfFreeTireModel"
sed -i '/with sfrc1/,/parameters=/d; s/autogravity=true/autogravity=false/; s/gravityz=-1;/gravityz=0;/' "$m/input.dat"
grep -q "gravityz=0;" "$m/input.dat" || { echo "the model cannot be edited"; exit 1; }
sed -i 's|dratio=,2;|dratio=,0;|; s|pressure=,200000;|pressure=,0;|' "$m/AncfFreeTireModel.icf"
"$zqrun" --tire-spin=50 /b --end=0.001 "$m" > "$work/free.txt" 2>&1 || { echo "free spinning run failed"; exit 1; }
awk '/initial state:/ { e = $NF } END {
  pi = 3.141592653589793; R = 0.3; NA = 24; c = 2 * R * sin(pi / NA); d = R * cos(pi / NA);
  I = 0.45 + 7850 * 0.004 * 0.1 * NA * (c * d * d + c * c * c / 12); want = 0.5 * I * 50 * 50;
  printf "free tire spinning at 50 rad/s: energy %s J against 1/2 I w^2 = %.10g J\n", e, want;
  exit ((e / want - 1) ^ 2 < 1e-16) ? 0 : 1 }' "$work/free.txt" || { echo "the energy of the spinning tire is not its kinetic energy"; exit 1; }

# The same free tire spinning on for 0.02 s at the tolerances 1e-6 and
# 1e-7 (without gravity: the flexible body's weight does not follow the
# model's automatic gravity): the energy and the angular momentum the
# summary tells stay constant to 1e-5 of themselves, the energy's drift is
# smaller at the tighter tolerance, and the angular momentum at the start is
# I w along the wheel axis y, I as above. (Over 0.5 s, some 32 000 and
# 69 000 steps, too long for a test, the energy drifts by 7.7e-6 and 9.8e-6
# of itself, no less at the tighter tolerance, and the angular momentum by
# 3.3e-6 and 2.1e-7.)
for tol in 1e-6 1e-7; do
  "$zqrun" --tire-spin=50 /b --end=0.02 --tol=$tol "$m" > "$work/free$tol.txt" 2>&1 ||
    { cut -c1-300 "$work/free$tol.txt"; echo "free spinning run at $tol failed"; exit 1; }
done
summary() {
  awk '/energy drift:/ { d = $3; r = $5 }
       /angular momentum about the origin:/ {
         for (i = 1; i <= NF; ++i) { if ($i == "start") s = i; if ($i == "change") c = i }
         for (k = 1; k <= 3; ++k) { h[k] = $(s + k); sub(/,/, "", h[k]) }
         hc = $(c + 1) }
       END { print d, r, h[1], h[2], h[3], hc }' "$1"
}
{ summary "$work/free1e-6.txt"; summary "$work/free1e-7.txt"; } | awk '
  BEGIN { pi = 3.141592653589793; R = 0.3; NA = 24; c = 2 * R * sin(pi / NA); d = R * cos(pi / NA);
          I = 0.45 + 7850 * 0.004 * 0.1 * NA * (c * d * d + c * c * c / 12); H = I * 50 }
  { r[NR] = $2; hx[NR] = $3; hy[NR] = $4; hz[NR] = $5; hc[NR] = $6 }
  END {
    ok = NR == 2;
    for (k = 1; k <= 2; ++k) {
      printf "free tire at 50 rad/s over 0.02 s, tolerance 1e-%d: energy drift %.3g relative, angular momentum %.10g (I w = %.10g) changed by %.3g relative\n",
             5 + k, r[k], hy[k], H, hc[k] / H;
      if (!(r[k] ^ 2 < 1e-10 && hc[k] < 1e-5 * H && (hy[k] - H) ^ 2 + hx[k] ^ 2 + hz[k] ^ 2 < (1e-8 * H) ^ 2)) ok = 0 }
    if (!(r[2] ^ 2 < r[1] ^ 2)) ok = 0;
    exit ok ? 0 : 1 }' || { echo "the free spinning tire does not keep its energy and angular momentum"; exit 1; }
exit 0
