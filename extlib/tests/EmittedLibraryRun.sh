#!/bin/sh
# The oscillator written through the C emitter (the golden source that the
# emitter tests compare byte for byte) compiled into a "SIM_" library and
# run by zqrun beside the oscillator sample it describes: the library's two
# states integrate the block's motion as its displacement from where it is
# released (a run starts a library's states from 0), so at every end time
# its first state plus the release height -1.2 is the block's coordinate
# that the interpreted model reaches, to the tolerance.
# Arguments: zqrun, the sample folder, the emitted source, a work folder.
set -e
zqrun=$1 sample=$2 source=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
cd "$work/OscillatorModel"
g++ -shared -fPIC -DEXTERN_C='extern "C"' -Dcdecl= -Dstdcall= -Dpascal= -o osc.so "$source"
sed -i 's/^with const;$/with const;\n  cnst=(y# 0);/' input.dat
grep -qF 'cnst=(y# 0);' input.dat || { echo "the sample has changed: the identifier y not added"; exit 1; }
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
with end;
SIM
for method in rk bdf; do
  for end in 0.05 0.4 1.3; do
    out=$method-$end.txt
    "$zqrun" /b --method=$method --tol=1e-8 --end=$end . > "$out" 2>&1 || { cat "$out"; exit 1; }
    grep -q 'osc.so' "$out" && { echo "the library was refused"; cat "$out"; exit 1; }
    z=$(sed -n 's/^  final coordinates: \([^ ]*\).*/\1/p' "$out")
    states=$(sed -n 's/^  final velocities: //p' "$out")
    t=$(sed -n 's/^  final time: //p' "$out")
    [ -n "$z" ] && [ -n "$states" ] && [ -n "$t" ] || { echo "$method $end: no final state"; cat "$out"; exit 1; }
    # The library's states are first-order: their values are at the
    # velocity level, after the block's velocity.
    echo "$states" | awk -v z="$z" -v t="$t" -v end="$end" -v m="$method" '{
      if (NF != 3) { printf "%s %s: %d velocities (%s), the block and two states expected\n", m, end, NF, $0; exit 1 }
      d = $2 - 1.2 - z; if (d < 0) d = -d;
      moved = z + 1.2; if (moved < 0) moved = -moved;
      if (t < end - 1e-9 || d > 1e-7 || moved < 1e-3) {
        printf "%s: at t = %s the block is at %s, the library says %.10g\n", m, t, z, $2 - 1.2; exit 1 }
    }' || exit 1
  done
done
echo "the emitted library follows the block under rk and bdf"
