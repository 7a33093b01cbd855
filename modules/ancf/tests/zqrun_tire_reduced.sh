#!/bin/sh
# The sample hanging tire (AncfFreeTireModel: a steel band of 24 sections
# and 4 profile segments, inflated to 2 bar, on a 10 kg rim held by a hub
# bushing of 1e6 N/m, in gravity) full and condensed-then-reduced through
# zqrun, from copies of its folder:
#  - the reduced run keeps 16 of the band's 96 free nodes (the two
#    interface sections and the two sections between them): 96 tire
#    coordinates of 438;
#  - static equilibrium: the hub carries the weight of shell and rim in
#    both, so the rim's sag is the same, within 1 %;
#  - natural frequencies: the six modes of the tire swinging on its hub
#    agree within 1 %; the first elastic frequency of the reduced model,
#    whose reduced region keeps only the static modes of its interface
#    sections, lies above the full model's, within 2 %;
#  - a run of 0.02 s from rest: the rim's sag agrees within 1 %; the
#    reduced run's energy counts the reduced region (its nodes as the
#    static modes place them), so its initial and largest energies are the
#    full run's within 0.5 % and its drift stays below 0.5 % of them;
#  - reduced runs on 1, 2 and 3 flexible-body worker threads print the
#    same results byte for byte (the interface and reduced nodes' work runs
#    on the threads they are dealt to).
# Usage: zqrun_tire_reduced.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
for k in full reduced; do
  for r in eq run; do
    mkdir -p "$work/$k-$r" && cp -r "$samples/AncfFreeTireModel" "$work/$k-$r/" || exit 1
  done
done
red="--tire-reduce --tire-reduced"
"$zqrun" --frequencies "$work/full-eq/AncfFreeTireModel" > "$work/full-eq/out.txt" 2>&1 || { echo "full equilibrium failed"; exit 1; }
# shellcheck disable=SC2086
"$zqrun" $red --frequencies "$work/reduced-eq/AncfFreeTireModel" > "$work/reduced-eq/out.txt" 2>&1 || { cut -c1-300 "$work/reduced-eq/out.txt"; echo "reduced equilibrium failed"; exit 1; }
"$zqrun" /b --end=0.02 --tire-report "$work/full-run/AncfFreeTireModel" > "$work/full-run/out.txt" 2>&1 || { echo "full run failed"; exit 1; }
# shellcheck disable=SC2086
"$zqrun" $red /b --end=0.02 --tire-report "$work/reduced-run/AncfFreeTireModel" > "$work/reduced-run/out.txt" 2>&1 || { cut -c1-300 "$work/reduced-run/out.txt"; echo "reduced run failed"; exit 1; }
grep "reduced simulation:" "$work/reduced-run/out.txt"
grep -q "reduced simulation: 96 tire coordinates of 438" "$work/reduced-run/out.txt" || { echo "wrong coordinate count"; exit 1; }
# The rim's z coordinate (the third of its six, the last of the tree) and
# the first seven frequencies.
eqfields() {
  awk '/coordinates:/ { z = $(NF - 3) } /frequency [1-7]:/ { sub(":", "", $2); f[$2] = $3 }
       END { print z, f[1], f[2], f[3], f[4], f[5], f[6], f[7] }' "$1"
}
runz() { awk '/tire .*: rim at/ { print $7 }' "$1"; }
{ eqfields "$work/full-eq/out.txt"; eqfields "$work/reduced-eq/out.txt"; runz "$work/full-run/out.txt"; runz "$work/reduced-run/out.txt"; } | awk '
  NR == 1 { for (i = 1; i <= 8; ++i) a[i] = $i }
  NR == 2 { for (i = 1; i <= 8; ++i) b[i] = $i }
  NR == 3 { zf = $1 - 1 }
  NR == 4 { zr = $1 - 1 }
  function rel(x, y) { return (x - y) / y }
  END {
    ok = a[1] < 0 && (rel(b[1], a[1])) ^ 2 < 1e-4;
    printf "static sag of the rim: reduced %.9g m, full %.9g m (relative %.2g)\n", b[1], a[1], rel(b[1], a[1]);
    for (i = 2; i <= 7; ++i) {
      printf "frequency %d: reduced %s Hz, full %s Hz (relative %.2g)\n", i - 1, b[i], a[i], rel(b[i], a[i]);
      ok = ok && a[i] > 0 && rel(b[i], a[i]) ^ 2 < 1e-4 }
    printf "first elastic frequency: reduced %s Hz, full %s Hz (relative %.3g)\n", b[8], a[8], rel(b[8], a[8]);
    ok = ok && b[8] >= a[8] && rel(b[8], a[8]) < 0.02;
    printf "rim sag after 0.02 s: reduced %.6g m, full %.6g m (relative %.2g)\n", zr, zf, rel(zr, zf);
    ok = ok && zf < 0 && rel(zr, zf) ^ 2 < 1e-4;
    exit ok ? 0 : 1 }' || { echo "the reduced tire differs from the full one"; exit 1; }
# The initial energy, the largest energy met and the drift of each run.
energy() { awk '/initial state:/ { e = $NF } /energy drift:/ { d = $3; l = $NF; sub(/\)/, "", l) } END { print e, l, d }' "$1"; }
{ energy "$work/full-run/out.txt"; energy "$work/reduced-run/out.txt"; } | awk '
  NR == 1 { e = $1; l = $2 } NR == 2 { er = $1; lr = $2; dr = $3 }
  END {
    printf "energy: initial reduced %s J, full %s J; largest reduced %s J, full %s J; reduced drift %s J\n", er, e, lr, l, dr;
    ok = e > 0 && ((er - e) / e) ^ 2 < 2.5e-5 && ((lr - l) / l) ^ 2 < 2.5e-5 && dr ^ 2 < (0.005 * l) ^ 2;
    exit ok ? 0 : 1 }' || { echo "the reduced run leaves out energy"; exit 1; }
for t in 1 2 3; do
  mkdir -p "$work/threads$t/x" && cp -r "$samples/AncfFreeTireModel" "$work/threads$t/x/" || exit 1
  # shellcheck disable=SC2086
  "$zqrun" $red --ancf-threads=$t /b --end=0.01 --tire-report "$work/threads$t/x/AncfFreeTireModel" 2>&1 |
    grep -v "settings:" | sed "s|$work/threads$t||g" > "$work/threads$t/out.txt"
done
for t in 2 3; do
  cmp -s "$work/threads1/out.txt" "$work/threads$t/out.txt" || { diff "$work/threads1/out.txt" "$work/threads$t/out.txt" | cut -c1-200 | head; echo "1 and $t threads differ"; exit 1; }
done
echo "1, 2 and 3 worker threads: the same results"
exit 0
