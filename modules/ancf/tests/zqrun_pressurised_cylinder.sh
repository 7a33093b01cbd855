#!/bin/sh
# A thin cylinder under inner pressure against membrane theory, through
# zqrun's static equilibrium, from a copy of its folder
# (AncfCappedCylinderModel): radius R = 0.3 m, wall t = R/500, E = 2.1e11 Pa,
# Poisson's ratio nu = 0.3, p = 1e5 Pa, clamped at one end ("Edge R1",
# y = 0.12 m), the other end open and pulled along the axis by the end
# cap's load p pi R^2 shared by its nodes. Away from both ends the wall
# carries the hoop stress p R/t and the axial stress p R/(2 t), and grows
# by p R^2 (1 - nu/2)/(E t).
#  - The clamp's bending dies out over the length sqrt(R t)/(3 (1 - nu^2))^(1/4)
#    (about 0.0104 m here): the rings at y = 0.06 m and 0.04 m (5.8 and 7.7
#    of those lengths from the clamp, two elements and more from the open
#    end) grow within 2 % of the closed form, every node of them.
#  - The wall keeps its round shape: the nodes of a ring grow alike to
#    1e-3 of the growth (a wall that buckles node by node does not).
# Usage: zqrun_pressurised_cylinder.sh ZQRUN MODELS WORKDIR
set -u
zqrun=$1
models=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$models/AncfCappedCylinderModel" "$work/" || exit 1
passed=0

out=$("$zqrun" --equilibrium "$work/AncfCappedCylinderModel" 2>&1) || { echo "$out" | cut -c1-300; echo "the pressurised cylinder failed"; exit 1; }
echo "$out" | awk '
  BEGIN { E = 2.1e11; nu = 0.3; p = 1e5; R = 0.3; t = 0.0006; w = p * R ^ 2 * (1 - nu / 2) / (E * t);
          ns = 7; na = 32; ok = 0 }
  /coordinates:/ {
    ok = NF - 1 == 6 * ns * na;
    # profile nodes j = 3 (y = 0.06 m) and j = 4 (y = 0.04 m) of every ring
    for (j = 3; j <= 4; ++j) {
      lo = 1e9; hi = -1e9;
      for (i = 0; i < na; ++i) {
        k = 1 + 6 * (i * ns + j); r = sqrt($(k + 1) ^ 2 + $(k + 3) ^ 2) - R;
        if (r < lo) lo = r; if (r > hi) hi = r }
      printf "capped cylinder R/t = 500: the ring at y = %s m grows %.6g to %.6g m against p R^2 (1 - nu/2)/(E t) = %.6g m (ratio %.4f to %.4f)\n",
             $(1 + 6 * j + 2), lo, hi, w, lo / w, hi / w;
      if (lo < 0.98 * w || hi > 1.02 * w || hi - lo > 1e-3 * w) ok = 0 } }
  END { exit ok ? 0 : 1 }' || { echo "the pressurised cylinder is off membrane theory"; exit 1; }
passed=$((passed + 1))
echo "pressurised cylinder: $passed passed, 0 failed"
