#!/bin/sh
# The flexible models through zqrun, from copies of their folders:
#  - the steel strip clamped along "Edge Y-" under its own weight: its static
#    tip deflection against q L^4 / (8 E I) (within 1.5 % at 16 elements) and
#    its first natural frequency against 1.8751^2 sqrt(E I / (rho A L^4)) / 2 pi
#    (within 0.5 %);
#  - the flexible pendulum runs its first steps without an error, its free
#    end falling at g while the hinge holds;
#  - the strip without a fixed edge falls at g.
# Usage: zqrun_flexible_models.sh ZQRUN MODELS WORKDIR
set -u
zqrun=$1
models=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$models/AncfCantileverModel" "$models/AncfPendulumModel" "$work/" || exit 1

out=$("$zqrun" --equilibrium --frequencies "$work/AncfCantileverModel" 2>&1) || { echo "$out"; echo "equilibrium failed"; exit 1; }
echo "$out" | grep -v "^  frequency [1-9][0-9]" | cut -c1-300
echo "$out" | awk '
  BEGIN { E = 2.1e11; rho = 7850; b = 0.1; h = 0.01; L = 1; g = 9.81; I = b * h * h * h / 12;
          tip = rho * b * h * g * L ^ 4 / (8 * E * I);
          f1 = 1.8751 ^ 2 * sqrt(E * I / (rho * b * h * L ^ 4)) / (2 * 3.141592653589793); ok = 0 }
  /coordinates:/ { n = (NF - 1) / 6; na = n / 2 - 1;
                   w = -($(1 + 6 * na + 3) + $(1 + 6 * (2 * na + 1) + 3)) / 2;
                   printf "tip deflection %.6g against %.6g (ratio %.5f)\n", w, tip, w / tip;
                   if (w / tip > 0.985 && w / tip < 1.015) ok++ }
  /frequency 1:/ { printf "first frequency %.6g Hz against %.6g Hz (ratio %.5f)\n", $3, f1, $3 / f1;
                   if ($3 / f1 > 0.995 && $3 / f1 < 1.005) ok++ }
  END { exit ok == 2 ? 0 : 1 }' || { echo "cantilever outside its closed forms"; exit 1; }

out=$("$zqrun" /b --end=0.002 --step=0.001 "$work/AncfPendulumModel" 2>&1) || { echo "$out"; echo "pendulum run failed"; exit 1; }
echo "$out" | cut -c1-300
echo "$out" | awk '
  /final time:/ { t = $3 }
  /final coordinates:/ { hinge = $5; free = $(5 + 6 * 8) }
  END { fall = 0.5 * 9.81 * 0.002 ^ 2;
        printf "final time %s, hinge z %.3g, free end z %.6g against %.6g\n", t, hinge, free, -fall;
        exit (t >= 0.002 && t < 0.0021 && hinge * hinge < 1e-12 && free / -fall > 0.99 && free / -fall < 1.01) ? 0 : 1 }' ||
  { echo "pendulum outside its first motion"; exit 1; }

# The strip without its fixed edge, two elements long, falls freely: after
# 0.1 s every node has fallen g t^2 / 2 (the inertia of the run's predicted
# accelerations counted once).
mkdir -p "$work/free" && cp -r "$models/AncfCantileverModel" "$work/free/" || exit 1
sed -i 's/appnx=16;/appnx=2;/' "$work/free/AncfCantileverModel/input.dat"
sed -i '/edge_conditions=/d' "$work/free/AncfCantileverModel/AncfCantileverModel.icf"
out=$("$zqrun" /b --end=0.1 --step=0.1 "$work/free/AncfCantileverModel" 2>&1) || { echo "$out"; echo "free run failed"; exit 1; }
echo "$out" | cut -c1-300
echo "$out" | awk '
  /final coordinates:/ { n = (NF - 2) / 6; ok = n > 0;
                         for (k = 0; k < n; ++k) { z = $(5 + 6 * k); if (z / -0.04905 < 0.995 || z / -0.04905 > 1.005) ok = 0 }
                         printf "free fall: node 0 z %.6g against %.6g\n", $5, -0.04905 }
  END { exit ok ? 0 : 1 }' || { echo "the free strip does not fall at g"; exit 1; }
echo "flexible models: 3 passed, 0 failed"
