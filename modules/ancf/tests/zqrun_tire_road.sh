#!/bin/sh
# The sample tires on the road through zqrun, from copies of their folders.
# The tire of AncfTireModel: an arc profile of radius 0.0625 m about the
# circle of radius 0.2375 m from bead (r = 0.2) to bead, wall h = 3 mm of
# density 1100, tread 15 mm outside the wall (unloaded radius 0.315 m), a
# rim of 10 kg, a hub of 1 kg on a vertical slider, loaded by fz.
#  - settled on the road by a damped run (the hub's damper, the contact
#    and wall damping) the summed contact force (user values 120..122)
#    carries the load and the weight of shell, rim and hub:
#    Fz = fz + (m_shell + m_rim + m_hub) g to 1e-4; its kinetic energy is
#    then below 1e-6 m g R (m the moving mass, R the unloaded radius): it
#    settles to about 1e-7 m g R, the step error's floor at the tolerance
#    1e-4 the sample runs with. The friction held since the tire came down
#    stays within its limit. The shell's mass is rho h times the mesh's
#    surface, within 5 % below Pappus's 2 pi r (2 theta0 yc + 2 r sin theta0)
#    for the arc of half angle theta0 (8 chords, 24 sections);
#  - on its test rig (AncfTireRigModel, zqrun --tire-rig) with the ground
#    moving at -v0 = -5 m/s the wheel spins up to v0/Re about +y, Re its
#    effective rolling radius, above the loaded radius (the rim's height
#    above the road) and within 0.5 % of the unloaded one (the largest
#    distance of a tread point from the rim's centre, at the top), from the
#    spin's mean over 60 ms of a 0.12 s run (what a 2 s run shows, below).
# Usage: zqrun_tire_road.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
passed=0
g=9.81

# run NAME DIR END [sed expression for the .icf] [sed expression for
# input.dat]: a run of a copy of the sample NAME in DIR with the tire
# report $report (the options of $opts first), its output in DIR/out.txt.
opts= report=--tire-report
run() {
  name=$1 dir=$2 end=$3 icf=${4:-} dat=${5:-}
  mkdir -p "$work/$dir" && cp -r "$samples/$name" "$work/$dir/" || return 1
  [ -z "$icf" ] || sed -i "$icf" "$work/$dir/$name/$name.icf"
  [ -z "$dat" ] || sed -i "$dat" "$work/$dir/$name/input.dat"
  # shellcheck disable=SC2086
  "$zqrun" $opts /b --end="$end" "$report" "$work/$dir/$name" > "$work/$dir/out.txt" 2>&1
}

# The two report lines as fields: Fz Fx Fy loaded area rimz spin energy shell rim.
fields() {
  awk '/tire .*: contact force/ { fx = $5; fy = $6; fz = $7; for (i = 1; i <= NF; ++i) { if ($i == "points" && $(i - 1) == "loaded") n = $(i + 1); if ($i == "area") a = $(i + 1) } sub(/,/, "", n) }
       /tire .*: rim at/ { for (i = 1; i <= NF; ++i) { if ($i == "at") z = $(i + 3); if ($i == "axis") w = $(i + 1); if ($i == "energy") e = $(i + 1); if ($i == "shell") ms = $(i + 2); if ($i == "rim" && $(i + 1) == "mass") mr = $(i + 2) } }
       END { print fz, fx, fy, n, a, z, w, e, ms, mr }' "$1"
}

# ---- settled on the road
run AncfTireModel settled 0.3 || { grep -v "final coordinates" "$work/settled/out.txt" | cut -c1-300; echo "the tire on the road does not run"; exit 1; }
fields "$work/settled/out.txt" | awk -v g=$g '
  { fz = $1; fx = $2; fy = $3; z = $6; e = $8; ms = $9; mr = $10; load = 1000; mh = 1; m = ms + mr + mh;
    pi = 3.141592653589793; r = 0.0625; yc = 0.2375; t0 = pi - atan2(0.05, 0.0375);
    pappus = 1100 * 0.003 * 2 * pi * r * (2 * t0 * yc + 2 * r * sin(t0));
    want = load + m * g;
    printf "settled tire: contact force %.9g N against fz + (m_shell + m_rim + m_hub) g = %.9g N (relative %.2g), sideways %.3g, %.3g N; kinetic energy %.3g J (1e-6 m g R = %.3g J); shell %.6g kg against Pappus %.6g kg; rim at %.6g m\n",
           fz, want, fz / want - 1, fx, fy, e, 1e-6 * m * g * 0.315, ms, pappus, z;
    # The friction held since the tire came down stays (the slider holds
    # the hub sideways): not zero, within the friction limit 0.7 Fz. The mesh of 8 chords of the arc
    # and 24 sections lies within 5 % inside the arc surface.
    ok = (fz / want - 1) ^ 2 < 1e-8 && fx ^ 2 + fy ^ 2 < (0.7 * fz) ^ 2 && e < 1e-6 * m * g * 0.315 && (ms / pappus - 1) ^ 2 < 25e-4 && ms < pappus && z < 0.315 }
  END { exit ok ? 0 : 1 }' || { grep -v "final coordinates" "$work/settled/out.txt" | cut -c1-300; echo "the settled tire does not carry its load"; exit 1; }
passed=$((passed + 1))

# ---- a tread geometry typed into the configuration text: two ribs
# across the crown, -0.04 .. -0.01 and 0.01 .. 0.04, take the road points
# whose lateral place lies on them (fewer than the grid's 432), each as
# stiff as tread_e a / height = 5e7 a / 0.015 (a the element's area over
# its 3 x 3 cells, the default tread 15 mm high) instead of the 1e5 of a
# tire without a usable geometry.
icf_ribs='s/with ancf_tire_road_contact;/with ancf_tire_road_contact;\n  tread_geometry={\n    -0.04 0\n    -0.01 0\n    continuum\n    0.01 0\n    0.04 0\n  };\n  n_tread_copy=0;/'
run AncfTireModel ribs 0.03 "$icf_ribs" || { grep -v "final coordinates" "$work/ribs/out.txt" | cut -c1-300; echo "the tire with ribs does not run"; exit 1; }
awk '/tire .*: contact force/ { for (i = 1; i <= NF; ++i) { if ($i == "points" && $(i - 1) == "loaded") n = $(i + 1); if ($i == "area") a = $(i + 1); if ($i == "points" && $(i - 1) == "road") p = $(i + 1); if ($i == "stiffness") { lo = $(i + 1); hi = $(i + 3) } } sub(/,/, "", n); sub(/,/, "", p) }
     END { want = n > 0 ? 5e7 * (a / n) / 0.015 : 0;
           printf "ribs: %d road points, stiffness %.9g .. %.9g N/m against tread_e a / height %.9g N/m\n", p, lo, hi, want;
           exit (n > 0 && p > 0 && p < 432 && (lo / want - 1) ^ 2 < 1e-16 && (hi / want - 1) ^ 2 < 1e-16) ? 0 : 1 }' "$work/ribs/out.txt" ||
  { grep -v "final coordinates" "$work/ribs/out.txt" | cut -c1-300; echo "the ribs of the configuration text are not the tire's road points"; exit 1; }
passed=$((passed + 1))

# ---- on the test rig: the ground at -v0 = -5 m/s spins the wheel up
# within 0.06 s (the friction of about 0.7 fz on a wheel of about 0.7 kg m^2).
# The spin then swings undamped by some tenths of a percent about the
# rolling one: the 24 sections of the rolling polygon pass at about 61 Hz,
# with a slower swing of about 24 Hz beside it. So the spin is read as its
# mean over the output points from 0.06 s to 0.12 s (nearly four passes of
# the polygon and more than one of the slower swing), the rim's height and
# the crown's radius as their means over the same points.
# The 0.12 s are the longest run this test affords: some 5 800 steps of
# about 2e-5 s, 60 to 80 s of CPU. A run of 2 s (127 665 steps, 25 min)
# rolls on as it began: the spin at 0.5, 1, 1.5 and 2 s is 15.840, 15.806,
# 15.928 and 15.831 rad/s, its mean from 0.06 s to 2 s 15.876 rad/s, so
# Re = 0.31494 m against a loaded radius of 0.30980 m and an unloaded one
# (the crown) of 0.31508 m; the means over each half second give Re 0.31481
# to 0.31503 m. The means over any 60 ms of those 2 s give Re within -0.33 %
# and +0.26 % of the crown: hence the 0.5 % asked of this shorter mean.
opts=--tire-rig report=--tire-report=each
run AncfTireRigModel rig 0.12 || { grep -v "final coordinates" "$work/rig/out.txt" | cut -c1-300; echo "the tire on its rig does not run"; exit 1; }
awk '/tires at t = / { t = $5; sub(/:$/, "", t); point = 1; next }
     point && /tire .*: rim at/ { point = 0
       if (t + 0 < 0.06 - 1e-6 || t + 0 > 0.12 + 1e-6) next
       for (i = 1; i <= NF; ++i) { if ($i == "at") z += $(i + 3); if ($i == "axis") w += $(i + 1); if ($i == "radius") hi += $(i + 3) }
       ++n }
     END { if (n < 50) { printf "tire on its rig: %d output points from 0.06 s to 0.12 s\n", n; exit 1 }
           v0 = 5; w /= n; z /= n; hi /= n; re = v0 / w;
           printf "tire on its rig: mean spin %.6g rad/s about +y over %d output points from 0.06 s to 0.12 s, Re = v0 / spin = %.6g m, loaded radius (rim height) %.6g m, unloaded (crown) %.6g m\n", w, n, re, z, hi;
           # The effective rolling radius lies above the loaded radius and
           # within 0.5 % of the unloaded one (the rolling polygon of 24
           # sections and the shear of the tread points keep it a little
           # off the crown).
           exit (w > 0 && re > z && (re / hi - 1) ^ 2 < 25e-6) ? 0 : 1 }' "$work/rig/out.txt" ||
  { grep -v "final coordinates" "$work/rig/out.txt" | grep -v "tire .*: \|tires at t" | cut -c1-300; echo "the wheel on its rig does not roll at v0 / Re"; exit 1; }
passed=$((passed + 1))

echo "tire on the road: $passed passed, 0 failed"
