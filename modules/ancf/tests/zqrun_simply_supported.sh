#!/bin/sh
# Simply supported edges through zqrun, from copies of the models' folders
# (steel, E = 2.1e11 Pa, rho = 7850 kg/m3, g = 9.81 m/s2, every load the
# body's own weight q = rho g h per area):
#  - the square plate (side a = 1 m, h = 10 mm, Poisson's ratio 0.3)
#    simply supported on its four edges, at 4 x 4 and 8 x 8 elements: its
#    centre deflection against Navier's series
#      w = 16 q a^4 / (pi^6 D) sum over odd m, n of
#          (-1)^((m + n)/2 - 1) / (m n (m^2 + n^2)^2)      (0.00406 q a^4 / D),
#    D = E h^3 / (12 (1 - nu^2)), and its first frequency against
#    2 pi^2 sqrt(D / (rho h)) / a^2 / (2 pi) (19.74 sqrt(D / (rho h a^4)) / 2 pi):
#    within 2 % at 8 x 8, the error falling by 3 to 5.5 from 4 x 4 (as the
#    square of the element size), and the two extrapolated to zero size
#    within 0.2 %. A clamped plate is 3.2 times stiffer;
#  - a flat ring (radii b = 1/3 m, a = 1 m, h = 20 mm, nu = 0.3, a full
#    turn) simply supported along "Edge Ro" and free along "Edge Ri": the
#    inner edge's deflection against the plate equation's axisymmetric
#    solution w = q r^4/(64 D) + C1 + C2 r^2 + C3 ln r + C4 r^2 ln r with
#    w = 0 and M_r = 0 (w'' + nu w'/r = 0) at r = a, M_r = 0 and no shear
#    ((w'' + w'/r)' = 0) at r = b, which is Timoshenko's k1 q a^4 / (E h^3)
#    with k1 = 0.824 for a/b = 3: within 1 % at 4 x 24 elements, the error
#    falling by 3 or more from 2 x 12. (Thin enough that the deflection is
#    2 % of the thickness: at 10 mm the supported edge's held radius
#    stretches the ring like a membrane and stiffens it by 12 %.)
#  - a 1 m long, 0.1 m wide strip (h = 20 mm, nu = 0) cut from a ring of
#    radius 100 m, simply supported along "Edge Phi-" and "Edge Phi+": its
#    middle's deflection against the beam's 5 q L^4 / (384 E I) and its
#    first frequency against pi^2 / L^2 sqrt(E I / (rho A)) / (2 pi)
#    (0.5 %); clamped ends would make it 5 times stiffer;
#  - an edge condition the configuration gives that does not exist (3) is
#    refused with the file, the line and the key; the run does not start.
# Usage: zqrun_simply_supported.sh ZQRUN MODELS WORKDIR
set -u
zqrun=$1
models=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
passed=0

# The square plate at two meshes.
for n in 4 8; do
  mkdir -p "$work/plate$n" && cp -r "$models/AncfSquarePlateModel" "$work/plate$n/" || exit 1
  sed -i "s/appnx=8;/appnx=$n;/; s/appny=8;/appny=$n;/" "$work/plate$n/AncfSquarePlateModel/input.dat"
  grep -q "appnx=$n;" "$work/plate$n/AncfSquarePlateModel/input.dat" || { echo "plate $n not made"; exit 1; }
  out=$("$zqrun" --equilibrium --frequencies "$work/plate$n/AncfSquarePlateModel" 2>&1) ||
    { echo "$out" | cut -c1-300; echo "plate $n failed"; exit 1; }
  # The centre node (n/2, n/2) and the first frequency.
  echo "$out" | awk -v n="$n" '
    /coordinates:/ { k = n / 2 + n / 2 * (n + 1); w = -$(1 + 6 * k + 3) }
    /frequency 1:/ { f = $3 }
    END { printf "%d %.10g %.10g\n", n, w, f }' >> "$work/plate.txt"
done
awk '
  BEGIN { E = 2.1e11; nu = 0.3; rho = 7850; g = 9.81; h = 0.01; a = 1; pi = 3.141592653589793;
          D = E * h ^ 3 / (12 * (1 - nu * nu)); q = rho * g * h; s = 0;
          for (m = 1; m < 400; m += 2) for (n = 1; n < 400; n += 2)
            s += ((m + n) / 2 % 2 == 1 ? 1 : -1) / (m * n * (m * m + n * n) ^ 2);
          W = 16 * q * a ^ 4 / (pi ^ 6 * D) * s; F = pi * sqrt(D / (rho * h)) / a ^ 2 }
  { w[$1] = $2; f[$1] = $3 }
  END {
    ew4 = w[4] / W - 1; ew8 = w[8] / W - 1; ef4 = f[4] / F - 1; ef8 = f[8] / F - 1;
    xw = (4 * w[8] - w[4]) / 3 / W - 1; xf = (4 * f[8] - f[4]) / 3 / F - 1;
    printf "simply supported square plate: Navier %.6g m (%.6f q a^4/D), 4 x 4 %.6g m (%+.4f), 8 x 8 %.6g m (%+.4f), extrapolated %+.5f\n",
           W, s * 16 / pi ^ 6, w[4], ew4, w[8], ew8, xw;
    printf "simply supported square plate: first frequency %.6g Hz, 4 x 4 %.6g Hz (%+.4f), 8 x 8 %.6g Hz (%+.4f), extrapolated %+.5f\n",
           F, f[4], ef4, f[8], ef8, xf;
    ok = ew8 ^ 2 < 0.02 ^ 2 && ef8 ^ 2 < 0.02 ^ 2 && ew4 / ew8 > 3 && ew4 / ew8 < 5.5 && ef4 / ef8 > 3 && ef4 / ef8 < 5.5 &&
         xw ^ 2 < 0.002 ^ 2 && xf ^ 2 < 0.002 ^ 2;
    exit ok ? 0 : 1 }' "$work/plate.txt" || { echo "the simply supported plate is outside its closed forms"; exit 1; }
passed=$((passed + 1))

# The ring at two meshes.
for m in "2 12" "4 24"; do
  set -- $m
  mkdir -p "$work/ring$1" && cp -r "$models/AncfAnnulusModel" "$work/ring$1/" || exit 1
  sed -i "s/aapnr=4;/aapnr=$1;/; s/aapnphi=24;/aapnphi=$2;/" "$work/ring$1/AncfAnnulusModel/input.dat"
  out=$("$zqrun" --equilibrium "$work/ring$1/AncfAnnulusModel" 2>&1) ||
    { echo "$out" | cut -c1-300; echo "ring $1 x $2 failed"; exit 1; }
  # The inner node of every ring of nodes.
  echo "$out" | awk -v nr="$1" -v np="$2" '
    /coordinates:/ { s = 0; for (i = 0; i < np; ++i) s -= $(1 + 6 * i * (nr + 1) + 3); printf "%d %.10g\n", nr, s / np }' \
    >> "$work/ring.txt"
done
awk '
  function solve(n,   i, j, k, p, t, f) {
    for (k = 1; k <= n; ++k) {
      p = k; for (i = k + 1; i <= n; ++i) if (A[i, k] ^ 2 > A[p, k] ^ 2) p = i;
      for (j = 1; j <= n + 1; ++j) { t = A[k, j]; A[k, j] = A[p, j]; A[p, j] = t }
      for (i = k + 1; i <= n; ++i) { f = A[i, k] / A[k, k]; for (j = k; j <= n + 1; ++j) A[i, j] -= f * A[k, j] } }
    for (i = n; i >= 1; --i) { t = A[i, n + 1]; for (j = i + 1; j <= n; ++j) t -= A[i, j] * C[j]; C[i] = t / A[i, i] } }
  # Rows: the coefficients of C1..C4 and, negated, the load part q r^4/(64 D).
  function wrow(i, r) { A[i, 1] = 1; A[i, 2] = r * r; A[i, 3] = log(r); A[i, 4] = r * r * log(r); A[i, 5] = -Q * r ^ 4 / 64 }
  function mrow(i, r) {  # the radial moment over -D: d2w/dr2 + nu dw/dr / r
    A[i, 1] = 0; A[i, 2] = 2 + 2 * nu; A[i, 3] = -1 / r ^ 2 + nu / r ^ 2; A[i, 4] = 2 * log(r) + 3 + nu * (2 * log(r) + 1);
    A[i, 5] = -Q * (3 * r * r / 16 + nu * r * r / 16) }
  function vrow(i, r) {  # the shear over -D: d/dr (d2w/dr2 + dw/dr / r)
    A[i, 1] = 0; A[i, 2] = 0; A[i, 3] = 0; A[i, 4] = 4 / r; A[i, 5] = -Q * r / 2 }
  BEGIN { E = 2.1e11; nu = 0.3; rho = 7850; g = 9.81; h = 0.02; a = 1; b = 1 / 3;
          D = E * h ^ 3 / (12 * (1 - nu * nu)); Q = rho * g * h / D;
          wrow(1, a); mrow(2, a); mrow(3, b); vrow(4, b); solve(4);
          W = C[1] + C[2] * b * b + C[3] * log(b) + C[4] * b * b * log(b) + Q * b ^ 4 / 64; k1 = W * E * h ^ 3 / (rho * g * h * a ^ 4) }
  { w[$1] = $2 }
  END {
    e2 = w[2] / W - 1; e4 = w[4] / W - 1;
    printf "simply supported ring: inner edge %.6g m (k1 %.5f), 2 x 12 %.6g m (%+.4f), 4 x 24 %.6g m (%+.4f)\n", W, k1, w[2], e2, w[4], e4;
    exit (k1 > 0.8235 && k1 < 0.8245 && e4 ^ 2 < 0.01 ^ 2 && e2 / e4 >= 3) ? 0 : 1 }' "$work/ring.txt" ||
  { echo "the simply supported ring is outside its closed form"; exit 1; }
passed=$((passed + 1))

cp -r "$models/AncfSectorModel" "$work/" || exit 1
out=$("$zqrun" --equilibrium --frequencies "$work/AncfSectorModel" 2>&1) || { echo "$out" | cut -c1-300; echo "strip failed"; exit 1; }
echo "$out" | awk '
  BEGIN { E = 2.1e11; rho = 7850; g = 9.81; b = 0.1; h = 0.02; L = 1; pi = 3.141592653589793; I = b * h ^ 3 / 12;
          W = 5 * rho * g * b * h * L ^ 4 / (384 * E * I); F = pi / (2 * L * L) * sqrt(E * I / (rho * b * h)) }
  # The middle: the two nodes of ring 8 of 16.
  /coordinates:/ { w = -($(1 + 6 * 16 + 3) + $(1 + 6 * 17 + 3)) / 2 }
  /frequency 1:/ { f = $3 }
  END { printf "simply supported strip: middle %.6g m against %.6g m (ratio %.5f), first frequency %.6g Hz against %.6g Hz (ratio %.5f)\n",
               w, W, w / W, f, F, f / F;
        exit (w / W > 0.995 && w / W < 1.005 && f / F > 0.995 && f / F < 1.005) ? 0 : 1 }' ||
  { echo "the simply supported strip is outside the beam"; exit 1; }
passed=$((passed + 1))

mkdir -p "$work/bad" && cp -r "$models/AncfSectorModel" "$work/bad/" || exit 1
icf="$work/bad/AncfSectorModel/AncfSectorModel.icf"
sed -i 's/edge_conditions=0 0 2 2;/edge_conditions=0 0 3 2;/' "$icf"
line=$(grep -n "edge_conditions=0 0 3 2;" "$icf" | cut -d: -f1)
[ -n "$line" ] || { echo "bad configuration not made"; exit 1; }
out=$("$zqrun" --equilibrium "$work/bad/AncfSectorModel" 2>&1)
rc=$?
echo "$out" | grep -F -q "$icf, line $line, key edge_conditions: the value 0 0 3 2 " && [ $rc -eq 1 ] &&
  ! echo "$out" | grep -q "equilibrium:" ||
  { echo "$out" | cut -c1-300; echo "an edge condition that does not exist was not refused (exit $rc)"; exit 1; }
echo "unknown edge condition: refused at $icf, line $line"
passed=$((passed + 1))
echo "simply supported edges: $passed passed, 0 failed"
