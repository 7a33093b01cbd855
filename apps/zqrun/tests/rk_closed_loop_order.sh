#!/bin/sh
# Runge-Kutta's convergence on a closed loop through its singular
# positions, run by zqrun /b at constant steps (--rkstep). The model is the
# parallelogram four-bar of four_bar_flat.sh: crank and rocker 0.3 long
# (mass 1, centre of mass at mid-length, 0.0075 about it), pivots 1 apart on
# the x axis, coupler 1 long (mass 1, 1/12 about its middle), the loop
# closed by the cut joint "Rockerpin". Released at rest 60 degrees above
# the x axis, it stretches flat (every link on the x axis, where the cut
# joint's constraint rows lose rank) near 0.29 s, hangs, stretches flat
# again and climbs back. On its branch the crank angle obeys
# J theta'' = 0.6 g cos(theta), J = 0.15; the script integrates that
# equation (classical Runge-Kutta, 1e-5 s) to each run's final time.
#  - Through the first flat position (0.5 s) at steps of 10, 5 and 2.5 ms
#    the crank's error falls by 2^4 = 16 with each halving (12 to 20): the
#    method's order 4.
#  - Through both flat positions (2 s) at steps of 1, 0.5, 0.25, 0.1 and
#    0.05 ms the error stays at the summary's 10 digits (below 3e-10 rad)
#    and the loop stays closed (crank pin at -theta, rocker and cut joint at
#    theta): shorter steps never lose accuracy at the singular position.
# Usage: rk_closed_loop_order.sh ZQRUN WORKDIR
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

# run END STEP: "error step" for the crank's angle at END against the
# closed form, or "failed" with the summary on stderr (a run error, an end
# short of END, or a loop left open).
run() {
  model "$2-$1"
  out=$("$zqrun" /b --method=rk --rkstep=$2 --end=$1 --step=0.01 "$d" 2>&1)
  printf '%s\n' "$out" | awk -v end=$1 -v h=$2 '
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
    /run error/ { e = 1 }
    END {
      closed = n == 6 && (pin + c) ^ 2 < 1e-18 && (rocker - c) ^ 2 < 1e-18 && (cut - c) ^ 2 < 1e-18
      if (e || (T - end) ^ 2 > 1e-18 || !closed) exit 1
      err = c - reference(T); if (err < 0) err = -err
      printf "%.3g %s\n", err, h
    }' || { printf '%s\n' "$out" >&2; echo failed; }
}
# check CASE RESULTS AWK-CONDITION: RESULTS holds "error step" lines; the
# condition sees err[i], step[i], ratio[i] = err[i-1] / err[i] and n.
check() {
  if printf '%s\n' "$2" | awk '
    NF == 2 { n++; err[n] = $1; step[n] = $2; if (n > 1) ratio[n] = err[n - 1] / err[n]
      printf "  step %s s: error %s rad%s\n", $2, $1, (n > 1 ? sprintf(" (%.1f times less)", ratio[n]) : "") }
    END { ok = '"$3"'; exit ok ? 0 : 1 }'; then
    echo "case $1: ok"
  else
    echo "case $1: FAILED"
    printf '%s\n' "$2" | sed 's/^/    /'
    failed=1
  fi
}

r=""
for h in 0.01 0.005 0.0025; do r="$r$(run 0.5 $h)
"; done
check "through the first flat position at 10, 5 and 2.5 ms: order 4" "$r" \
  'n == 3 && ratio[2] > 12 && ratio[2] < 20 && ratio[3] > 12 && ratio[3] < 20'
r=""
for h in 0.001 0.0005 0.00025 0.0001 0.00005; do r="$r$(run 2 $h)
"; done
check "through both flat positions at 1 ms down to 0.05 ms: the error stays at round-off" "$r" \
  'n == 5 && err[1] < 3e-10 && err[2] < 3e-10 && err[3] < 3e-10 && err[4] < 3e-10 && err[5] < 3e-10'
exit $failed
