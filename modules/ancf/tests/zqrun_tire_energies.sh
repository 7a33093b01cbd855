#!/bin/sh
# The energies the batch runner reports of tire runs agree with each other
# and with the tire's data.
#  - The sample hanging tire (AncfFreeTireModel: a steel band of radius
#    R = 0.3 m, width b = 0.1 m, wall h = 4 mm, 24 flat sections, on its
#    10 kg rim with Iy = 0.45 kg m^2, 1 m above the zero of its weight) on a
#    hub that leaves its spin nearly free, started turning at 30 rad/s, full
#    (inflated to 2 bar) and condensed-then-reduced (not inflated): both
#    runs start with the band's and rim's weight m g 1 m and their
#    1/2 I w^2 (the band a ring of NA flat plates, chord c = 2 R sin(pi/NA)
#    at the distance d = R cos(pi/NA): mass rho h b NA c,
#    I = rho h b NA (c d^2 + c^3/12); the flat sections hold no gas energy
#    yet), and the largest energy met over 2 ms is that energy to the
#    tolerance's order (the kinetic part alone was reported as the
#    largest, 439 J of 595 J).
#  - The sample tire standing on the road (AncfTireModel, 12 sections, not
#    inflated), full and reduced, start from the same state: their initial
#    energies agree (the reduced run took its energy before its start had
#    placed the reduced region, 0.5 J above its first output point), and
#    so do their drifts over 2 ms.
#  - The hanging tire inflated to 2 bar at rest, full and reduced: the
#    reduced tire counts the gas it holds as the full one does (-p times
#    the growth of the closed volume, the reduced region where its modes
#    place it), so its energy keeps over 2 ms to the full run's order and
#    its pressure is no exchange of the energy (its drift was 0.11 J, 170
#    times the full run's, with the gas energy left out). The two start
#    from different shapes: the reduced region stands at the shape it was
#    condensed at, inflated, where the gas's energy outweighs the strain,
#    so the reduced tire starts below the full one, flat and at rest (it
#    started 0.12 J above it while its gas was not counted).
# Usage: zqrun_tire_energies.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
red="--tire-reduce --tire-reduced"
for k in full reduced; do
  mkdir -p "$work/hub-$k" && cp -r "$samples/AncfFreeTireModel" "$work/hub-$k/" || exit 1
  m="$work/hub-$k/AncfFreeTireModel"
  sed -i 's|1.0e5#1.0e5#1.0e5#2.0e3#2.0e3#2.0e3#2.0e2#2.0e2#2.0e2|1.0e5#1.0e-2#1.0e5#2.0e3#2.0e3#2.0e3#2.0e2#0#2.0e2|' "$m/input.dat"
  sed -i 's|dratio=,2;|dratio=,0;|' "$m/AncfFreeTireModel.icf"
  [ $k = full ] || sed -i 's|pressure=,200000;|pressure=,0;|' "$m/AncfFreeTireModel.icf"
  grep -q "1.0e-2#" "$m/input.dat" && grep -q "dratio=,0;" "$m/AncfFreeTireModel.icf" || { echo "the model cannot be edited"; exit 1; }
  [ $k = full ] || grep -q "pressure=,0;" "$m/AncfFreeTireModel.icf" || { echo "the model cannot be edited"; exit 1; }
  mkdir -p "$work/inflated-$k" && cp -r "$samples/AncfFreeTireModel" "$work/inflated-$k/" || exit 1
  m="$work/inflated-$k/AncfFreeTireModel"
  sed -i 's|dratio=,2;|dratio=,0;|' "$m/AncfFreeTireModel.icf"
  grep -q "dratio=,0;" "$m/AncfFreeTireModel.icf" && grep -q "pressure=,200000;" "$m/AncfFreeTireModel.icf" || { echo "the model cannot be edited"; exit 1; }
  mkdir -p "$work/road-$k" && cp -r "$samples/AncfTireModel" "$work/road-$k/" || exit 1
  m="$work/road-$k/AncfTireModel"
  sed -i 's|atirepnalpha=24;|atirepnalpha=12;|' "$m/input.dat"
  sed -i 's|pressure=,200000;|pressure=,0;|' "$m/AncfTireModel.icf"
  grep -q "atirepnalpha=12;" "$m/input.dat" && grep -q "pressure=,0;" "$m/AncfTireModel.icf" || { echo "the model cannot be edited"; exit 1; }
done
"$zqrun" --tire-spin=30 /b --end=0.002 --step=0.001 "$work/hub-full/AncfFreeTireModel" > "$work/hub-full.txt" 2>&1 ||
  { echo "full spinning run failed"; exit 1; }
# shellcheck disable=SC2086
"$zqrun" $red --tire-spin=30 /b --end=0.002 --step=0.001 "$work/hub-reduced/AncfFreeTireModel" > "$work/hub-reduced.txt" 2>&1 ||
  { cut -c1-300 "$work/hub-reduced.txt"; echo "reduced spinning run failed"; exit 1; }
"$zqrun" /b --end=0.002 --step=0.001 "$work/road-full/AncfTireModel" > "$work/road-full.txt" 2>&1 ||
  { echo "full run on the road failed"; exit 1; }
# shellcheck disable=SC2086
"$zqrun" $red /b --end=0.002 --step=0.001 "$work/road-reduced/AncfTireModel" > "$work/road-reduced.txt" 2>&1 ||
  { cut -c1-300 "$work/road-reduced.txt"; echo "reduced run on the road failed"; exit 1; }
# shellcheck disable=SC2086
for k in full reduced; do
  o=""; [ $k = full ] || o=$red
  "$zqrun" $o /b --end=0.002 --step=0.001 "$work/inflated-$k/AncfFreeTireModel" > "$work/inflated-$k.txt" 2>&1 ||
    { cut -c1-300 "$work/inflated-$k.txt"; echo "the inflated $k run failed"; exit 1; }
  if grep -q "inflated flexible bod" "$work/inflated-$k.txt"; then
    grep -v "final coordinates" "$work/inflated-$k.txt" | cut -c1-300
    echo "the $k tire's pressure is still an exchange of the energy"
    exit 1
  fi
done
# The initial energy, the drift and the largest energy met of a run.
energy() { awk '/initial state:/ { e = $NF } /energy drift:/ { d = $3; l = $NF; sub(/\)/, "", l) } END { print e, d, l }' "$1"; }
{ energy "$work/hub-full.txt"; energy "$work/hub-reduced.txt"; } | awk '
  BEGIN { pi = 3.141592653589793; R = 0.3; NA = 24; b = 0.1; h = 0.004; rho = 7850; w = 30; g = 9.81;
          c = 2 * R * sin(pi / NA); d = R * cos(pi / NA);
          ms = rho * h * b * NA * c; I = 0.45 + rho * h * b * NA * (c * d * d + c * c * c / 12);
          want = (10 + ms) * g * 1 + 0.5 * I * w * w }
  { e[NR] = $1; l[NR] = $3 }
  END {
    ok = NR == 2;
    for (k = 1; k <= 2; ++k) {
      printf "%s tire at 30 rad/s: initial energy %s J, largest met %s J, against m g z + 1/2 I w^2 = %.10g J\n",
             k == 1 ? "full" : "reduced", e[k], l[k], want;
      if (!((e[k] / want - 1) ^ 2 < (k == 1 ? 1e-16 : 1e-10) && (l[k] / want - 1) ^ 2 < 1e-10)) ok = 0 }
    exit ok ? 0 : 1 }' || { echo "the spinning tire's energies disagree"; exit 1; }
{ energy "$work/road-full.txt"; energy "$work/road-reduced.txt"; } | awk '
  { e[NR] = $1; dr[NR] = $2; l[NR] = $3 }
  END {
    printf "tire on the road: initial energy full %s J, reduced %s J; drift over 2 ms full %s J, reduced %s J\n", e[1], e[2], dr[1], dr[2];
    exit NR == 2 && e[1] > 0 && (e[2] / e[1] - 1) ^ 2 < 1e-12 && (dr[2] - dr[1]) ^ 2 < (0.1 * dr[1]) ^ 2 ? 0 : 1 }' ||
  { echo "the reduced tire's energies differ from the full one's at the same state"; exit 1; }
{ energy "$work/inflated-full.txt"; energy "$work/inflated-reduced.txt"; } | awk '
  { e[NR] = $1; dr[NR] = $2 }
  END {
    printf "inflated tire at rest: initial energy full %s J, reduced %s J; drift over 2 ms full %s J, reduced %s J\n", e[1], e[2], dr[1], dr[2];
    bound = 10 * ((dr[1] ^ 2 > (1e-6 * e[1]) ^ 2) ? (dr[1] ^ 2) ^ 0.5 : 1e-6 * e[1]);
    exit NR == 2 && e[1] > 0 && e[2] < e[1] && e[2] > 0.99 * e[1] && dr[2] ^ 2 < bound ^ 2 ? 0 : 1 }' ||
  { echo "the inflated reduced tire does not count its gas as the full one does"; exit 1; }
exit 0
