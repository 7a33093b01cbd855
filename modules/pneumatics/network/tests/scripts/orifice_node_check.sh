#!/bin/sh
# Runs the OrificeNodeModel test model through zqrun with --pneumatics=each:
# a rigid chamber at 5 bar gauge empties into one at the atmosphere (both
# isothermal, at 293.15 K) through an orifice of 2 mm into a line node and
# one of 2.5 mm out of it (the rounded nozzle law, Cd 1, b 0.528). At every
# output point, from the start on, the node's pressure pn balances the two
# flows at the chambers' printed pressures p1 and p2 (1e-9 relative):
#   d1^2 p1 phi(pn/p1) = d2^2 pn phi(p2/pn),
#   phi(x) = (2/(k+1))^(1/(k-1)) sqrt(k/(k+1))                for x <= b,
#            sqrt(k/(k-1) (x^(2/k) - x^((k+1)/k)))            for x > b,
# k = 1.4, solved here by bisection. (The node's balance is in kg/s, the
# chambers' gas law in Pa: summed as they are, a balance of 5e-8 kg/s, the
# node 3.6 Pa off, passed for converged at the start.)
# Usage: orifice_node_check.sh ZQRUN MODEL_DIR WORK_DIR
set -e
zqrun=$1
model=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp -r "$model" "$work/"
name=$(basename "$model")
"$zqrun" /b --pneumatics=each "$work/$name" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk '
function abs(x) { return x < 0 ? -x : x }
function phi(x) { return x <= b ? cstar : sqrt(k / (k - 1) * (x ^ (2 / k) - x ^ ((k + 1) / k))) }
function balance(pn) { return d1 * d1 * p1 * phi(pn / p1) - d2 * d2 * pn * phi(p2 / pn) }
function check(   lo, hi, mid, i, d) {
  lo = p2; hi = p1
  for (i = 0; i < 200; i++) { mid = (lo + hi) / 2; if (balance(mid) > 0) lo = mid; else hi = mid }
  d = abs(pn / mid - 1); if (d > worst) worst = d
  if (points == 0) printf "t = %s: node %.6f Pa against the balance %.6f Pa\n", t, pn, mid
  if (d > 1e-9) { print "FAIL: t = " t ": node " pn " Pa against the balance " mid " Pa"; bad = 1 }
  points++
}
BEGIN { k = 1.4; b = 0.528; d1 = 2; d2 = 2.5; cstar = (2 / (k + 1)) ^ (1 / (k - 1)) * sqrt(k / (k + 1)) }
/^  pneumatics at t = / { t = $5; sub(":", "", t); ch = 0; next }
/^  pneumatics at the end:/ { t = ""; next }
/^      chamber / { ch++; match($0, /pressure [^ ]+/); v = substr($0, RSTART + 9, RLENGTH - 9) + 0; if (ch == 1) p1 = v; else p2 = v; next }
/^      node / { if (t == "") next; match($0, /pressure [^ ]+/); pn = substr($0, RSTART + 9, RLENGTH - 9) + 0; check(); next }
END {
  if (points < 10) { print "FAIL: only " points " output points"; bad = 1 }
  printf "%d output points, the node off its balance by %.2e at most\n", points, worst
  exit bad ? 1 : 0
}' "$work/out.txt"
