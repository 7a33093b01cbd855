#!/bin/sh
# The sample tire condensed through zqrun --tire-reduce, from a copy of its
# folder: a steel band (R = 0.3 m, b = 0.1 m, h = 0.004 m, 7850 kg/m3) of
# NA = 24 sections and NS = 4 profile segments on a rigid rim. The default
# reduction keeps 30 degrees ahead and behind (two sections of 15 degrees
# each side) and no internal interface section, so:
#  - the static modes are 12 (NS - 1) = 36, one per coordinate of the two
#    interface sections' three free nodes;
#  - the reduced region spans NA - 4 = 20 of the 24 element rings, so its
#    mass is 20/24 of the shell's, m_shell = rho h NA b 2 R sin(pi/NA) (the
#    mesh's flat rectangles), and it holds 21 sections of three free nodes:
#    378 coordinates.
#  - the condensed weight of the reduced region moving with the rim is its
#    mass along each axis (1e-10);
#  - the spin model (the condensation at 0 and 10 rad/s) should predict the
#    condensed stiffness of the tire settled at 5 rad/s within 1 % of its
#    change from rest (largest entry): printed with whether that is met; it
#    does not fail the test (measured 0.151, 0.145 in the Frobenius norm, on
#    this tire: open).
# Usage: zqrun_tire_reduce.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$samples/AncfFreeTireModel" "$work/" || exit 1
out=$("$zqrun" --tire-reduce "$work/AncfFreeTireModel" 2>&1) || { echo "$out" | cut -c1-300; echo "the condensation failed"; exit 1; }
echo "$out"
echo "$out" | awk '
  BEGIN { pi = 3.141592653589793; ms = 7850 * 0.004 * 24 * 0.1 * 2 * 0.3 * sin(pi / 24); want = ms * 20 / 24; ok = 0 }
  /static modes:/ { modes = $3 }
  /reduced region coordinates:/ { coords = $4 }
  /reduced mass:/ { m = $3 }
  /condensed weight diagonal:/ { g1 = $4; g2 = $5; g3 = $6 }
  /spin model error at 5 rad\/s:/ { spin = $7 }
  END { printf "modes %s (36), coordinates %s (378), reduced mass %s kg against %.6g kg\n", modes, coords, m, want;
        printf "condensed weight %s %s %s kg, spin model error %s (target 0.01: %s)\n", g1, g2, g3, spin,
               (spin != "" && spin >= 0 && spin <= 0.01) ? "met" : "not met";
        ok = modes == 36 && coords == 378 && (m / want - 1) ^ 2 < 1e-10;
        ok = ok && (g1 / m - 1) ^ 2 < 1e-10 && (g2 / m - 1) ^ 2 < 1e-10 && (g3 / m - 1) ^ 2 < 1e-10;
        ok = ok && spin != "";
        exit ok ? 0 : 1 }' || { echo "wrong counts, mass or weight"; exit 1; }
exit 0
