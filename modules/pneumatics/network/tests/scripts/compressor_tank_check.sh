#!/bin/sh
# A compressor with a flat curve of Q l/min on a rigid tank (n = 1, volume
# V, start gauge pressure P0 at or below PMin = 0.6 MPa), run by zqrun in
# the LevelingModel sample in place of its levelling system, and checked:
#   - it switches on at the first step end (before the first output point)
#     and off once, at
#       t_on + tau/2 + (PMax - P0) 1e6 V / (R T Q 2.0068079314710705e-5)
#     within one output step (PMax = 0.8 MPa, T = 293.15 K, tau = 50 ms);
#   - after its ramp the tank's air grows by Q rho0 (t - t_on - tau/2) / 60000
#     until it switches off, and stays after its fade; within 1e-9 of the
#     growth plus the trapezoid rule's bound over the ramp, h^2 / (2 tau^2)
#     of the ramp's air (h = 2 ms, the largest step);
#   - the system's line "change since the first step end" gives the air's
#     growth since the first output point (nothing flows before the first
#     step end) at every output point (1e-15 kg), not 0.
# Usage: compressor_tank_check.sh ZQRUN SAMPLE_DIR WORK_DIR V P0 Q
set -e
zqrun=$1
sample=$2
work=$3
V=$4
P0=$5
Q=$6
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
dir="$work/LevelingModel"
printf '  si = true;\r\n  compressor_curve={    0\t%s\tL\r\n    1\t%s\tL\r\n};\r\n' "$Q" "$Q" > "$dir/Flat.cmpr"
awk -v V="$V" -v P0="$P0" '
/^with pneumatic_system;/ { skip = 1
  printf "with pneumatic_system;\r\n  name=\"Tank\";\r\n  enabled=true;\r\n  nnodes=0;\r\n"
  printf "  rigid_chamber_data=%s,%s,1;\r\n  compressor_data=;\r\n  node1=\"Rigid chamber1\";\r\n", V, P0
  printf "  compressor_model=\"Flat\";\r\n  compressor_pmin=0.6;\r\n  compressor_pmax=0.8;\r\n"
  next }
skip && /^with localend;/ { skip = 0 }
!skip { print }' "$sample/LevelingModel.icf" > "$dir/LevelingModel.icf"
grep -q 'compressor_model="Flat"' "$dir/LevelingModel.icf"
"$zqrun" /b --pneumatics=each "$dir" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk -v V="$V" -v P0="$P0" -v Q="$Q" '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { print "FAIL: " msg; bad = 1 }
BEGIN { R = 287.058; T = 293.15; tau = 0.05; dt = 0.02; rho0 = 1.2040847588826422; n = 0; worst = 0; h = 0.002
  ramp = Q * rho0 * tau / 2 / 60000 }
/^  pneumatics at t = / { t = $5; sub(":", "", t); t += 0; n++; Tm[n] = t; next }
/^  pneumatics at the end/ { final = 1; next }
/chamber "Rigid chamber1"/ { if (!final) { s = $0; sub(/.*air /, "", s); M[n] = s + 0 } next }
/^      air .* change since the first step end / { if (!final) { s = $0; sub(/.*first step end /, "", s); C[n] = s + 0; S[n] = $2 + 0 } next }
/compressor "Compressor1/ { if (final) { sw = $0; sub(/.*switches ?/, "", sw) } next }
END {
  if (n < 500) fail("only " n " output points")
  if (split(sw, k, " ") != 2) fail("switches \"" sw "\"")
  split(k[1], on, ":"); split(k[2], off, ":")
  ton = on[1] + 0; toff = off[1] + 0
  if (on[2] != 1 || off[2] != 0) fail("switches \"" sw "\"")
  if (!(ton > 0 && ton < Tm[2])) fail("on at " ton ", not at the first step end")
  expected = ton + tau / 2 + (0.8 - P0 / 1e6) * 1e6 * V / (R * T * Q * 2.0068079314710705e-5)
  if (abs(toff - expected) > dt) fail("off at " toff " against " expected)
  m0 = M[1]
  for (i = 1; i <= n; i++) {
    if (Tm[i] > ton + tau && Tm[i] < toff) {
      g = Q * rho0 * (Tm[i] - ton - tau / 2) / 60000
      d = abs(M[i] - m0 - g)
      if (d > worst) worst = d
      if (d > 1e-9 * g + h * h / (2 * tau * tau) * ramp) fail("t = " Tm[i] ": air grew by " M[i] - m0 " against " g)
    }
    if (Tm[i] > toff + tau + 1e-9 && Tm[i - 1] > toff + tau + 1e-9 && M[i] != M[i - 1]) fail("t = " Tm[i] ": air changed after the switch-off")
    if (!(i in C) || abs(C[i] - (S[i] - S[1])) > 1e-15) fail("t = " Tm[i] ": change since the first step end " C[i] " against " S[i] - S[1])
  }
  printf "on at %.4f s, off at %.4f s against %.4f s, worst growth error %.2e kg (ramp %.2e kg)\n", ton, toff, expected, worst, ramp
  if (bad) exit 1
}' "$work/out.txt"
