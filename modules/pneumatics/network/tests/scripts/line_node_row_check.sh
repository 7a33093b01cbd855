#!/bin/sh
# A row of N line nodes (300 unless given) between the two chambers of the
# TwoChamberModel sample's isothermal system, joined by N + 1 orifices of
# 20 mm, runs a second of model time through zqrun: the run reaches 1 s,
# every system keeps the air of its first step end (1e-12 relative), and
# the charge has passed down the row (the full chamber's pressure fell, the
# empty one's rose). Such a network is solved in profile form; solved
# dense at every evaluation, a row of 1000 took 38 s for 0.02 s.
# Usage: line_node_row_check.sh ZQRUN SAMPLE_DIR WORK_DIR [N]
set -u
zqrun=$1
sample=$2
work=$3
n=${4:-300}
rm -rf "$work" && mkdir -p "$work" && cp -r "$sample" "$work/TwoChamberModel" || exit 1
icf="$work/TwoChamberModel/TwoChamberModel.icf"
awk -v n="$n" '
/name="Isothermal"/ { iso = 1 }
iso && /nnodes=0;/ { printf "  nnodes=%d;\r\n", n; next }
iso && /orifice_data=/ {
  prev = "Rigid chamber1"
  for (k = 1; k <= n; k++) {
    printf "  orifice_data=20,1,0.528;\r\n  node1=\"%s\";\r\n  node2=\"Node %d\";\r\n", prev, k
    prev = "Node " k
  }
  printf "  orifice_data=20,1,0.528;\r\n  node1=\"%s\";\r\n  node2=\"Rigid chamber2\";\r\n", prev
  skip = 2; next
}
skip > 0 && /node[12]=/ { skip--; next }
/with localend;/ { iso = 0 }
{ print }' "$icf" > "$icf.row" && mv "$icf.row" "$icf" || exit 1
test "$(grep -c 'orifice_data=20' "$icf")" -eq $((n + 1)) || { echo "FAIL: the row of $n nodes was not written"; exit 1; }
out=$("$zqrun" /b --noxva --end=1 --pneumatics "$work/TwoChamberModel" 2>&1)
code=$?
if [ $code -ne 0 ]; then echo "$out"; echo "FAIL: exit $code"; exit 1; fi
echo "$out" | awk -v n="$n" '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { print "FAIL: " msg; bad = 1 }
/^  final time: / { final = $3 }
/^  pneumatics at the end:/ { atEnd = 1 }
atEnd && /^    system / { sys = $2; ch = 0 }
atEnd && /^      chamber / {
  ch++; match($0, /pressure [^ ]+/); p[sys, ch] = substr($0, RSTART + 9, RLENGTH - 9) + 0
}
atEnd && /^      air / {
  m = $2 + 0; d = $0; sub(/.*first step end /, "", d); d = d + 0; systems++
  if (!(m > 0) || abs(d) > 1e-12 * m) fail("system " sys " changed its air by " d " of " m " kg")
}
END {
  if (final + 0 != 1) fail("the run ended at " final ", not at 1 s")
  if (systems != 2) fail(systems " systems reported at the end, not 2")
  if (!(p["\"Isothermal\"", 1] < 601325 - 1000)) fail("the full chamber kept its pressure: " p["\"Isothermal\"", 1])
  if (!(p["\"Isothermal\"", 2] > 101325 + 1000)) fail("the charge did not reach the empty chamber: " p["\"Isothermal\"", 2])
  if (!bad) print "ok: a row of " n " line nodes ran to 1 s; chambers at " p["\"Isothermal\"", 1] " and " p["\"Isothermal\"", 2] " Pa"
  exit bad
}' || { echo "$out" | grep -v '^      node'; exit 1; }
