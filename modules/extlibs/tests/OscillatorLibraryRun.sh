#!/bin/sh
# A "SIM_" library with two states (s' = v, v' = -w^2 (s + 1), output s + 1
# into the identifier y) in the oscillator sample through zqrun, read from
# the model's last.sim: its states are integrated with the model's first
# subsystem, so its output follows cos(w t). Then the library's file is
# renamed away: the next run reports it (texts 1756 and 906, naming the
# file) and runs on without it, and last.sim keeps its records byte for byte.
# Arguments: zqrun, the sample folder, the library, a work folder.
set -e
zqrun=$1 sample=$2 library=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
cd "$work/OscillatorModel"
cp "$library" osc.so
sed -i 's/^with const;$/with const;\n  cnst=(y# 0);/' input.dat
cat > last.sim <<'SIM'
with main;
with simulink;
  filename=osc.so;
  caption="osc";
  active=true;
  with outputitem;
    index=0;
    active=true;
    parameters="y";
    turnoffvalue=0;
    negative=false;
  with simparam;
    index=0;
    usevalue=true;
    value=3;
with end;
SIM
# The fixture prints t and its states at every evaluation. Runge-Kutta over
# ten periods of w = 3: s + 1 = cos(3 t) at every evaluation.
ZQ_FIXTURE_STATES=1 "$zqrun" /b --method=rk --tol=1e-8 --end=21 . > run1.txt 2>&1 || { cat run1.txt; exit 1; }
sed -n 's/^t=\([^ ]*\) x=\([^ ]*\) .*/\1 \2/p' run1.txt > states.txt
awk '{ d = $2 + 1 - cos(3 * $1); if (d < 0) d = -d; if (d > m) { m = d; at = $1 } n++; last = $1 }
     END { if (n < 1000 || last < 20.99 || m > 1e-5) { print n " evaluations up to " last ", largest error " m " at " at; exit 1 } }' states.txt
grep -q 'osc.so;$' last.sim || { echo "last.sim lost the library"; cat last.sim; exit 1; }
cp last.sim kept.sim
mv osc.so away.so
"$zqrun" /b --end=1 . > run2.txt 2>&1 || true
grep -q 'osc.so does not exist' run2.txt || { echo "the missing library was not reported"; cat run2.txt; exit 1; }
grep -q 'osc.so cannot be loaded' run2.txt || { echo "the missing library was not reported"; cat run2.txt; exit 1; }
cmp last.sim kept.sim || { echo "last.sim changed"; diff last.sim kept.sim; exit 1; }
