#!/bin/sh
# A parallelogram four-bar through its flat positions, run by zqrun /b.
# Crank and rocker 0.3 long (mass 1, centre of mass at mid-length, 0.0075
# about it), pivots 1 apart on the x axis, coupler 1 long (mass 1, 1/12
# about its middle); every axis along y; the loop closed by the cut joint
# "Rockerpin" between the coupler's end and the rocker's. Released at rest
# with the crank 60 degrees above the x axis, it swings down through the
# flat position at 0 (every link on the x axis), hangs at 90, stretches flat
# again at 180 and climbs to 240 before swinging back.
# On its parallelogram branch the coupler only translates: the crank angle
# obeys J theta'' = 0.6 g cos(theta) with J = 0.03 + 0.03 + 0.3^2 = 0.15
# (the crank and rocker about their pivots, the coupler's mass at the
# crank's end) and 0.6 g the weights' moment arm sum; the crank pin turns by
# -theta, the rocker and the cut joint by theta. The script integrates that
# equation (classical Runge-Kutta, 1e-5 s) to each run's final time.
#  - Every method at 1e-6, and Park, Gear 2 and ABM at 1e-9, pass both flat
#    positions on the branch and end at the closed form's angle.
#  - BDF at 1e-9, and with a minimum step of 1e-15 s, either passes in the
#    same way or stops with a failure that names the singular loop's cut
#    joint, and exits 1: never a success that left the branch.
# Usage: four_bar_flat.sh ZQRUN WORKDIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
zqrun=$1
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0

model() {
  d="$work/$1/FourBar"
  mkdir -p "$d" || exit 1
  cp "$here/data/ParallelFourBar/input.dat" "$d/" || exit 1
}

# The closed form's crank angle at the time T of the summary's final time,
# and the check of the final coordinates against it within BOUND (rad).
closed_form='
  function reference(T,   k, x, v, h, t, a1, a2, a3, a4, x2, x3, x4, v2, v3, v4) {
    k = 0.6 * 9.81 / 0.15; x = -3.141592653589793 / 3; v = 0; t = 0
    while (t < T - 1e-15) {
      h = 1e-5; if (t + h > T) h = T - t
      a1 = k * cos(x); x2 = x + 0.5 * h * v; v2 = v + 0.5 * h * a1
      a2 = k * cos(x2); x3 = x + 0.5 * h * v2; v3 = v + 0.5 * h * a2
      a3 = k * cos(x3); x4 = x + h * v3; v4 = v + h * a3; a4 = k * cos(x4)
      x += h * (v + 2 * v2 + 2 * v3 + v4) / 6; v += h * (a1 + 2 * a2 + 2 * a3 + a4) / 6; t += h
    }
    return x
  }
  /final time:/ { T = $3 }
  /final coordinates:/ { c = $3; pin = $4; rocker = $5; cut = $6; n = NF }
  /run error/ { error = $3 }
  /closed loop of the cut joint "Rockerpin" is at a singular position/ { named = 1 }'
pass_check='
  END {
    x = reference(T)
    printf "final time %.10f: crank %.10f, closed form %.10f, off %.3g (bound %g); crank pin %.10f, rocker %.10f, cut joint %.10f\n", T, c, x, c - x, bound, pin, rocker, cut
    exit (!error && n == 6 && T > 1.99 && (c - x) ^ 2 < bound ^ 2 && (pin + c) ^ 2 < 1e-12 && (rocker - c) ^ 2 < 1e-12 && (cut - c) ^ 2 < 1e-12) ? 0 : 1
  }'
# Passes as above, or stops with the singular loop named and error 18, 53
# or 54 and exit 1.
pass_or_named='
  END {
    x = reference(T)
    printf "final time %.10f: crank %.10f, closed form %.10f, off %.3g (bound %g); error %s, loop named %d, exit %d\n", T, c, x, c - x, bound, error, named, rc
    passed = !error && rc == 0 && n == 6 && T > 1.99 && (c - x) ^ 2 < bound ^ 2 && (pin + c) ^ 2 < 1e-12 && (rocker - c) ^ 2 < 1e-12
    stopped = rc == 1 && named && (error == 18 || error == 53 || error == 54)
    exit passed || stopped ? 0 : 1
  }'

check() {
  if printf '%s\n' "$2" | awk -v bound="$3" -v rc="$4" "$closed_form$5"; then
    echo "case $1: ok"
  else
    echo "case $1: FAILED"
    printf '%s\n' "$2" | sed 's/^/    /'
    failed=1
  fi
}

n=0
for c in "park 1e-6 3e-4" "gear2 1e-6 3e-4" "abm 1e-6 1e-6" "bdf 1e-6 1e-6" "park 1e-9 1e-5" "gear2 1e-9 3e-5" "abm 1e-9 1e-7"; do
  set -- $c
  n=$((n + 1))
  model "run$n"
  out=$("$zqrun" /b --method=$1 --tol=$2 --end=2 --step=0.01 "$d" 2>&1)
  check "$1 at $2 through both flat positions" "$out" "$3" 0 "$pass_check"
done
model rk
out=$("$zqrun" /b --method=rk --rkstep=0.001 --end=2 --step=0.01 "$d" 2>&1)
check "rk with steps of 1 ms through both flat positions" "$out" 1e-7 0 "$pass_check"

model bdf9
out=$("$zqrun" /b --method=bdf --tol=1e-9 --end=2 --step=0.01 "$d" 2>&1)
check "bdf at 1e-9: passes, or stops naming the loop" "$out" 1e-7 $? "$pass_or_named"
model bdf9min
printf 'icf\nwith solvers;\n  bdfminstep=1E-15;\nwith end;\n' > "$d/FourBar.icf"
out=$("$zqrun" /b --method=bdf --tol=1e-9 --end=2 --step=0.01 "$d" 2>&1)
check "bdf at 1e-9 with a minimum step of 1e-15 s: passes, or stops naming the loop" "$out" 1e-7 $? "$pass_or_named"

exit $failed
