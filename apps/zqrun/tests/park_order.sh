#!/bin/sh
# The order of Park's method and of Gear 2 on the sample pendulum, run by
# zqrun /b: one link of mass 2 on a revolute joint, its centre of mass 0.5
# below the axis, 0.7 about the axis, released from rest at 120 degrees
# under g = 9.81. Its angle obeys 0.7 theta'' = -2 * 9.81 * 0.5 sin(theta);
# the script integrates that equation (classical Runge-Kutta, 1e-5 s) to
# t = 2 s: 1.508283360 rad.
#  - At constant steps of 2, 1 and 0.5 ms (parkvarstep=false) the error at
#    2 s falls by 4 with every halving (within 3.5 to 4.5): both methods are
#    of order 2.
#  - With the step control at tolerances 1e-8 to 1e-11 (the default
#    settings otherwise), the step is set by the estimate, a step's own
#    error, of order 3: the steps grow by about 10^(1/3) = 2.15 per decade
#    of the tolerance (within 1.8 to 2.6) and the error at 2 s falls by
#    10^(2/3) = 4.6 per decade (within 2.5 to 7), while it stays 200 to
#    10000 times the tolerance (the sum of the steps' own errors).
# Usage: park_order.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
reference=$(awk 'BEGIN { k = 2 * 9.81 * 0.5 / 0.7; x = 120 * 3.141592653589793 / 180; v = 0; h = 1e-5
  for (i = 0; i < 200000; i++) {
    a1 = -k * sin(x); x2 = x + 0.5 * h * v; v2 = v + 0.5 * h * a1
    a2 = -k * sin(x2); x3 = x + 0.5 * h * v2; v3 = v + 0.5 * h * a2
    a3 = -k * sin(x3); x4 = x + h * v3; v4 = v + h * a3; a4 = -k * sin(x4)
    x += h * (v + 2 * v2 + 2 * v3 + v4) / 6; v += h * (a1 + 2 * a2 + 2 * a3 + a4) / 6
  }
  printf "%.12f", x }')

# run NAME METHOD TOLERANCE [MAXSTEP]: the pendulum's angle at 2 s and the
# accepted steps, "angle steps", or "failed" with the summary on stderr.
run() {
  d="$work/$1/Pendulum"
  mkdir -p "$work/$1" && cp -r "$samples/PendulumModel" "$d" && mv "$d/PendulumModel.icf" "$d/Pendulum.icf" || exit 1
  if [ $# -ge 4 ]; then
    sed -i "s/parkmaxstep=0.002;/parkmaxstep=$4; parkvarstep=false;/" "$d/Pendulum.icf"
  fi
  out=$("$zqrun" /b --method=$2 --tol=$3 --end=2 --step=0.01 "$d" 2>&1)
  printf '%s\n' "$out" | awk '/accepted steps:/ { s = $3 } /final time:/ { t = $3 } /final coordinates:/ { x = $3 }
    /run error/ { e = 1 } END { if (e || t != 2 || x == "") exit 1; print x, s }' || { printf '%s\n' "$out" >&2; echo failed; }
}
# check CASE RESULTS AWK-STATEMENTS: RESULTS holds "angle steps" lines;
# the statements see err[i], steps[i] and ratio[i] = err[i-1] / err[i] and
# set ok.
check() {
  if printf '%s\n' "$2" | awk -v ref="$reference" '
    NF == 2 { n++; err[n] = $1 - ref; if (err[n] < 0) err[n] = -err[n]; steps[n] = $2; if (n > 1) ratio[n] = err[n - 1] / err[n]
      printf "  %s steps, error %.3g%s\n", $2, err[n], (n > 1 ? sprintf(" (%.2f times less)", ratio[n]) : "") }
    END { '"$3"'; exit ok ? 0 : 1 }'; then
    echo "case $1: ok"
  else
    echo "case $1: FAILED"
    failed=1
  fi
}

for m in park gear2; do
  r=""
  for h in 0.002 0.001 0.0005; do r="$r$(run "$m-$h" $m 1e-2 $h)
"; done
  check "$m at constant steps of 2, 1 and 0.5 ms: order 2" "$r" \
    'ok = n == 3 && ratio[2] > 3.5 && ratio[2] < 4.5 && ratio[3] > 3.5 && ratio[3] < 4.5'
  r=""
  for t in 1e-8 1e-9 1e-10 1e-11; do r="$r$(run "$m-$t" $m $t)
"; done
  check "$m at tolerances 1e-8 to 1e-11: steps by 10^(1/3), error by 10^(2/3) per decade" "$r" '
    ok = n == 4
    for (i = 2; i <= 4; i++) ok = ok && steps[i] / steps[i - 1] > 1.8 && steps[i] / steps[i - 1] < 2.6 && ratio[i] > 2.5 && ratio[i] < 7
    tol = 1e-8
    for (i = 1; i <= 4; i++) { ok = ok && err[i] > 200 * tol && err[i] < 10000 * tol; tol /= 10 }'
done
exit $failed
