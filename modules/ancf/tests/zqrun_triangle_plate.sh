#!/bin/sh
# The sample triangular plate (a spatial triangle of aluminium tapered
# between its corners, 4 x 4 subdivisions) through zqrun, from copies of its
# folder:
#  - with gravity, from rest, every node falls g t^2/2 in 0.1 s (within
#    0.5 %) and keeps its place across;
#  - its energy at the start is the weight's potential m g z_c (m = rho A
#    (h1 + h2 + h3)/3, z_c = sum z_i (H + h_i)/(4 H), H = h1 + h2 + h3: the
#    thickness is linear between the corners) and keeps to it, meshed
#    4 x 4 and as one element;
#  - free, as shipped (step of the linearisation 1e-7), its six rigid
#    frequencies stand below 1e-3 of its first elastic one; at the step 1e-5
#    below 1e-2 of it (a one-sided difference quotient gave 0.93 of it
#    there, 0.074 at 1e-7), and the elastic ones agree between the two steps
#    to 1e-4.
# Usage: zqrun_triangle_plate.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$samples/AncfTrianglePlateModel" "$work/" || exit 1
passed=0

mkdir -p "$work/fall" && cp -r "$samples/AncfTrianglePlateModel" "$work/fall/" || exit 1
sed -i 's/gravityz=0;/gravityz=-1;/' "$work/fall/AncfTrianglePlateModel/input.dat"
out=$("$zqrun" /b --end=0.1 --step=0.1 "$work/fall/AncfTrianglePlateModel" 2>&1) || { echo "$out" | cut -c1-300; echo "fall failed"; exit 1; }
echo "$out" | awk '
  /final time:/ { t = $3 }
  /final coordinates:/ { n = (NF - 2) / 6; line = $0 }
  END { split(line, f, " "); fall = -0.5 * 9.81 * t ^ 2; ok = n == 15; k = 0;
        for (p = 0; p <= 4; ++p) for (q = 0; q <= 4 - p; ++q) {
          L1 = q / 4; L2 = p / 4;
          x0 = L1 + 0.2 * L2; y0 = 0.8 * L2; z0 = 0.3 * L2;
          r = (f[5 + 6 * k] - z0) / fall;
          if (r < 0.995 || r > 1.005) ok = 0;
          if ((f[3 + 6 * k] - x0) ^ 2 + (f[4 + 6 * k] - y0) ^ 2 > 1e-12) ok = 0;
          ++k }
        printf "triangular plate fall: node 0 moved %.6g m along z against %.6g m in %s s (%d nodes)\n", f[5], fall, t, n;
        exit ok ? 0 : 1 }' || { echo "$out" | cut -c1-300; echo "the free triangular plate does not fall at g"; exit 1; }
passed=$((passed + 1))

# The energy of the fall: corners (1, 0, 0), (0.2, 0.8, 0.3), (0, 0, 0),
# thicknesses 4, 6 and 5 mm, aluminium of 2700 kg/m^3.
energy() {
  echo "$1" | awk -v label="$2" '
    /initial state:/ { e0 = $NF }
    /energy drift:/ { gsub(/[()]/, ""); r = $5 < 0 ? -$5 : $5 }
    END { A = 0.5 * sqrt(0.3 ^ 2 + 0.8 ^ 2); H = 0.015; m = 2700 * A * H / 3;
          zc = 0.3 * (H + 0.006) / (4 * H); e = m * 9.81 * zc;
          printf "triangular plate %s: start energy %.10g against m g z_c = %.10g, relative drift %.3g\n", label, e0, e, r;
          exit (e0 != "" && r != "" && (e0 - e) ^ 2 < (1e-9 * e) ^ 2 && r < 1e-6) ? 0 : 1 }'
}
energy "$out" "4 x 4" || { echo "the falling triangular plate does not keep the energy of its weight"; exit 1; }
passed=$((passed + 1))
mkdir -p "$work/one" && cp -r "$samples/AncfTrianglePlateModel" "$work/one/" || exit 1
sed -i 's/gravityz=0;/gravityz=-1;/' "$work/one/AncfTrianglePlateModel/input.dat"
sed -i 's/atppn=4;/atppn=1;/' "$work/one/AncfTrianglePlateModel/input.dat"
out=$("$zqrun" /b --end=0.1 --step=0.1 "$work/one/AncfTrianglePlateModel" 2>&1) || { echo "$out" | cut -c1-300; echo "one-element fall failed"; exit 1; }
energy "$out" "as one element" || { echo "the falling one-element plate does not keep the energy of its weight"; exit 1; }
passed=$((passed + 1))

# The six rigid frequencies of the free plate, and the first elastic ones.
for dx in 1E-07 1E-05; do
  mkdir -p "$work/free$dx" && cp -r "$samples/AncfTrianglePlateModel" "$work/free$dx/" || exit 1
  sed -i "s/dx_linear=1E-07;/dx_linear=$dx;/" "$work/free$dx/AncfTrianglePlateModel/AncfTrianglePlateModel.icf"
  out=$("$zqrun" --frequencies "$work/free$dx/AncfTrianglePlateModel" 2>&1) || { echo "$out" | cut -c1-300; echo "frequencies failed at step $dx"; exit 1; }
  echo "$out" | awk -v dx="$dx" -v bound="$([ "$dx" = 1E-07 ] && echo 1e-3 || echo 1e-2)" '
    /frequency [0-9]+:/ { k = $2 + 0; f[k] = $3 < 0 ? -$3 : $3 }
    END { m = 0; for (k = 1; k <= 6; ++k) if (f[k] > m) m = f[k];
          printf "triangular plate (step %s): largest rigid frequency %.3g Hz, first elastic %.6g Hz (ratio %.3g)\n", dx, m, f[7], m / f[7];
          exit (f[7] > 0 && m < bound * f[7]) ? 0 : 1 }' || { echo "the free triangular plate has no six rigid frequencies at step $dx"; exit 1; }
  echo "$out" | grep -E "frequency (7|8|9|10):" | awk '{ print $3 }' > "$work/elastic$dx.txt"
done
paste "$work/elastic1E-07.txt" "$work/elastic1E-05.txt" | awk '
  { d = ($1 - $2) / $1; if (d < 0) d = -d; if (d > m) m = d; ++n }
  END { printf "triangular plate: elastic frequencies 7 to 10 at the two steps differ by %.3g at most\n", m;
        exit (n == 4 && m < 1e-4) ? 0 : 1 }' || { echo "the elastic frequencies depend on the step"; exit 1; }
passed=$((passed + 1))
echo "triangular plate: $passed passed, 0 failed"
