#!/bin/sh
# Force elements of a model on flexible bodies' nodes, through zqrun's
# static equilibrium (no gravity), from copies of the folders:
#  - the sample steel strip (1 x 0.1 x 0.01 m, Poisson's ratio 0, clamped
#    along "Edge Y-" at x = -0.5) with an applied force of P/2 on each free
#    corner node: tip deflection P L^3/(3 E I);
#  - the same strip twisted by the forces -F and +F on the two corners
#    (torque T = F b): twist T (L - l tanh(L/l))/(G J), J = b h^3/3. The
#    clamp holds every fibre of the strip level, which stiffens the strip's
#    twist near it over the length l = b/sqrt(24) (the fibres' bending
#    D b^3/12 against G J, D = E h^3/12): the twist is 2 % below T L/(G J);
#  - the strip pulled down at both corners by linear springs from the base:
#    deflection 2 k (l - l0)/(2 k + 3 E I/L^3);
#  - a quarter of a flat ring (mean radius R = 1 m, width b, wall h, b/h =
#    20, Poisson's ratio 0, "Edge Phi-" clamped, 32 x 2 elements) under a
#    force P out of its plane on the free end's middle node: the deflection
#    of the curved cantilever P R^3 (pi/4)/(E I) + P R^3 (3 pi/4 - 2)/(G J),
#    G J = G b h^3/3, within 1 % for b = 0.05 m (AncfQuarterRingTipModel).
#    The same clamp restraint takes P R^2 l/(G J) off it, 1.1 % for
#    b = 0.1 m, 0.5 % for 0.05 m: the wider strip is checked against the
#    curved cantilever with that term, within 0.5 %;
#  - a force whose point on the strip is no node, or a joint on the strip,
#    refuses the run, the equilibrium and the frequencies with one message
#    naming the element (and the point), exit code nonzero.
# Usage: zqrun_forces_on_nodes.sh ZQRUN MODELS SAMPLES WORKDIR
set -u
zqrun=$1
models=$2
samples=$3
work=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
passed=0

# The strip with two applied forces on the free end's corner nodes
# (x = 0.5, y = -0.05 and 0.05): FA and FB along z.
strip() {
  dir="$work/$1/AncfCantileverModel"
  mkdir -p "$work/$1" && cp -r "$samples/AncfCantileverModel" "$work/$1/" || exit 1
  sed -i 's/gravityz=-1;/gravityz=0;/' "$dir/input.dat"
  sed -i '/^with end;/d' "$dir/input.dat"
  cat >> "$dir/input.dat" <<EOF
\$ ---------------- Applied forces
with afrc1; name="TipA"; bd1="Base0"; bd2="Strip.ANCFBody"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=$4; ro2y=0.05; ro2z=0; 
  afrctype=expression;
  fx=; fy=; fz=$2; tx=; ty=; tz=; 
with afrc2; name="TipB"; bd1="Base0"; bd2="Strip.ANCFBody"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=0.5; ro2y=-0.05; ro2z=0; 
  afrctype=expression;
  fx=; fy=; fz=$3; tx=; ty=; tz=; 
with end;
EOF
}

# Node 16 is the corner (0.5, -0.05), node 33 the corner (0.5, 0.05).
strip bend -1 -1 0.5
out=$("$zqrun" --equilibrium "$work/bend/AncfCantileverModel" 2>&1) || { echo "$out" | cut -c1-300; echo "bent strip failed"; exit 1; }
echo "$out" | awk '
  BEGIN { E = 2.1e11; b = 0.1; h = 0.01; L = 1; P = 2; EI = E * b * h ^ 3 / 12; d = P * L ^ 3 / (3 * EI); ok = 0 }
  /coordinates:/ { w = -($(1 + 6 * 16 + 3) + $(1 + 6 * 33 + 3)) / 2;
                   printf "strip under a tip force: deflection %.6g m against P L^3/(3 E I) %.6g m (ratio %.5f)\n", w, d, w / d;
                   ok = w / d > 0.995 && w / d < 1.005 }
  END { exit ok ? 0 : 1 }' || { echo "the tip force does not bend the strip as a beam"; exit 1; }
passed=$((passed + 1))

strip twist -1 1 0.5
out=$("$zqrun" --equilibrium "$work/twist/AncfCantileverModel" 2>&1) || { echo "$out" | cut -c1-300; echo "twisted strip failed"; exit 1; }
echo "$out" | awk '
  BEGIN { E = 2.1e11; b = 0.1; h = 0.01; L = 1; T = 1 * b; GJ = E / 2 * b * h ^ 3 / 3; l = b / sqrt(24);
          th = T * (L - l * (exp(L / l) - exp(-L / l)) / (exp(L / l) + exp(-L / l))) / GJ; ok = 0 }
  /coordinates:/ { t = -($(1 + 6 * 33 + 3) - $(1 + 6 * 16 + 3)) / b;
                   printf "strip under a tip couple: twist %.6g rad against T (L - l tanh(L/l))/(G J) %.6g rad (ratio %.5f; T L/(G J) %.6g)\n", t, th, t / th, T * L / GJ;
                   ok = t / th > 0.995 && t / th < 1.005 }
  END { exit ok ? 0 : 1 }' || { echo "the tip couple does not twist the strip as a plate strip"; exit 1; }
passed=$((passed + 1))

# Two linear springs (k = 10 N/m, l0 = 0.999 m) from the base 1 m below the
# corners: 2 k (0.001 - w) = (3 E I/L^3) w.
mkdir -p "$work/springs" && cp -r "$samples/AncfCantileverModel" "$work/springs/" || exit 1
dir="$work/springs/AncfCantileverModel"
sed -i 's/gravityz=-1;/gravityz=0;/; /^with end;/d' "$dir/input.dat"
for side in A:0.05 B:-0.05; do
  cat >> "$dir/input.dat" <<EOF
with bfrc; name="Spring${side%%:*}"; bd1="Base0"; bd2="Strip.ANCFBody"; 
    ro1x=0.5; ro1y=${side#*:}; ro1z=-1; ro2x=0.5; ro2y=${side#*:}; ro2z=0; 
with scalarforce; name="Spring${side%%:*}"; type=linear;
  f0=0; k=10; l0=0.999; d=0; q=0; w=0; a=0; 
EOF
done
echo "with end;" >> "$dir/input.dat"
out=$("$zqrun" --equilibrium "$dir" 2>&1) || { echo "$out" | cut -c1-300; echo "strip on springs failed"; exit 1; }
echo "$out" | awk '
  BEGIN { E = 2.1e11; b = 0.1; h = 0.01; L = 1; k = 10; EI = E * b * h ^ 3 / 12; d = 2 * k * 0.001 / (2 * k + 3 * EI / L ^ 3); ok = 0 }
  /coordinates:/ { w = -($(1 + 6 * 16 + 3) + $(1 + 6 * 33 + 3)) / 2;
                   printf "strip pulled by two springs: deflection %.6g m against %.6g m (ratio %.5f)\n", w, d, w / d;
                   ok = w / d > 0.995 && w / d < 1.005 }
  END { exit ok ? 0 : 1 }' || { echo "the springs do not pull the strip's nodes"; exit 1; }
passed=$((passed + 1))

# The quarter ring; Wide: the ring 0.1 m wide and 0.005 m thick.
ring() {
  echo "$1" | awk -v b="$2" -v h="$3" -v P="$4" -v restraint="$5" -v bound="$6" '
    BEGIN { E = 2.1e11; R = 1; pi = 3.141592653589793; EI = E * b * h ^ 3 / 12; GJ = E / 2 * b * h ^ 3 / 3;
            d = P * R ^ 3 * (pi / 4 / EI + (3 * pi / 4 - 2) / GJ); l = b / sqrt(24); if (restraint) d -= P * R * R * l / GJ; ok = 0 }
    /coordinates:/ { n = (NF - 1) / 6; w = -$(1 + 6 * (n - 2) + 3);
                     printf "quarter ring %s m wide, %s m thick: free end deflection %.6g m against %.6g m%s (ratio %.5f)\n",
                            b, h, w, d, restraint ? " (with the clamp restraint)" : "", w / d;
                     ok = w / d > 1 - bound && w / d < 1 + bound }
    END { exit ok ? 0 : 1 }'
}
cp -r "$models/AncfQuarterRingTipModel" "$work/" || exit 1
out=$("$zqrun" --equilibrium "$work/AncfQuarterRingTipModel" 2>&1) || { echo "$out" | cut -c1-300; echo "quarter ring failed"; exit 1; }
ring "$out" 0.05 0.0025 0.00625 0 0.01 || { echo "quarter ring outside the curved cantilever"; exit 1; }
passed=$((passed + 1))
mkdir -p "$work/wide" && cp -r "$models/AncfQuarterRingTipModel" "$work/wide/" || exit 1
sed -i 's/aapri=0.975;/aapri=0.95;/; s/aapro=1.025;/aapro=1.05;/; s/aaph=0.0025;/aaph=0.005;/; s/cnst=(p# 0.00625#/cnst=(p# 0.1#/' \
  "$work/wide/AncfQuarterRingTipModel/input.dat"
out=$("$zqrun" --equilibrium "$work/wide/AncfQuarterRingTipModel" 2>&1) || { echo "$out" | cut -c1-300; echo "wide quarter ring failed"; exit 1; }
ring "$out" 0.1 0.005 0.1 1 0.005 || { echo "wide quarter ring outside the curved cantilever with the clamp restraint"; exit 1; }
passed=$((passed + 1))

# A point 3 cm off the corner node: every road that starts the model tells
# the reason once, with nothing else in place of it (no run error's text
# with an unfilled placeholder), and ends nonzero.
strip off -1 -1 0.47
refused() {
  # refused DIR REASON WHAT
  for run in "--equilibrium" "--frequencies" "/b --noxva --end=0.01"; do
    # shellcheck disable=SC2086
    out=$("$zqrun" $run "$1" 2>&1) && { echo "$out" | cut -c1-300; echo "zqrun $run accepted $3"; exit 1; }
    [ "$(echo "$out" | grep -c "$2")" = 1 ] ||
      { echo "$out" | cut -c1-300; echo "zqrun $run did not tell once that $3 is refused"; exit 1; }
    echo "$out" | grep -q "Simulation error\|%s" && { echo "$out" | cut -c1-300; echo "zqrun $run told more than the reason"; exit 1; }
    echo "$out" | grep -q "accepted steps: [1-9]\|equilibrium: found\|frequency 1" &&
      { echo "$out" | cut -c1-300; echo "zqrun $run ran on"; exit 1; }
    passed=$((passed + 1))
  done
}
refused "$work/off/AncfCantileverModel" \
  "The force element TipA acts on the flexible body Strip at the point (0.47, 0.05, 0), which is no node" \
  "a force point that is no node"

# A joint on the strip (its input body "Strip.ANCFBody"): the strip takes
# loads on its nodes only, so the joint would hold nothing.
mkdir -p "$work/joint" && cp -r "$samples/AncfCantileverModel" "$work/joint/" || exit 1
sed -i '/^with end;/d' "$work/joint/AncfCantileverModel/input.dat"
cat >> "$work/joint/AncfCantileverModel/input.dat" <<EOF
with joint1; name="Pin"; type=rotat; bd1="Base0"; bd2="Strip.ANCFBody"; 
  with jnt1dof; 
  e1y=1; e2x=1; 
with end;
EOF
refused "$work/joint/AncfCantileverModel" "The joint Pin joins the flexible body Strip, which takes no joints" \
  "a joint on a flexible body"
echo "forces on nodes: $passed passed, 0 failed"
