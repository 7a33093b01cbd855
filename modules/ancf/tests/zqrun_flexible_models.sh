#!/bin/sh
# The flexible models through zqrun, from copies of their folders:
#  - the sample steel strip clamped along "Edge Y-" under its own weight: its
#    static tip deflection against q L^4 / (8 E I) (within 1.5 % at 16
#    elements) and its first natural frequency against
#    f1 = 1.8751^2 sqrt(E I / (rho A L^4)) / 2 pi (within 0.5 %);
#  - the same strip released at rest undeformed: it swings about its static
#    deflection, twice as deep at every half period; the time of its fourth
#    deepest point, 3.5 periods, gives the frequency against f1 (within 1 %),
#    in steps that the tolerance sets (about a thousand in 0.5 s at 1e-6);
#  - without the clamp's dampers its energy keeps to the order of the
#    tolerance and closer as the tolerance tightens;
#  - the flexible pendulum's first 0.05 s: the hinge holds, the free end
#    falls at g, the energy keeps to 1e-3 of what it holds; the sample soft
#    pendulum keeps its energy over 0.5 s;
#  - the pendulum made of steel passes the vertical when the rigid strip
#    does (the period of a physical pendulum swinging through 90 degrees);
#  - the soft pendulum of 8 x 1 elements runs on after its hinge nodes'
#    angles pass their right angle;
#  - with two elements across it passes where the hinge's node turns
#    through a right angle against its element, keeping its energy;
#  - the strip without a fixed edge falls at g.
# Usage: zqrun_flexible_models.sh ZQRUN MODELS SAMPLES WORKDIR
set -u
zqrun=$1
models=$2
samples=$3
work=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$samples/AncfCantileverModel" "$samples/AncfPendulumModel" "$work/" || exit 1
# The pendulum's first motion and the steel pendulum on a strip of 8 x 1
# elements (their node numbers below are that mesh's).
mkdir -p "$work/coarse" && cp -r "$samples/AncfPendulumModel" "$work/coarse/" || exit 1
sed -i 's/appnx=16;/appnx=8;/; s/appny=4;/appny=1;/' "$work/coarse/AncfPendulumModel/input.dat"
grep -q "appny=1;" "$work/coarse/AncfPendulumModel/input.dat" || { echo "coarse pendulum not made"; exit 1; }
passed=0

out=$("$zqrun" --equilibrium --frequencies "$work/AncfCantileverModel" 2>&1) || { echo "$out"; echo "equilibrium failed"; exit 1; }
echo "$out" | grep -v "^  frequency [1-9][0-9]" | cut -c1-300
static=$(echo "$out" | awk '
  BEGIN { E = 2.1e11; rho = 7850; b = 0.1; h = 0.01; L = 1; g = 9.81; I = b * h * h * h / 12;
          tip = rho * b * h * g * L ^ 4 / (8 * E * I);
          f1 = 1.8751 ^ 2 * sqrt(E * I / (rho * b * h * L ^ 4)) / (2 * 3.141592653589793); ok = 0 }
  /coordinates:/ { n = (NF - 1) / 6; na = n / 2 - 1;
                   w = -($(1 + 6 * na + 3) + $(1 + 6 * (2 * na + 1) + 3)) / 2;
                   printf "tip deflection %.6g against %.6g (ratio %.5f)\n", w, tip, w / tip > "/dev/stderr";
                   if (w / tip > 0.985 && w / tip < 1.015) ok++ }
  /frequency 1:/ { printf "first frequency %.6g Hz against %.6g Hz (ratio %.5f)\n", $3, f1, $3 / f1 > "/dev/stderr";
                   if ($3 / f1 > 0.995 && $3 / f1 < 1.005) ok++ }
  END { printf "%.10g", w; exit ok == 2 ? 0 : 1 }') || { echo "cantilever outside its closed forms"; exit 1; }
passed=$((passed + 1))

# The swing: the tip's depth at nine times around 3.5 periods of f1, the
# deepest three fitted by a parabola.
f1=$(awk 'BEGIN { E = 2.1e11; rho = 7850; b = 0.1; h = 0.01; L = 1; I = b * h * h * h / 12;
                  printf "%.10g", 1.8751 ^ 2 * sqrt(E * I / (rho * b * h * L ^ 4)) / (2 * 3.141592653589793) }')
rm -f "$work/swing.txt"
for k in 0 1 2 3 4 5 6 7 8; do
  t=$(awk -v f="$f1" -v k="$k" 'BEGIN { printf "%.6f", 3.5 / f + (k - 4) / (24 * f) }')
  out=$("$zqrun" /b --noxva --end="$t" --step="$t" "$work/AncfCantileverModel" 2>&1) || { echo "$out" | cut -c1-300; echo "swing run failed"; exit 1; }
  echo "$out" | awk -v t="$t" '/final coordinates:/ { n = (NF - 2) / 6; na = n / 2 - 1;
    printf "%s %.10g\n", t, -($(2 + 6 * na + 3) + $(2 + 6 * (2 * na + 1) + 3)) / 2 }
    /accepted steps:/ { print "steps", t, $3 > "/dev/stderr" }' >> "$work/swing.txt"
done
awk -v f1="$f1" -v ws="$static" '
  { t[NR] = $1; w[NR] = $2; if (NR == 1 || $2 > w[m]) m = NR }
  END { if (m == 1 || m == NR) { print "the deepest point is not inside the window"; exit 1 }
        a = t[m - 1]; b = t[m]; c = t[m + 1]; fa = w[m - 1]; fb = w[m]; fc = w[m + 1];
        tm = b - 0.5 * ((b - a) ^ 2 * (fb - fc) - (b - c) ^ 2 * (fb - fa)) / ((b - a) * (fb - fc) - (b - c) * (fb - fa));
        f = 3.5 / tm;
        printf "swing: deepest at %.6f s, %.6g m (%.4f static deflections); frequency %.6g Hz against %.6g Hz (ratio %.5f)\n",
               tm, fb, fb / ws, f, f1, f / f1;
        exit (f / f1 > 0.99 && f / f1 < 1.01 && fb / ws > 1.85 && fb / ws < 2.1) ? 0 : 1 }' "$work/swing.txt" ||
  { cat "$work/swing.txt"; echo "the released strip does not swing at its first frequency"; exit 1; }
passed=$((passed + 1))

out=$("$zqrun" /b --noxva --end=0.5 --step=0.01 "$work/AncfCantileverModel" 2>&1) || { echo "$out" | cut -c1-300; exit 1; }
echo "$out" | grep -v "final coordinates" | cut -c1-300
echo "$out" | awk '/accepted steps:/ { n = $3 } /final time:/ { t = $3 }
  END { printf "0.5 s in %d steps\n", n; exit (t == 0.5 && n > 100 && n < 5000) ? 0 : 1 }' ||
  { echo "the steps do not follow the tolerance"; exit 1; }
passed=$((passed + 1))

# Without the clamp's dampers the strip keeps its energy.
mkdir -p "$work/undamped" && cp -r "$samples/AncfCantileverModel" "$work/undamped/" || exit 1
sed -i 's/^with end;/with ancf_constraints;\n  dlocking=,0;\n  dalocking=,0;\nwith end;/' \
  "$work/undamped/AncfCantileverModel/AncfCantileverModel.icf"
drift() { "$zqrun" /b --noxva --end=0.5 --tol="$1" "$work/undamped/AncfCantileverModel" 2>&1 |
          awk '/energy drift:/ { gsub(/[()]/, ""); print ($5 < 0 ? -$5 : $5) }'; }
d5=$(drift 1e-5)
d6=$(drift 1e-6)
d7=$(drift 1e-7)
awk -v a="$d5" -v b="$d6" -v c="$d7" 'BEGIN {
  printf "undamped strip: relative energy drift %s at 1e-5, %s at 1e-6, %s at 1e-7\n", a, b, c;
  exit (a != "" && a < 1e-3 && b < 2e-4 && c < b && c < 2e-5) ? 0 : 1 }' || { echo "the undamped strip does not keep its energy"; exit 1; }
passed=$((passed + 1))

out=$("$zqrun" /b --noxva --end=0.05 --step=0.01 "$work/coarse/AncfPendulumModel" 2>&1) || { echo "$out" | cut -c1-300; echo "pendulum run failed"; exit 1; }
echo "$out" | grep -v "final coordinates" | cut -c1-300
echo "$out" | awk '
  /final time:/ { t = $3 }
  /final coordinates:/ { hinge = $5; free = $(5 + 6 * 8) }
  /energy drift:/ { gsub(/[()]/, ""); d = $5 < 0 ? -$5 : $5 }
  END { fall = 0.5 * 9.81 * t ^ 2;
        printf "final time %s, hinge z %.3g, free end z %.6g against %.6g, relative energy drift %.3g\n", t, hinge, free, -fall, d;
        exit (t >= 0.05 && hinge * hinge < 1e-12 && free / -fall > 0.99 && free / -fall < 1.01 && d < 1e-3) ? 0 : 1 }' ||
  { echo "pendulum outside its first motion"; exit 1; }
passed=$((passed + 1))

# The sample soft pendulum (16 x 4 elements) keeps its energy as it falls
# like a rope: the strip (E I = 8.5e-3 N m^2 over 10 kg/m) folds near the
# hinge with a radius of a few centimetres that travels along it, and
# stretches by some 20 % as it passes below the hinge. Over its first
# 0.5 s the energy drift stays below 1 % of m g L / 2 (m = rho b h L =
# 11.97 kg, L = 1.2 m: 0.704 J) at tolerance 1e-6 (7e-3 J) and shrinks at
# 1e-7 (2.5e-3 J).
soft() {
  "$zqrun" /b --noxva --end=0.5 --step=0.01 --tol="$1" "$work/AncfPendulumModel" 2>&1 |
    awk '/accepted steps:/ { n = $3 } /final time:/ { t = $3 } /energy drift:/ { d = $3 < 0 ? -$3 : $3 } END { print t, d, n }'
}
s6=$(soft 1e-6)
s7=$(soft 1e-7)
echo "$s6 $s7" | awk '{
  mgl = 5540 * 0.2 * 0.009 * 1.2 * 9.81 * 1.2 / 2;
  printf "soft pendulum to %s s: energy drift %s J at 1e-6 (%d steps), %s J at 1e-7 (%d steps); 1 %% of m g L / 2 is %.4g J\n", $1, $2, $3, $5, $6, 0.01 * mgl;
  exit ($1 >= 0.5 && $4 >= 0.5 && $2 != "" && $5 != "" && $2 < 0.01 * mgl && $5 < $2) ? 0 : 1 }' ||
  { echo "the soft pendulum does not keep its energy"; exit 1; }
passed=$((passed + 1))

# The pendulum made of steel (E 2.1e11 Pa) swings as the rigid strip does:
# released horizontal about its hinged end, it passes the vertical at a
# quarter and three quarters of the period of a rigid physical pendulum
# swinging through 90 degrees, T = 4 sqrt(I / (m g d)) K(sin 45 deg) with
# I / (m d) = 2 L / 3 and K(1/sqrt 2) = 1.8540746773; there the free end
# lies below the hinge (x -0.6, z -1.2), or past it by the angle the rigid
# strip turns at sqrt(3 g / L) in the time the run's last step goes beyond
# (within 1 mm: 8e-4 rad, which the swing passes in 0.2 ms), and the energy
# keeps to the order of the tolerance.
mkdir -p "$work/steel" && cp -r "$work/coarse/AncfPendulumModel" "$work/steel/" || exit 1
sed -i 's/em=,7E5;/em=,2.1E11;/' "$work/steel/AncfPendulumModel/AncfPendulumModel.icf"
grep -q "em=,2.1E11;" "$work/steel/AncfPendulumModel/AncfPendulumModel.icf" || { echo "steel pendulum not made"; exit 1; }
for q in 1 3; do
  t=$(awk -v q="$q" 'BEGIN { printf "%.6f", q * sqrt(2 * 1.2 / (3 * 9.81)) * 1.8540746773 }')
  out=$("$zqrun" /b --noxva --end="$t" --step="$t" "$work/steel/AncfPendulumModel" 2>&1) ||
    { echo "$out" | cut -c1-300; echo "steel pendulum run failed"; exit 1; }
  echo "$out" | awk -v t="$t" -v q="$q" '
    /final time:/ { tf = $3 }
    /final coordinates:/ { x = $(3 + 6 * 8); z = $(5 + 6 * 8); x2 = $(3 + 6 * 17); z2 = $(5 + 6 * 17) }
    /energy drift:/ { gsub(/[()]/, ""); d = $5 < 0 ? -$5 : $5 }
    END { printf "steel pendulum at %s s: free end x %.6g z %.6g (and %.6g %.6g) against -0.6 -1.2, relative energy drift %.3g\n", tf, x, z, x2, z2, d;
          phi = sqrt(3 * 9.81 / 1.2) * (tf - t); xe = -0.6 + (q == 1 ? -1 : 1) * 1.2 * sin(phi); ze = -1.2 * cos(phi);
          printf "  expected x %.6g z %.6g\n", xe, ze;
          ok = tf >= t - 1e-9 && phi < 0.05 && d < 1e-5;
          for (k = 0; k < 2; ++k) { xx = k ? x2 : x; zz = k ? z2 : z;
            if ((xx - xe) ^ 2 > 1e-3 ^ 2 || (zz - ze) ^ 2 > 1e-3 ^ 2) ok = 0 }
          exit ok ? 0 : 1 }' || { echo "the steel pendulum does not swing as the rigid one"; exit 1; }
done
passed=$((passed + 1))

# The soft pendulum of 8 x 1 elements: its two hinge nodes twist about the
# strip's axis (the edge between them curls) until their angle about x, the
# middle one of their sequence 3-1-2, passes a right angle near 0.13 s.
# Their angles then go over into another sequence at a step's end, and the
# run goes on through 0.17 s (the hinge nodes turned through 180 degrees)
# keeping its energy.
mkdir -p "$work/soft8" && cp -r "$work/coarse/AncfPendulumModel" "$work/soft8/" || exit 1
for method in park; do
  out=$("$zqrun" /b --noxva --method=$method --end=0.17 --step=0.01 "$work/soft8/AncfPendulumModel" 2>&1) ||
    { echo "$out" | cut -c1-300; echo "coarse soft pendulum ($method) stopped"; exit 1; }
  echo "$out" | awk -v m="$method" '
    /final time:/ { t = $3 }
    /final coordinates:/ { a = $7 < 0 ? -$7 : $7 }
    /energy drift:/ { gsub(/[()]/, ""); d = $5 < 0 ? -$5 : $5 }
    /run error:/ { e = $3 }
    END { printf "coarse soft pendulum (%s) to %s s: hinge node middle angle %.3g, relative energy drift %.3g\n", m, t, a, d;
          exit (t >= 0.17 && e == "" && a < 1.0472 && d < 1e-3) ? 0 : 1 }' ||
    { echo "the coarse soft pendulum does not pass its hinge nodes' right angle"; exit 1; }
done
passed=$((passed + 1))

# With two elements across, the hinge's middle node turns against its
# element through a right angle about the element's second axis near
# 0.13 s (the strip folds within the element next to the hinge, whose
# forms are linear in the element's frame) and goes on to some 140 degrees
# against it by 0.19 s, when it has turned 205 degrees about the hinge
# (more than 126 is asked). The element's angles of a node have no lock
# there: the run
# passes it, keeping its energy to 1e-3 of m g L / 2 (m = 11.97 kg,
# L = 1.2 m: 70.4 J) and closer at the finer tolerance.
mkdir -p "$work/soft82" && cp -r "$work/coarse/AncfPendulumModel" "$work/soft82/" || exit 1
sed -i 's/appny=1;/appny=2;/' "$work/soft82/AncfPendulumModel/input.dat"
fold() {
  "$zqrun" /b --noxva --end=0.19 --step=0.01 --tol="$1" "$work/soft82/AncfPendulumModel" 2>&1 |
    awk '/final time:/ { t = $3 } /energy drift:/ { d = $3 < 0 ? -$3 : $3 } /run error:/ { e = $3 }
         /final coordinates:/ { a = $(8 + 6 * 9) }
         END { print t, d, (e == "" ? 0 : e), a }'
}
f6=$(fold 1e-6)
f7=$(fold 1e-7)
echo "$f6 $f7" | awk '{
  mgl = 5540 * 0.2 * 0.009 * 1.2 * 9.81 * 1.2 / 2;
  printf "8 x 2 soft pendulum to %s s: hinge node turned %.1f degrees, energy drift %s J at 1e-6, %s J at 1e-7 (m g L / 2 = %.4g J), run errors %s %s\n",
         $1, $4 * 57.29578, $2, $6, mgl, $3, $7;
  exit ($1 >= 0.19 && $5 >= 0.19 && $3 == 0 && $7 == 0 && $4 > 2.2 && $2 != "" && $6 != "" && $2 < 1e-3 * mgl && $6 < $2) ? 0 : 1 }' ||
  { echo "the 8 x 2 soft pendulum does not pass its element's right angle"; exit 1; }
passed=$((passed + 1))

# The strip without its fixed edge, two elements long, falls freely: after
# 0.1 s every node has fallen g t^2 / 2 (the inertia of the run's predicted
# accelerations counted once).
mkdir -p "$work/free" && cp -r "$samples/AncfCantileverModel" "$work/free/" || exit 1
sed -i 's/appnx=16;/appnx=2;/' "$work/free/AncfCantileverModel/input.dat"
sed -i '/edge_conditions=/d' "$work/free/AncfCantileverModel/AncfCantileverModel.icf"
out=$("$zqrun" /b --end=0.1 --step=0.1 "$work/free/AncfCantileverModel" 2>&1) || { echo "$out"; echo "free run failed"; exit 1; }
echo "$out" | cut -c1-300
echo "$out" | awk '
  /final time:/ { t = $3 }
  /final coordinates:/ { n = (NF - 2) / 6; ok = n > 0; line = $0 }
  END { fall = -0.5 * 9.81 * t ^ 2; split(line, f, " ");
        for (k = 0; k < n; ++k) { z = f[5 + 6 * k]; if (z / fall < 0.995 || z / fall > 1.005) ok = 0 }
        printf "free fall: node 0 z %.6g against %.6g at %s s\n", f[5], fall, t
        exit ok ? 0 : 1 }' || { echo "the free strip does not fall at g"; exit 1; }
passed=$((passed + 1))
echo "flexible models: $passed passed, 0 failed"
