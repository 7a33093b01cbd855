#!/bin/sh
# The static equilibrium and the frequencies through zqrun are a static and
# linear analysis, with the friction laws' equilibrium branch and the gear
# pairs' static rule:
#  - GearClearanceModel: a pinion (r1 0.1 m) on a torsion spring k1 = 10
#    N m/rad meshing with a wheel (r2 0.2 m) that carries T = 1 N m, teeth
#    c = 1e4 N/m with a backlash b = 0.01 m. Statics of the pair without
#    its backlash: the pinion turns by -T r1/(r2 k1) = -0.05 rad, the wheel
#    by its rigid share r1/r2 of that plus the teeth's T/(c r2^2) = 0.0025
#    rad, 0.0275 rad; a backlash taken would add b/(2 r2) = 0.025 rad. Its
#    natural frequencies there are those of the stiffness [[k1 + c r1^2,
#    c r1 r2], [c r1 r2, c r2^2]] over the inertias 0.02 and 0.1 kg m^2:
#    2.33590 and 15.3356 Hz.
#  - FrictionSlopeModel: a block of 2 kg on a 30 degree slope held by a
#    spring of 100 N/m, an elastic friction beside it. The friction keeps
#    the force it had at rest (none): the spring holds the weight's share
#    m g sin 30 = 9.81 N alone, at x = -0.0981 m. Taken as a stuck spring
#    (1000 N/m in series with 1e5 N/m) it would hold the block at -0.009 m.
# Usage: zqrun_analysis_flags.sh ZQRUN MODELS WORKDIR
set -u
zqrun=$1
models=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$models/GearClearanceModel" "$models/FrictionSlopeModel" "$work/" || exit 1
status=0

# near VALUE EXPECTED TOLERANCE NAME
near() {
  if awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { d = v - e; if (d < 0) d = -d; exit !(d <= t) }'; then
    echo "ok: $4 = $1 (expected $2)"
  else
    echo "FAILED: $4 = $1, expected $2 within $3"
    status=1
  fi
}

out=$("$zqrun" --equilibrium "$work/GearClearanceModel" 2>&1) || { echo "$out"; echo "gear equilibrium failed"; exit 1; }
coords=$(echo "$out" | sed -n 's/^  coordinates: *//p')
set -- $coords
[ $# -eq 2 ] || { echo "$out"; echo "gear: two coordinates expected"; exit 1; }
near "$1" -0.05 1e-6 "pinion angle"
near "$2" 0.0275 1e-6 "wheel angle"

out=$("$zqrun" --frequencies "$work/GearClearanceModel" 2>&1) || { echo "$out"; echo "gear frequencies failed"; exit 1; }
near "$(echo "$out" | sed -n 's/^  frequency 1: \(.*\) Hz$/\1/p')" 2.33590 1e-4 "first frequency"
near "$(echo "$out" | sed -n 's/^  frequency 2: \(.*\) Hz$/\1/p')" 15.3356 1e-3 "second frequency"

out=$("$zqrun" --equilibrium "$work/FrictionSlopeModel" 2>&1) || { echo "$out"; echo "friction equilibrium failed"; exit 1; }
coords=$(echo "$out" | sed -n 's/^  coordinates: *//p')
set -- $coords
[ $# -ge 1 ] || { echo "$out"; echo "friction: no coordinates"; exit 1; }
near "$1" -0.0981 1e-7 "block position"
exit $status
