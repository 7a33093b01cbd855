#!/bin/sh
# The static equilibrium and the natural frequency of the sample pendulum
# through zqrun --equilibrium and --frequencies: one link of mass m = 2 on a
# revolute joint about y, its centre of mass l = 0.5 from the pivot, I = 0.7
# about the axis. Under the weight m g |gamma| (g = 9.81, gamma the gravity
# vector of the model) the link hangs along gamma, at the angle q* with
# (-sin q*, -cos q*) = gamma / |gamma| (the link points along -z at q = 0
# and the joint turns it about +y), and swings about it at
# sqrt(m g |gamma| l / I) / (2 pi) Hz: 0.5958 Hz for |gamma| = 1.
#  - The sample as shipped: its settings switch the automatic equilibrium
#    off, and the search is made all the same (it was reported found after
#    0 iterations where the link was released, with the frequency of the
#    linearisation there). From 120 degrees the Newton iteration reaches the
#    link upright (q = pi), an equilibrium whose stiffness is -m g l (an
#    imaginary frequency); the model is let settle from its start by the
#    damped run instead, and hangs (q* = 0) at 0.5958 Hz.
#  - Starts within reach of the hanging position, on both sides of it, a
#    turn further on and beyond upright on both sides: the link hangs at
#    the hanging position it falls to (q* = 0 or 2 pi) at 0.5958 Hz.
#  - Started exactly upright (180 and -180 degrees): the link rests at an
#    unstable equilibrium, which the search reports found there (q = pi or
#    -pi) and unstable, with the frequency -0.5958 Hz (an imaginary one).
#  - Every form of gravity a model can have: the gravity element's vector
#    along -z, along +x, tilted in the x-z plane, written as an expression
#    of a model constant (half the weight: 0.5958 / sqrt 2 Hz), left out
#    (the weight acts along -z), and the automatic gravity switched off (no
#    weight: the link stays where it was, at 0 Hz).
# Usage: pendulum_equilibrium.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
n=0

# variant SED-PROGRAM: a copy of the sample (its settings kept) with the
# program applied to its model text; the copy's folder in $d.
variant() {
  n=$((n + 1))
  d="$work/$n/PendulumModel"
  mkdir -p "$work/$n" && cp -r "$samples/PendulumModel" "$d" || exit 1
  sed -i "$1" "$d/input.dat"
}
# check NAME COMMAND Q GAMMA_NORM [UPRIGHT]: runs zqrun --COMMAND on the
# variant and wants the equilibrium found at Q (rad) and, for
# --frequencies, the one frequency sqrt(m g GAMMA_NORM l / I) / (2 pi);
# with UPRIGHT given the equilibrium is the unstable one above the pivot:
# it is reported found and unstable, and its frequency is negative (an
# imaginary one), else it is not said to be unstable.
check() {
  out=$("$zqrun" --"$2" "$d" 2>&1)
  rc=$?
  if printf '%s\n' "$out" | awk -v q="$3" -v gn="$4" -v cmd="$2" -v rc="$rc" -v upright="${5:-}" '
      BEGIN { m = 2; g = 9.81; l = 0.5; I = 0.7; pi = 3.141592653589793
        f = sqrt(m * g * gn * l / I) / (2 * pi); if (upright != "") f = -f
        found = 0; coord = 0; freq = 0; frequencies = 0 }
      /equilibrium: found after [1-9][0-9]* iterations/ { found = 1; unstable = /, unstable$/ }
      /^  coordinates:/ { coord = NF == 2 && ($2 - q) ^ 2 < 1e-14
        printf "    q %s (closed form %.10f)\n", $2, q }
      /^  frequency / { frequencies++; freq = ($3 - f) ^ 2 < (1e-5 * (1 + f)) ^ 2
        printf "    frequency %s Hz (closed form %.6f)\n", $3, f }
      END { ok = rc == 0 && found && coord && unstable == (upright != "")
        if (cmd == "frequencies") ok = ok && frequencies == 1 && freq
        exit ok ? 0 : 1 }'; then
    echo "case $1: ok"
  else
    echo "case $1: FAILED (exit $rc)"
    printf '%s\n' "$out" | sed 's/^/    /'
    failed=1
  fi
}
pi=3.141592653589793

variant ''
check "as shipped, released at 120 degrees: hanging, after the damped run" equilibrium 0 1
check "as shipped: the hanging position's frequency" frequencies 0 1
for start in 40 -50 15 330 170 -150 200; do
  variant "s/x0=120;/x0=$start;/"
  q=0
  case "$start" in 330|200) q=$(awk "BEGIN { printf \"%.15f\", 2 * $pi }") ;; esac
  check "released at $start degrees" frequencies "$q" 1
done
# Started exactly upright, at the unstable equilibrium above the pivot:
# nothing moves it off, and the equilibrium is reported where it is,
# unstable, with the imaginary frequency shown negative.
for start in 180 -180; do
  variant "s/x0=120;/x0=$start;/"
  q=$(awk "BEGIN { printf \"%.15f\", $start * $pi / 180 }")
  check "released exactly upright at $start degrees: found there, unstable" equilibrium "$q" 1 upright
  check "released exactly upright at $start degrees: the negative frequency" frequencies "$q" 1 upright
done
variant 's/x0=120;/x0=-60;/; s/gravityz=-1;/gravityx=1;/'
check "gravity along +x" frequencies "$(awk "BEGIN { printf \"%.15f\", -$pi / 2 }")" 1
variant 's/x0=120;/x0=-10;/; s/gravityz=-1;/gravityx=-0.6; gravityz=-0.8;/'
check "gravity tilted in the x-z plane" frequencies "$(awk 'BEGIN { printf "%.15f", atan2(0.6, 0.8) }')" 1
variant 's/x0=120;/x0=-30;/; s/^with egravity; gravityz=-1;/with const;\n  cnst=(gs# 0.5# "gravity scale");\nwith egravity; gravityz=-gs;/'
check "gravity as an expression of a constant (half the weight)" frequencies 0 0.5
variant 's/x0=120;/x0=25;/; /^with egravity;/d'
check "no gravity element (the weight along -z)" frequencies 0 1
variant 's/x0=120;/x0=40;/; s/autogravity=true;/autogravity=false;/'
# Every position is an equilibrium: the first iteration finds nothing to
# correct and the link stays at 40 degrees.
check "the automatic gravity switched off" frequencies "$(awk "BEGIN { printf \"%.15f\", 40 * $pi / 180 }")" 0
exit $failed
