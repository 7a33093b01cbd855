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
#  - the spin model (the condensation at 0 and 10 rad/s) predicts the
#    condensed stiffness of the tire settled at 5 rad/s within 1 % of its
#    change from rest (largest entry). The change is some 500 N/m in entries
#    of 1.7e9: the settled state's condensation is turned into frame r from
#    the evaluated state, as the command's own are (turned from the rim's
#    last perturbed place the stiffness's differences leave behind, a step
#    of 1e-7 rad, it was off by 0.151 of the change).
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
        printf "condensed weight %s %s %s kg, spin model error %s (at most 0.01)\n", g1, g2, g3, spin;
        ok = modes == 36 && coords == 378 && (m / want - 1) ^ 2 < 1e-10;
        ok = ok && (g1 / m - 1) ^ 2 < 1e-10 && (g2 / m - 1) ^ 2 < 1e-10 && (g3 / m - 1) ^ 2 < 1e-10;
        ok = ok && spin != "" && spin >= 0 && spin <= 0.01;
        exit ok ? 0 : 1 }' || { echo "wrong counts, mass, weight or spin model"; exit 1; }
# The spin's preload: turning rigidly at omega, the reduced region needs the
# centripetal force omega^2 m c (m its mass, c its mass centre's distance
# from the axis) from the interface nodes and the rim, so the sensitivity
# dF0_in + dF0_o of the forces it hands them is m c per (rad/s)^2, towards
# its mass centre. Its 20 flat elements of mass m_e = rho h b 2 R sin(pi/NA)
# have their centres at R cos(pi/NA), 15 degrees apart, symmetric about the
# region's middle: m c = m_e R cos(pi/NA) sin(20 pi/NA) / sin(pi/NA)
#     = rho h b R^2 2 cos(pi/NA) sin(5 pi/6) = 0.2801823 kg m.
# To 1e-3: the sensitivity is a secant from 0 to 10 rad/s of an inflated
# wall (strains some 1e-4). It counted the inner nodes' weight once more
# (0.624 kg m).
echo "$out" | awk '
  BEGIN { pi = 3.141592653589793; want = 7850 * 0.004 * 0.1 * 0.09 * 2 * cos(pi / 24) * sin(5 * pi / 6) }
  /spin sensitivity of the preload:/ { fx = $6; fy = $7; fz = $8 }
  END { f = sqrt(fx * fx + fy * fy + fz * fz);
        printf "spin preload: %.7g N s^2 (%.4g %.4g %.4g) against m c = %.7g kg m (ratio %.6f)\n", f, fx, fy, fz, want, f / want;
        ok = f > 0 && (f / want - 1) ^ 2 < 1e-6 && fx * fx + fy * fy < (1e-4 * want) ^ 2;
        exit ok ? 0 : 1 }' || { echo "the spin preload is not the reduced region's centripetal force"; exit 1; }
# The preload on its own, without gravity: at the inflated equilibrium the
# reduced region's free nodes are in balance, so the forces it hands to the
# interface nodes and the rim (F0_in, F0_o) add up to the inflation
# pressure's push on the region. Uniform pressure on an open surface pushes
# p times its vector area, which for the band is b times the chord between
# its two ends turned a quarter: the region spans 300 degrees between the
# interface sections at +-30 degrees, chord 2 R sin(30 deg) = R, so
# p b R = 2e5 * 0.1 * 0.3 = 6000 N across the wheel axis, and no moment
# about the rim centre (every push points at the axis). The pressure acts
# on the inflated surface, whose vector area exceeds the band's at rest by
# the wall's strain (the hoop strain p R/(E h) = 7e-5; measured 2.7e-5 with
# the beads held): the push to 1e-4, its direction to 1e-5.
mkdir -p "$work/nograv" && cp -r "$samples/AncfFreeTireModel" "$work/nograv/" || exit 1
sed -i 's/gravityz=-1;/gravityz=0;/' "$work/nograv/AncfFreeTireModel/input.dat"
out=$("$zqrun" --tire-reduce "$work/nograv/AncfFreeTireModel" 2>&1) || { echo "$out" | cut -c1-300; echo "the condensation without gravity failed"; exit 1; }
echo "$out" | awk '
  /preload resultant:/ { fx = $3; fy = $4; fz = $5; mx = $8; my = $9; mz = $10 }
  END { want = 2e5 * 0.1 * 0.3; f = sqrt(fx * fx + fy * fy + fz * fz); m = sqrt(mx * mx + my * my + mz * mz);
        printf "preload without gravity: %.10g N (%.6g %.6g %.6g) against p b R = %.6g N (ratio %.6f); along the axis %.3g N; moment %.3g N m\n",
               f, fx, fy, fz, want, f / want, fy, m;
        ok = f > 0 && (f / want - 1) ^ 2 < 1e-8 && fy * fy < (1e-5 * want) ^ 2 && m < 1e-5 * want * 0.3;
        exit ok ? 0 : 1 }' || { echo "the preload is not the inflation pressure's push on the reduced region"; exit 1; }
exit 0
