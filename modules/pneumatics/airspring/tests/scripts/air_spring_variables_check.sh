#!/bin/sh
# Plots the pneumatic variables of the AirSpringModel sample's air spring
# (list air_spring.var) with zqrun and checks their values at every output
# point against the gas law and mechanics (A = 0.05 m^2, the table's air
# sealed at 4 bar gauge and 0.25 m, n = 1.4, the block's weight m g = 20 kN):
#   rest:  the block started at its rest height 0.25 m stays there: the
#          force is the weight, 20 kN (4.4946 kip), the pressure 4 bar gauge
#          (58.015 psi as the special force's variable, 57.994 psi of the
#          module's own),
#          the volume A h = 12.5 l, the air V p / (R T) at 20 C; a variable
#          of a special force the model does not have is 0;
#   swing: the sample as it stands (released 1 mm high): at every point the
#          force is A (p0 (0.25 / h)^n - 101325) at the plotted height, and
#          the force swings about the weight.
# Usage: air_spring_variables_check.sh ZQRUN SAMPLE_DIR LIST WORK_DIR
set -e
zqrun=$1
sample=$2
list=$3
work=$4
rm -rf "$work"
mkdir -p "$work/rest" "$work/swing"
cp -r "$sample" "$work/rest/"
cp -r "$sample" "$work/swing/"
sed -i 's/x0=0.251;/x0=0.250;/' "$work/rest/AirSpringModel/input.dat"
grep -q 'x0=0.250;' "$work/rest/AirSpringModel/input.dat"
for run in rest swing; do
  env -u DISPLAY "$zqrun" --graph="$list" --shot="$work/$run/values.txt" "$work/$run/AirSpringModel" \
    > "$work/$run/out.txt" 2>&1 || { cat "$work/$run/out.txt"; exit 1; }
  test -s "$work/$run/values.txt"
done
awk -F '\t' '
function abs(x) { return x < 0 ? -x : x }
function near(what, got, want, rel) {
  if (abs(got - want) > rel * abs(want)) { print "FAIL rest " what " at t = " $2 ": " got " against " want; bad = 1 }
}
BEGIN {
  A = 0.05; pg = 400000; patm = 101325; h = 0.25; V = A * h; R = 287.058; T = 293.15
  M = V * (pg + patm) / (R * T)
  want["F_kN"] = 20; want["F_kip"] = 20000 * 0.22472839326390123 / 1000
  want["H_m"] = h; want["H_in"] = h / 0.0254
  # The pneumatic variable in the psi of the tables and valve files of the
  # module (4.449816 N per square inch); the pressure of the special force
  # in the standard psi (0.45359237 kg under 9.80665 m/s^2 per square inch).
  want["P_bar"] = 4; want["P_psi"] = pg / 6897.2285944571895; want["P_Pa"] = pg
  want["SP_psi"] = pg / (0.45359237 * 9.80665 / (0.0254 * 0.0254))
  # The metric unit choice means nothing in imperial units: the same psi.
  want["SP_psi0"] = want["SP_psi"]
  want["V_l"] = V * 1000; want["V_in3"] = V / 1.6387064e-05
  want["M_kg"] = M; want["M_lb"] = M / 0.4536; want["T_C"] = 20
}
{
  seen[$1]++
  if ($1 == "None") { if ($3 != 0) { print "FAIL rest: the missing spring gives " $3; bad = 1 }; next }
  if (!($1 in want)) { print "FAIL rest: unknown variable " $1; bad = 1; next }
  near($1, $3, want[$1], 1e-5)
}
END {
  for (n in want) if (seen[n] < 100) { print "FAIL rest: " n " has " seen[n] + 0 " points"; bad = 1 }
  if (seen["None"] < 100) { print "FAIL rest: None has " seen["None"] + 0 " points"; bad = 1 }
  exit bad
}' "$work/rest/values.txt"
awk -F '\t' '
function abs(x) { return x < 0 ? -x : x }
BEGIN { A = 0.05; patm = 101325; p0 = 501325; n = 1.4; Fmin = 1e30; Fmax = -1e30 }
$1 == "H_m" { H[$2] = $3 }
$1 == "F_kN" { F[$2] = $3 }
END {
  for (t in F) {
    if (!(t in H)) { print "FAIL swing: no height at t = " t; exit 1 }
    Fref = A * (p0 * (0.25 / H[t]) ^ n - patm) / 1000
    if (abs(F[t] - Fref) > 1e-5 * Fref) { print "FAIL swing: t = " t ": force " F[t] " kN against " Fref " at h = " H[t]; bad = 1 }
    if (F[t] < Fmin) Fmin = F[t]
    if (F[t] > Fmax) Fmax = F[t]
    points++
  }
  if (points < 100) { print "FAIL swing: " points " points"; exit 1 }
  # 1 mm of a stiffness n p A^2 / V = 140 kN/m: some 0.14 kN either side.
  if (Fmax - Fmin < 0.2) { print "FAIL swing: the force does not swing (" Fmin " .. " Fmax ")"; bad = 1 }
  if (abs((Fmax + Fmin) / 2 - 20) > 0.02) { print "FAIL swing: the force swings about " (Fmax + Fmin) / 2 " kN"; bad = 1 }
  print "swing: " points " points, force " Fmin " .. " Fmax " kN"
  exit bad
}' "$work/swing/values.txt"
echo "air spring variables: rest and swing as the physics says"
