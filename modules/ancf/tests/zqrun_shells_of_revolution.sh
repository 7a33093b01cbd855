#!/bin/sh
# The annulus, the shell of revolution and the torus through zqrun, from
# copies of their folders:
#  - a quarter of a flat ring (mean radius R, width b, wall h, Poisson's
#    ratio 0) clamped along "Edge Phi-" and bent out of its plane by its own
#    weight q per length: the free end's deflection against the curved beam
#    q R^4 (1/(2 E I) + (pi^2/8 - pi/2 + 1/2)/(G J)), I = b h^3/12,
#    J = b h^3/3 (from the bending moment q R^2 (1 - cos t) and the torque
#    q R^2 (t - sin t) at the angle t from the free end), less what the
#    clamp takes off it: the clamp holds every fibre of the strip level and
#    so stiffens its twist over the length l = b/sqrt(24) near it (the
#    fibres' bending D b^3/12 against G J), the root's torque
#    q R^2 (pi/2 - 1) twisting the free end l q R^3 (pi/2 - 1)/(G J) less
#    (1.0 % of the whole here; zqrun_forces_on_nodes.sh shows the term on a
#    twisted strip and on quarter rings of two widths);
#  - a free cylindrical band (a shell of revolution over a straight profile):
#    its first elastic frequency against the ring's in-plane mode n = 2,
#    w_n = n (n^2 - 1)/sqrt(n^2 + 1) sqrt(E I/(rho A R^4)), and the mode n = 3
#    among its frequencies;
#  - the sample free torus and a free cone (radii 0.3 m and 0.5 m, height
#    0.2 m): six rigid frequencies below 1e-3 of the first elastic one; with gravity every node falls g t^2/2 (both from rest,
#    without the sample's initial state);
#  - the sample torus as shipped, started from its initial state (last.xv)
#    spinning at w = 20 rad/s about its axis y: its start energy is
#    (1/2) I w^2 and its angular momentum about the origin I w along y,
#    I the moment of inertia of its faceted mesh (rho h times the integral
#    of x^2 + z^2 over the flat trapezoids, and the elements' drilling
#    inertia: 1 % of each element's polar moment about its centre, times
#    its normal's y component squared); at the end t of a 1 s run (over
#    three turns) every node stands where the turn by w t about y puts it,
#    to 1e-4 of the outer nodes' path w (R + r) t, and the energy and the
#    angular momentum the summary tells have changed by less than 1e-4 of
#    themselves (the run at the sample's tolerance 1e-6 takes about 16 000
#    steps).
# Usage: zqrun_shells_of_revolution.sh ZQRUN MODELS SAMPLES WORKDIR
set -u
zqrun=$1
models=$2
samples=$3
work=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$models/AncfQuarterRingModel" "$models/AncfBandModel" "$models/AncfConeModel" "$samples/AncfTorusModel" "$work/" || exit 1
rm -f "$work/AncfTorusModel/last.xv"
passed=0

out=$("$zqrun" --equilibrium "$work/AncfQuarterRingModel" 2>&1) || { echo "$out" | cut -c1-300; echo "quarter ring failed"; exit 1; }
echo "$out" | awk '
  BEGIN { E = 2.1e11; rho = 7850; g = 9.81; b = 0.1; h = 0.02; R = 1; pi = 3.141592653589793;
          q = rho * g * b * h; EI = E * b * h ^ 3 / 12; GJ = E / 2 * b * h ^ 3 / 3; l = b / sqrt(24);
          d = q * R ^ 4 * (0.5 / EI + (pi ^ 2 / 8 - pi / 2 + 0.5) / GJ) - l * q * R ^ 3 * (pi / 2 - 1) / GJ; ok = 0 }
  /coordinates:/ { n = (NF - 1) / 6; w = -($(1 + 6 * (n - 2) + 3) + $(1 + 6 * (n - 1) + 3)) / 2;
                   printf "quarter ring: free end deflection %.6g m against %.6g m (ratio %.5f)\n", w, d, w / d;
                   ok = w / d > 0.995 && w / d < 1.005 }
  END { exit ok ? 0 : 1 }' || { echo "quarter ring outside its closed form"; exit 1; }
passed=$((passed + 1))

out=$("$zqrun" --frequencies "$work/AncfBandModel" 2>&1) || { echo "$out" | cut -c1-300; echo "band failed"; exit 1; }
echo "$out" | awk '
  BEGIN { E = 2.1e11; rho = 7850; h = 0.003; R = 0.3; pi = 3.141592653589793;
          base = sqrt(E * h * h / (12 * rho) / R ^ 4) / (2 * pi);
          f2 = 6 / sqrt(5) * base; f3 = 24 / sqrt(10) * base; near = 0 }
  /frequency [0-9]+:/ { k = $2 + 0; f[k] = $3; if (k > 6 && (near == 0 || (f[k] - f3) ^ 2 < (near - f3) ^ 2)) near = f[k] }
  END { printf "band: first elastic frequency %.6g Hz against n = 2 %.6g Hz (ratio %.5f); nearest to n = 3 %.6g Hz against %.6g Hz (ratio %.5f)\n",
               f[7], f2, f[7] / f2, near, f3, near / f3;
        exit (f[7] / f2 > 0.99 && f[7] / f2 < 1.01 && near / f3 > 0.99 && near / f3 < 1.01) ? 0 : 1 }' ||
  { echo "band outside the ring frequencies"; exit 1; }
passed=$((passed + 1))

out=$("$zqrun" --frequencies "$work/AncfTorusModel" 2>&1) || { echo "$out" | cut -c1-300; echo "torus failed"; exit 1; }
echo "$out" | awk '
  /frequency [0-9]+:/ { k = $2 + 0; f[k] = $3 < 0 ? -$3 : $3 }
  END { m = 0; for (k = 1; k <= 6; ++k) if (f[k] > m) m = f[k];
        printf "torus: largest rigid frequency %.3g Hz, first elastic %.6g Hz (ratio %.3g)\n", m, f[7], m / f[7];
        exit (f[7] > 0 && m < 1e-3 * f[7]) ? 0 : 1 }' || { echo "the free torus has no six rigid frequencies"; exit 1; }
passed=$((passed + 1))

out=$("$zqrun" --frequencies "$work/AncfConeModel" 2>&1) || { echo "$out" | cut -c1-300; echo "cone failed"; exit 1; }
echo "$out" | awk '
  /frequency [0-9]+:/ { k = $2 + 0; f[k] = $3 < 0 ? -$3 : $3 }
  END { m = 0; for (k = 1; k <= 6; ++k) if (f[k] > m) m = f[k];
        printf "cone: largest rigid frequency %.3g Hz, first elastic %.6g Hz (ratio %.3g)\n", m, f[7], m / f[7];
        exit (f[7] > 0 && m < 1e-3 * f[7]) ? 0 : 1 }' || { echo "the free cone has no six rigid frequencies"; exit 1; }
passed=$((passed + 1))

mkdir -p "$work/fall" && cp -r "$samples/AncfTorusModel" "$work/fall/" || exit 1
rm -f "$work/fall/AncfTorusModel/last.xv"
sed -i 's/gravityz=0;/gravityz=-1;/' "$work/fall/AncfTorusModel/input.dat"
out=$("$zqrun" /b --end=0.1 --step=0.1 "$work/fall/AncfTorusModel" 2>&1) || { echo "$out" | cut -c1-300; echo "fall failed"; exit 1; }
echo "$out" | awk '
  /final time:/ { t = $3 }
  /final coordinates:/ { n = (NF - 2) / 6; line = $0 }
  END { split(line, f, " "); fall = -0.5 * 9.81 * t ^ 2; ok = n > 0; pi = 3.141592653589793;
        for (k = 0; k < n; ++k) {
          z0 = -(0.4 + 0.1 * cos(2 * pi * (k % 8) / 8)) * cos(2 * pi * int(k / 8) / 24);
          r = (f[5 + 6 * k] - z0) / fall; if (r < 0.995 || r > 1.005) ok = 0 }
        printf "torus fall: node 0 moved %.6g m along z against %.6g m in %s s\n", f[5] + 0.5, fall, t;
        exit ok ? 0 : 1 }' || { echo "$out" | cut -c1-300; echo "the free torus does not fall at g"; exit 1; }
passed=$((passed + 1))
mkdir -p "$work/spin" && cp -r "$samples/AncfTorusModel" "$work/spin/" || exit 1
out=$("$zqrun" /b --end=1 --step=0.5 "$work/spin/AncfTorusModel" 2>&1) || { echo "$out" | cut -c1-300; echo "spin failed"; exit 1; }
echo "$out" | awk '
  function px(i, j) { return (R + r * cos(2 * pi * i / 8)) * sin(2 * pi * j / 24) }
  function py(i, j) { return r * sin(2 * pi * i / 8) }
  function pz(i, j) { return -(R + r * cos(2 * pi * i / 8)) * cos(2 * pi * j / 24) }
  BEGIN { pi = 3.141592653589793; rho = 7850; h = 0.005; r = 0.1; R = 0.4; w = 20;
          gs[1] = 0.5 - 0.5 * sqrt(0.6); gs[2] = 0.5; gs[3] = 0.5 + 0.5 * sqrt(0.6); gw[1] = 5 / 18; gw[2] = 8 / 18; gw[3] = 5 / 18;
          I = 0;
          for (i = 0; i < 8; ++i) for (j = 0; j < 24; ++j) {
            # corners a (i, j), b (i + 1, j), c (i, j + 1), d (i + 1, j + 1)
            ax = px(i, j); ay = py(i, j); az = pz(i, j); bx = px(i + 1, j); by = py(i + 1, j); bz = pz(i + 1, j);
            cx = px(i, j + 1); cy = py(i, j + 1); cz = pz(i, j + 1); dx = px(i + 1, j + 1); dy = py(i + 1, j + 1); dz = pz(i + 1, j + 1);
            ox = (ax + bx + cx + dx) / 4; oy = (ay + by + cy + dy) / 4; oz = (az + bz + cz + dz) / 4;
            Ie = 0; Ip = 0;
            for (k = 1; k <= 3; ++k) for (l = 1; l <= 3; ++l) {
              s = gs[k]; t = gs[l]; q = gw[k] * gw[l];
              x = (1 - s) * (1 - t) * ax + s * (1 - t) * bx + (1 - s) * t * cx + s * t * dx;
              y = (1 - s) * (1 - t) * ay + s * (1 - t) * by + (1 - s) * t * cy + s * t * dy;
              z = (1 - s) * (1 - t) * az + s * (1 - t) * bz + (1 - s) * t * cz + s * t * dz;
              sx = (1 - t) * (bx - ax) + t * (dx - cx); sy = (1 - t) * (by - ay) + t * (dy - cy); sz = (1 - t) * (bz - az) + t * (dz - cz);
              tx = (1 - s) * (cx - ax) + s * (dx - bx); ty = (1 - s) * (cy - ay) + s * (dy - by); tz = (1 - s) * (cz - az) + s * (dz - bz);
              nx = sy * tz - sz * ty; ny = sz * tx - sx * tz; nz = sx * ty - sy * tx; J = sqrt(nx * nx + ny * ny + nz * nz);
              Ie += q * J * (x * x + z * z); Ip += q * J * ((x - ox) ^ 2 + (y - oy) ^ 2 + (z - oz) ^ 2)
            }
            I += Ie + 0.01 * (ny / J) ^ 2 * Ip
          }
          I *= rho * h; E = 0.5 * I * w * w; H = I * w }
  /initial state:/ { e0 = $NF }
  /final time:/ { tend = $3 }
  /final coordinates:/ { line = $0 }
  /energy drift:/ { drift = $3 }
  /angular momentum about the origin:/ {
    for (i = 1; i <= NF; ++i) { if ($i == "start") s0 = i; if ($i == "end") s1 = i; if ($i == "change") s2 = i }
    for (k = 1; k <= 3; ++k) { h0[k] = $(s0 + k); sub(/,/, "", h0[k]) }
    dh = $(s2 + 1); seen = 1 }
  END { n = split(line, f, " ") - 2; ok = n == 6 * 192 && tend >= 1 && seen; m = 0;
        # turned by w t about y: dx/dt = w z, dz/dt = -w x
        c = cos(w * tend); sn = sin(w * tend);
        for (k = 0; k < 192; ++k) {
          i = k % 8; j = int(k / 8); x = px(i, j); z = pz(i, j);
          d = sqrt((f[3 + 6 * k] - (x * c + z * sn)) ^ 2 + (f[4 + 6 * k] - py(i, j)) ^ 2 + (f[5 + 6 * k] - (z * c - x * sn)) ^ 2);
          if (d > m) m = d }
        printf "spinning torus: start energy %.10g J against (1/2) I w^2 %.10g J (I %.8g kg m^2); after %s s the nodes %.3g m off the turn by w t; energy drift %.3g J (relative %.3g)\n",
               e0, E, I, tend, m, drift, drift / E;
        printf "spinning torus: angular momentum at the start %.10g %.10g %.10g against I w = %.10g along y; changed by %.3g (relative %.3g)\n",
               h0[1], h0[2], h0[3], H, dh, dh / H;
        if ((e0 - E) ^ 2 > (1e-8 * E) ^ 2 || m > 1e-4 * w * (R + r) * tend || drift ^ 2 > (1e-4 * E) ^ 2) ok = 0;
        if ((h0[2] - H) ^ 2 + h0[1] ^ 2 + h0[3] ^ 2 > (1e-8 * H) ^ 2 || !(dh < 1e-4 * H)) ok = 0;
        exit ok ? 0 : 1 }' || { echo "$out" | cut -c1-300; echo "the spinning torus does not keep its spin"; exit 1; }
passed=$((passed + 1))
echo "shells of revolution: $passed passed, 0 failed"
