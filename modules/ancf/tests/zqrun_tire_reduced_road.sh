#!/bin/sh
# The sample tires on the road, full and condensed-then-reduced through
# zqrun, from copies of their folders (the full and the reduced run of each
# case side by side). The condensation holds the rim in place: without the
# road (a linear analysis computes no contact) the hub on its loaded slider
# has no equilibrium.
#  settled: the tire of AncfTireModel (rim 10 kg, hub 1 kg on a vertical
#    slider, loaded by fz = 1000 N) settled on the road by 0.1 s of a damped
#    run. Its reduced region is linear about the inflated tire, and the
#    contact patch lies in the full region, so the reduced tire carries the
#    load as the full one does: the summed contact force and the rim's
#    deflection (its drop from the unloaded height 0.315 m) within 1 % of
#    the full tire's, and the contact force within 1e-3 of
#    fz + (m_shell + m_rim + m_hub) g in both.
#  rolling: the wheel of AncfTireRigModel on its test rig, the ground moving
#    at -v0 = -5 m/s, started turning at about v0 / Re (15.85 rad/s,
#    zqrun --tire-spin) and set down on the road; over 0.04 s (what fits in
#    the test's time: a rolling step is some 1e-5 s) the means of the spin
#    and of the vertical contact force from 0.02 s on, after the tire came
#    down, agree: the spin's within 1 %, the force's within 2 % (the force
#    chatters by some 10 % as the 24 sections pass under the rim, in both
#    tires and not in step; means over 20 ms of a 1 s run were up to 1.8 %
#    apart where means over 50 ms or more agreed within 1 %); the regions move once per section turned (the
#    rim's angle, the last coordinate, rounded to the 24 sections of
#    15 degrees), and the steps right after a move are not rejected more
#    often than the others (the history handed over at a move is sound).
#  upright: the tire of AncfTireModel built as it comes, first section at
#    the top (the sample's half turn about the wheel axis taken out), and
#    turned a quarter turn: its full region would lie 180 and 90 degrees away
#    from the road, where the reduced region takes no contact and the tire
#    would fall through. The reduced run is refused before the condensation
#    (exit 1, no results), saying how far the full region lies from the
#    road and how to turn the tire; the sample's own half turn runs.
# Usage: zqrun_tire_reduced_road.sh ZQRUN SAMPLES WORKDIR settled|rolling|upright
set -u
zqrun=$1
samples=$2
work=$3
case=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
red="--tire-reduce --tire-reduced"

# pair NAME END [options]: the full and the reduced run of a copy of the
# sample NAME each, at once; their outputs in $work/full.txt, reduced.txt.
pair() {
  name=$1 end=$2
  shift 2
  for k in full reduced; do
    mkdir -p "$work/$k" && cp -r "$samples/$name" "$work/$k/" || return 1
  done
  "$zqrun" "$@" /b --end="$end" "$work/full/$name" > "$work/full.txt" 2>&1 &
  f=$!
  # shellcheck disable=SC2086
  "$zqrun" $red "$@" /b --end="$end" "$work/reduced/$name" > "$work/reduced.txt" 2>&1
  r=$?
  wait $f || { grep -v "final coordinates\|^    " "$work/full.txt" | cut -c1-300; echo "the full run failed"; return 1; }
  [ $r -eq 0 ] || { grep -v "final coordinates\|^    " "$work/reduced.txt" | cut -c1-300; echo "the reduced run failed"; return 1; }
  grep "condensed:" "$work/reduced.txt"
  grep -q "the rim held in place while condensing" "$work/reduced.txt" || { echo "the run does not say that the rim was held"; return 1; }
}

if [ "$case" = settled ]; then
  pair AncfTireModel 0.1 --tire-report || exit 1
  # Fz, rim z and the shell's mass of a run's report.
  fields() {
    awk '/tire .*: contact force/ { fz = $7 }
         /tire .*: rim at/ { for (i = 1; i <= NF; ++i) { if ($i == "at") z = $(i + 3); if ($i == "shell") ms = $(i + 2) } }
         END { print fz, z, ms }' "$1"
  }
  { fields "$work/full.txt"; fields "$work/reduced.txt"; } | awk '
    NR == 1 { ff = $1; zf = $2; ms = $3 } NR == 2 { fr = $1; zr = $2 }
    END { g = 9.81; want = 1000 + (ms + 10 + 1) * g; df = 0.315 - zf; dr = 0.315 - zr;
          printf "settled: contact force reduced %.9g N, full %.9g N (relative %.2g), fz + m g = %.9g N; rim deflection reduced %.6g m, full %.6g m (relative %.2g)\n",
                 fr, ff, fr / ff - 1, want, dr, df, dr / df - 1;
          ok = ff > 0 && (fr / ff - 1) ^ 2 < 1e-4 && df > 0 && (dr / df - 1) ^ 2 < 1e-4;
          ok = ok && (ff / want - 1) ^ 2 < 1e-6 && (fr / want - 1) ^ 2 < 1e-6;
          exit ok ? 0 : 1 }' || { echo "the reduced tire does not settle as the full one"; exit 1; }
  exit 0
fi

if [ "$case" = upright ]; then
  for turn in "180:" "90: axis1=2; angle1=90;"; do
    away=${turn%%:*} placement=${turn#*:}
    dir="$work/upright$away/AncfTireModel"
    mkdir -p "$work/upright$away" && cp -r "$samples/AncfTireModel" "$work/upright$away/" || exit 1
    sed "s/ axis1=2; angle1=180;/$placement/" "$samples/AncfTireModel/input.dat" > "$dir/input.dat" || exit 1
    # shellcheck disable=SC2086
    "$zqrun" $red /b --end=0.001 "$dir" > "$work/upright$away.txt" 2>&1
    r=$?
    cut -c1-400 "$work/upright$away.txt"
    [ $r -eq 1 ] || { echo "the tire turned $away degrees from the road was not refused (exit $r)"; exit 1; }
    grep -q "The tire Tire cannot run reduced: its full region (the sections within [0-9]* degrees of section 0) lies $away degrees away from the road" \
      "$work/upright$away.txt" || { echo "the refusal does not say how far the full region lies from the road"; exit 1; }
    grep -q "Turn the tire about its wheel axis so that its first section faces the road" "$work/upright$away.txt" ||
      { echo "the refusal does not say how to turn the tire"; exit 1; }
    grep -q "condensed:" "$work/upright$away.txt" && { echo "the tire was condensed before the refusal"; exit 1; }
    ls "$dir"/*.xva > /dev/null 2>&1 && { echo "the refused run wrote results"; exit 1; }
  done
  exit 0
fi

[ "$case" = rolling ] || { echo "settled, rolling or upright"; exit 2; }
pair AncfTireRigModel 0.04 --tire-rig --tire-spin=15.85 --tire-report=each || exit 1
# The means of Fz and of the spin about the wheel axis over the output
# points from 0.02 s on.
means() {
  awk '/tires at t = / { t = $5; sub(/:$/, "", t); point = 1; next }
       point && /^    tire .*: contact force/ { fz = $7 }
       point && /^    tire .*: rim at/ { point = 0
         if (t + 0 < 0.02 - 1e-9) next
         for (i = 1; i <= NF; ++i) if ($i == "axis") w = $(i + 1)
         sf += fz; sw += w; ++n }
       END { if (n > 0) print n, sf / n, sw / n; else print 0, 0, 0 }' "$1"
}
{ means "$work/full.txt"; means "$work/reduced.txt"; } | awk '
  NR == 1 { n = $1; ff = $2; wf = $3 } NR == 2 { m = $1; fr = $2; wr = $3 }
  END { printf "rolling from 0.02 s to 0.04 s (%d and %d output points): mean contact force reduced %.6g N, full %.6g N (relative %.2g); mean spin reduced %.6g rad/s, full %.6g rad/s (relative %.2g)\n",
               m, n, fr, ff, fr / ff - 1, wr, wf, wr / wf - 1;
        exit (n >= 20 && m == n && ff > 0 && (fr / ff - 1) ^ 2 < 4e-4 && wf > 0 && (wr / wf - 1) ^ 2 < 1e-4) ? 0 : 1 }' ||
  { echo "the reduced wheel does not roll as the full one"; exit 1; }
awk '/final coordinates:/ { a = $NF }
     /reduced tire .*: regions moved/ { for (i = 1; i <= NF; ++i) { if ($i == "moved") mv = $(i + 1); if ($i == "before" && $(i + 1) == "the") { if (++k == 1) { sa = $(i + 2); ra = $(i + 9) + 0 } else { so = $(i + 2); ro = $(i + 4) } } } }
     END { pi = 3.141592653589793; b = 2 * pi / 24; want = int(a / b + 0.5);
           printf "the rim turned %.6g rad, %.4g sections: the regions moved %s times (%d); rejected steps before the %s steps right after a move %s, before the %s others %s\n",
                  a, a / b, mv, want, sa, ra, so, ro;
           exit (want >= 2 && mv == want && (sa == mv || sa == mv - 1) && so > 0 && ra * so <= ro * sa) ? 0 : 1 }' "$work/reduced.txt" ||
  { grep "regions moved" "$work/reduced.txt"; echo "the regions do not move once per section, or the steps after a move are rejected"; exit 1; }
exit 0
