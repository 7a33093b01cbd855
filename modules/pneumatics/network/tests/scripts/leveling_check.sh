#!/bin/sh
# Runs the LevelingModel sample through zqrun with --pneumatics=each and
# checks the levelling against the valve's rules and the physics:
#   - the valve waits in state 3 from the step end at which the height error
#     passes 15 mm, opens (mode 1, state 1) one window of 5 s later, brings
#     the error back within 3 mm and closes (mode 0, state 0): exactly these
#     two switches, each restarting the tree's integration;
#   - the block ends within the valve's dead band, |0.25 m - h| < 3 mm;
#   - while the compressor is off and the valve does not vent, the air of
#     the spring and the supply tank together stays constant (1e-9);
#   - while the compressor runs, the air grows by the integral of its flow
#     (trapezoids over the output points, 2e-3 of the growth), and it
#     switches at its limits 0.6 and 0.8 MPa (gauge) of the tank;
#   - the open valve's flow is the nozzle law K p1 psi(p2/p1), K = KRef
#     q(angle) f, with KRef = sqrt(Tref R / 2) / (0.484 pref) sqrt(2/(R T0))
#     and f = p0 / R / 1000 / Tref / 60 (1e-6 of the flow), where it is not
#     in its ramp nor in its laminar part.
# Usage: leveling_check.sh ZQRUN SAMPLE_DIR WORK_DIR
set -e
zqrun=$1
sample=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
"$zqrun" /b --pneumatics=each "$work/LevelingModel" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { print "FAIL: " msg; bad = 1 }
function after(name,   s) { match($0, name " [^ ,]+"); s = substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1); return s }
function psi(x,   k) { k = 1.4; v = k / (k - 1) * (x ^ (2 / k) - x ^ ((k + 1) / k)); return v > 0 ? sqrt(v) : 0 }
BEGIN {
  R = 287.058; T0 = 293.15; p0 = 101325; tau = 0.05; dt = 0.02
  pref = 0.8106e6 + p0; Tref = 293.15
  f = 0.35297744706644657 / Tref / 60
  KRef = sqrt(Tref * R / 2) / (0.484 * pref) * sqrt(2 / (R * T0))
  # The sizing of the nozzle (curve maximum 300 l/min): its laminar ratio.
  A = sqrt(Tref * R / 2) / (0.484 * pref) * 300 * f; D = 2 * sqrt(A / 3.141592653589793)
  RStar = 0.03654 / (D * sqrt(2 / (R * T0)) * p0)
  n = 0; t3 = -1; gained = 0; integral = 0; worst = 0; checked = 0
}
/^  pneumatics at t = / { t = $5; sub(":", "", t); t += 0; n++; T[n] = t; next }
/^  pneumatics at the end/ { final = 1; next }
/^    air spring / { if (!final) H[n] = after("height") + 0; else Hend = after("height") + 0; next }
/chamber "Rigid chamber1"/ { if (!final) Pt[n] = after("pressure") + 0; next }
/chamber "LevelingModel.AirSpring"/ { if (!final) Ps[n] = after("pressure") + 0; next }
/valve "HCV1/ {
  if (final) { vsw = $0; sub(/.*switches ?/, "", vsw); restarts = after("restarts") + 0; next }
  Vm[n] = after("mode") + 0; Vs[n] = after("state") + 0; Va[n] = after("angle") + 0; Vf[n] = after("flow") + 0
  Vx[n] = (after("supply") == "exhaust")
  if (Vs[n] == 3 && t3 < 0) t3 = T[n]
  next
}
/compressor "Compressor1/ {
  if (final) { csw = $0; sub(/.*switches ?/, "", csw); next }
  Cm[n] = after("mode") + 0; Cf[n] = after("flow") + 0; next
}
/^      air / { if (!final) M[n] = $2 + 0; next }
END {
  if (n < 1500) fail("only " n " output points")
  # The valve: two switches, open one window after the wait began, closed.
  ns = split(vsw, sw, " ")
  if (ns != 2) fail("valve switches \"" vsw "\"")
  split(sw[1], s1, ":"); split(sw[2], s2, ":")
  ton = s1[1] + 0; toff = s2[1] + 0
  if (s1[2] != 1 || s1[3] != 1) fail("first switch " sw[1] " is not to mode 1, state 1")
  if (s2[2] != 0 || s2[3] != 0) fail("second switch " sw[2] " is not to mode 0, state 0")
  if (restarts != ns) fail(restarts " restarts for " ns " switches")
  if (t3 < 1 || t3 > 1.5) fail("the wait began at " t3)
  if (!(ton > t3 - dt + 5 && ton <= t3 + 5 + dt)) fail("opened at " ton ", the wait began by " t3)
  for (i = 1; i <= n; i++) {
    if (T[i] < t3 - 1e-9 && Vs[i] != 0) fail("t = " T[i] ": state " Vs[i] " before the wait")
    if (T[i] >= t3 && T[i] < ton && Vs[i] != 3) fail("t = " T[i] ": state " Vs[i] " while waiting")
    if (T[i] >= t3 && T[i] < ton && Va[i] <= 15) fail("t = " T[i] ": error " Va[i] " mm while waiting")
    if (T[i] > ton && T[i] < toff && (Vm[i] != 1 || Va[i] < 3)) fail("t = " T[i] ": mode " Vm[i] ", error " Va[i] " while open")
    if (T[i] > toff && Vm[i] != 0) fail("t = " T[i] ": mode " Vm[i] " after closing")
  }
  e = (0.25 - Hend) * 1000
  if (!(abs(e) < 3)) fail("end height error " e " mm")
  # The air: kept while nothing enters or leaves, grown by the compressor.
  split(csw, c, " "); split(c[1], c1, ":"); split(c[2], c2, ":")
  con = c1[1] + 0; coff = c2[1] + 0
  if (c1[2] != 1 || c2[2] != 0) fail("compressor switches \"" csw "\"")
  for (i = 2; i <= n; i++) {
    quiet = Cm[i] == 0 && Cm[i - 1] == 0 && Cf[i] == 0 && Cf[i - 1] == 0 && !Vx[i] && !Vx[i - 1]
    if (quiet) {
      d = abs(M[i] - M[i - 1]) / M[i]
      if (d > worst) worst = d
      if (d > 1e-9) fail("t = " T[i] ": the air changed by " M[i] - M[i - 1] " with the compressor off")
    } else if (!Vx[i] && !Vx[i - 1]) {
      gained += M[i] - M[i - 1]
      integral += -(Cf[i] + Cf[i - 1]) / 2 * (T[i] - T[i - 1])
    }
    if (T[i - 1] < con && T[i] >= con && !((Pt[i - 1] - p0) > 0.6e6 && (Pt[i] - p0) <= 0.6e6 + 2000))
      fail("compressor on at " con ", tank " Pt[i - 1] - p0 " .. " Pt[i] - p0 " Pa")
    if (T[i - 1] < coff && T[i] >= coff && !((Pt[i - 1] - p0) <= 0.8e6 && (Pt[i] - p0) > 0.8e6 - 2000))
      fail("compressor off at " coff ", tank " Pt[i - 1] - p0 " .. " Pt[i] - p0 " Pa")
  }
  if (!(gained > 0) || abs(gained - integral) > 2e-3 * gained) fail("air gained " gained " kg, compressor delivered " integral " kg")
  # The nozzle law while open.
  for (i = 1; i <= n; i++) {
    if (!(Vm[i] == 1 && T[i] > ton + tau && T[i] < toff)) continue
    p1 = Pt[i]; p2 = Ps[i]; x = p2 / p1
    h = 1 - (RStar * p0 / p1) ^ 2
    if (x > h) continue
    K = KRef * 300 * abs(Va[i]) / 50 * f
    q = x <= 0.528 ? K * p1 * (2 / 2.4) ^ 2.5 * sqrt(1.4 / 2.4) : K * p1 * psi(x)
    if (abs(Vf[i] - q) > 1e-6 * q) fail("t = " T[i] ": valve flow " Vf[i] " against " q)
    checked++
  }
  if (checked < 100) fail("the flow law checked at " checked " points only")
  printf "waited from %.3f s, opened at %.3f s, closed at %.3f s, end error %.3f mm; compressor %.3f .. %.3f s, air gained %.6e kg against %.6e kg; worst kept-air change %.1e; flow law at %d points\n", t3, ton, toff, e, con, coff, gained, integral, worst, checked
  if (bad) exit 1
}' "$work/out.txt"
