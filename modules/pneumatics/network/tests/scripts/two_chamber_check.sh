#!/bin/sh
# Runs the TwoChamberModel sample through zqrun with --pneumatics=each and
# checks its chambers against the gas law:
#   - each chamber starts with the air m = V p / (R T), T = 20 + 273.15 K;
#   - the output points follow one another by the output step;
#   - at every output point p (V/m)^n stays its start value (1e-9) and every
#     system keeps the air of its first step end (1e-12 relative);
#   - at the end both chambers of a system stand at the pressure the air and
#     the gas law give: (p1 V1 + p2 V2) / (V1 + V2) for n = 1, and
#     (M / sum m_i p_i^(-1/n))^n otherwise (1e-6 relative).
# Usage: two_chamber_check.sh ZQRUN SAMPLE_DIR WORK_DIR
set -e
zqrun=$1
sample=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
"$zqrun" /b --pneumatics=each "$work/TwoChamberModel" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk '
function abs(x) { return x < 0 ? -x : x }
function rel(a, b) { return abs(a - b) / abs(b) }
function fail(msg) { print "FAIL: " msg; bad = 1 }
/^  pneumatics at t = / {
  point = $5; sub(":", "", point); t = point + 0
  # The output points follow one another by the output step.
  if (points > 0 && t <= tprev) fail("output point t = " point " does not follow t = " tprev)
  else if (points == 1) dt = t - tprev
  else if (points > 1 && abs(t - tprev - dt) > 1e-9) fail("output point t = " point " is not one step of " dt " after t = " tprev)
  tprev = t; points++; final = 0; next
}
/^  pneumatics at the end:/ { final = 1; next }
/^    system / { sys = $2; ch = 0; next }
/^      chamber / {
  ch++
  match($0, /pressure [^ ]+/); p = substr($0, RSTART + 9, RLENGTH - 9) + 0
  match($0, /air [^ ]+/); m = substr($0, RSTART + 4, RLENGTH - 4) + 0
  match($0, /volume [^ ]+/); V = substr($0, RSTART + 7, RLENGTH - 7) + 0
  match($0, /exponent [^ ]+/); n = substr($0, RSTART + 9, RLENGTH - 9) + 0
  key = sys SUBSEP ch
  if (!(key in pv0)) {
    # The first output point is the start.
    m0 = V * p / (287.058 * 293.15)
    if (rel(m, m0) > 1e-12) fail(sys " chamber " ch ": start air " m " against V p / (R T) = " m0)
    pv0[key] = p * (V / m) ^ n; P0[key] = p; M0[key] = m; V0[key] = V; N[sys] = n; nch[sys] = ch
    systems[sys] = 1
  } else {
    d = rel(p * (V / m) ^ n, pv0[key])
    if (d > worst) worst = d
    if (d > 1e-9) fail(sys " chamber " ch " at t = " point ": p (V/m)^n off by " d)
  }
  if (final) Pf[key] = p
  next
}
/^      air / {
  # "air <kg> kg, change since the first step end <kg> kg"
  a = $2 + 0; c = $10 + 0
  if (abs(c) > 1e-12 * a) fail(sys " at t = " point ": air changed by " c " of " a)
  next
}
END {
  if (points < 200) fail("only " points " output points")
  for (s in systems) {
    n = N[s]; M = 0; S = 0; PV = 0; VV = 0
    for (i = 1; i <= nch[s]; i++) {
      k = s SUBSEP i
      M += M0[k]; S += M0[k] * P0[k] ^ (-1 / n); PV += P0[k] * V0[k]; VV += V0[k]
    }
    pf = n == 1 ? PV / VV : (M / S) ^ n
    for (i = 1; i <= nch[s]; i++) {
      k = s SUBSEP i
      if (!(k in Pf)) fail(s " chamber " i ": no final pressure")
      else if (rel(Pf[k], pf) > 1e-6) fail(s " chamber " i ": final pressure " Pf[k] " against " pf)
      else printf "%s chamber %d: final pressure %.10g Pa, gas law %.10g Pa\n", s, i, Pf[k], pf
    }
  }
  printf "output points %d, largest change of p (V/m)^n %.3g\n", points, worst
  exit bad
}' "$work/out.txt"
