#!/bin/sh
# A thin spherical zone under inner pressure against membrane theory,
# through zqrun's static equilibrium, from a copy of its folder
# (AncfSphereZoneModel): sphere radius R = 0.3 m, wall t = R/500,
# E = 2.1e11 Pa, Poisson's ratio nu = 0.3, p = 1e5 Pa; the zone runs from
# the equator (clamped, "Edge R1") to the latitude 48 degrees, 8 x 32
# elements, and its edge there carries the membrane force p R/2 per length
# along the meridian (the load of the missing cap, shared by its nodes).
# Membrane theory: the wall carries p R/(2 t) in every direction, so its
# strain is the same everywhere, p R (1 - nu)/(2 E t), and the sphere grows
# by w = p R^2 (1 - nu)/(2 E t) about its centre. It fixes the strains
# only: the clamp's bending layer (over sqrt(R t)/(3 (1 - nu^2))^(1/4),
# about 2 degrees of latitude) shifts everything beyond it along the axis
# as a whole, away from the clamp (in the shell's theory by (1 + nu) w/(beta R),
# beta = (3 (1 - nu^2))^(1/4)/sqrt(R t): 4.5 % of w here; 6 to 8 % on this
# mesh, whose elements are wider than the layer). The distance of a node
# from the first centre grows by about w (1 + 0.07 sin(latitude)) then;
# the grown sphere's centre is sought on the axis.
#  - The rings at 18 and 24 degrees (three and four elements from the
#    clamp, five and four from the loaded edge, whose nodes take the load
#    along the tangent while the last elements run along the chord) lie on
#    a sphere about a point of the axis: its radius grows by w within 2 %.
#  - Each ring grows in radius by w cos(latitude) within 2 % (its hoop
#    strain), at every node.
#  - The meridian's chord between the two rings stretches by the same
#    strain within 2 %.
#  - The wall keeps its round shape: the nodes of a ring grow alike to
#    1e-3 of w (a wall that buckles node by node does not), and the
#    equilibrium is a stable one (zqrun finds no imaginary frequency there).
# Usage: zqrun_pressurised_sphere.sh ZQRUN MODELS WORKDIR
set -u
zqrun=$1
models=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$models/AncfSphereZoneModel" "$work/" || exit 1
passed=0

out=$("$zqrun" --equilibrium "$work/AncfSphereZoneModel" 2>&1) || { echo "$out" | cut -c1-300; echo "the pressurised sphere failed"; exit 1; }
echo "$out" | awk '
  BEGIN { E = 2.1e11; nu = 0.3; p = 1e5; R = 0.3; t = 0.0006; w = p * R ^ 2 * (1 - nu) / (2 * E * t);
          ns = 9; na = 32; deg = 3.141592653589793 / 180; ok = 0; stable = 0 }
  /equilibrium: found/ { stable = $0 !~ /unstable/ }
  /coordinates:/ {
    ok = NF - 1 == 6 * ns * na;
    # profile nodes j = 3 (18 degrees) and j = 4 (24 degrees) of every ring
    for (j = 3; j <= 4; ++j) {
      phi = 6 * j * deg; lo = 1e9; hi = -1e9; sr = 0; sy = 0;
      for (i = 0; i < na; ++i) {
        k = 1 + 6 * (i * ns + j); r = sqrt($(k + 1) ^ 2 + $(k + 3) ^ 2); sr += r; sy += $(k + 2);
        g = r - R * cos(phi); if (g < lo) lo = g; if (g > hi) hi = g }
      rr[j] = sr / na; yy[j] = sy / na;
      printf "sphere R/t = 500: the ring at %d degrees grows %.6g to %.6g m in radius against w cos(latitude) = %.6g m (ratio %.4f to %.4f)\n",
             6 * j, lo, hi, w * cos(phi), lo / (w * cos(phi)), hi / (w * cos(phi));
      if (lo < 0.98 * w * cos(phi) || hi > 1.02 * w * cos(phi) || hi - lo > 1e-3 * w) ok = 0 }
    # the sphere through both rings about a point c of the axis
    c = (rr[3] ^ 2 + yy[3] ^ 2 - rr[4] ^ 2 - yy[4] ^ 2) / (2 * (yy[3] - yy[4]));
    g = sqrt(rr[3] ^ 2 + (yy[3] - c) ^ 2) - R;
    printf "sphere R/t = 500: the rings lie on a sphere grown by %.6g m against p R^2 (1 - nu)/(2 E t) = %.6g m (ratio %.4f), its centre moved %.3g w along the axis away from the clamp\n",
           g, w, g / w, -c / w;
    if (g < 0.98 * w || g > 1.02 * w) ok = 0;
    # the meridian chord of ring 0 between them
    k3 = 1 + 6 * 3; k4 = 1 + 6 * 4;
    l = sqrt(($(k4 + 1) - $(k3 + 1)) ^ 2 + ($(k4 + 2) - $(k3 + 2)) ^ 2 + ($(k4 + 3) - $(k3 + 3)) ^ 2);
    l0 = 2 * R * sin(3 * deg); s = (l / l0 - 1) / (w / R);
    printf "sphere R/t = 500: the meridian between them stretches %.4f of p R (1 - nu)/(2 E t)\n", s;
    if (s < 0.98 || s > 1.02) ok = 0 }
  END { if (!stable) print "sphere R/t = 500: no stable equilibrium found"; exit ok && stable ? 0 : 1 }' ||
  { echo "the pressurised sphere is off membrane theory"; exit 1; }
passed=$((passed + 1))
echo "pressurised sphere: $passed passed, 0 failed"
