#!/bin/sh
# The oscillator sample made undamped and weightless, its spring hung from
# z = 2 with rest length 2: the block, started at rest at z = -1.2, moves as
# z(t) = -1.2 cos(w t) with w = sqrt(k/m) = 10. A "SIM_" library with two
# states (s' = v, v' = -3^2 (s + 1)) named in the model's last.sim adds its
# states to the first subsystem when the set is read, after the model has
# its initial state: the block still starts at -1.2 and follows the closed
# form, and the library's output s + 1 follows cos(3 t) beside it.
# Arguments: zqrun, the sample folder, the library, a work folder.
set -e
zqrun=$1 sample=$2 library=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
cd "$work/OscillatorModel"
cp "$library" osc.so
sed -i -e 's/autogravity=true;/autogravity=false;/' -e 's/cnst=(c# 2#/cnst=(c# 0#/' \
  -e 's/ro1z=;/ro1z=2;/' -e 's/ l0=1;/ l0=2;/' -e 's/^with const;$/with const;\n  cnst=(y# 0);/' input.dat
for edit in 'autogravity=false;' 'cnst=(c# 0#' 'ro1z=2;' ' l0=2;' 'cnst=(y# 0);'; do
  grep -qF "$edit" input.dat || { echo "the sample has changed: $edit not made"; exit 1; }
done

# The block's coordinate is the first of the final coordinates.
check() {
  label=$1 end=$2 out=$3
  x=$(sed -n 's/^  final coordinates: \([^ ]*\).*/\1/p' "$out")
  t=$(sed -n 's/^  final time: //p' "$out")
  [ -n "$x" ] && [ -n "$t" ] || { echo "$label: no final coordinates"; grep -v '^t=' "$out"; exit 1; }
  awk -v x="$x" -v t="$t" -v end="$end" -v label="$label" 'BEGIN {
    e = x + 1.2 * cos(10 * t); if (e < 0) e = -e;
    if (t < end - 1e-9 || e > 1e-6) { printf "%s: z(%s) = %s, closed form %.10g\n", label, t, x, -1.2 * cos(10 * t); exit 1 }
  }' || { grep -v '^t=' "$out"; exit 1; }
}

# Without the library, then with it: the same motion from the same start.
for end in 0.02 0.25 1.3; do
  "$zqrun" /b --method=rk --end=$end . > plain-$end.txt 2>&1 || { cat plain-$end.txt; exit 1; }
  check "without the library" $end plain-$end.txt
done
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
for end in 0.02 0.25 1.3; do
  ZQ_FIXTURE_STATES=1 "$zqrun" /b --method=rk --end=$end . > lib-$end.txt 2>&1 || { grep -v '^t=' lib-$end.txt; exit 1; }
  check "with the library" $end lib-$end.txt
done
# The library's states ran with the block's: s + 1 = cos(3 t) at every evaluation.
sed -n 's/^t=\([^ ]*\) x=\([^ ]*\) .*/\1 \2/p' lib-1.3.txt > states.txt
awk '{ d = $2 + 1 - cos(3 * $1); if (d < 0) d = -d; if (d > m) { m = d; at = $1 } n++; last = $1 }
     END { if (n < 100 || last < 1.29 || m > 1e-5) { print n " evaluations up to " last ", largest error " m " at " at; exit 1 } }' states.txt
