#!/bin/sh
# A free flexible plate spun three whole turns about each of its axes, through
# zqrun from a copy of the sample strip's folder made a free plate without
# gravity (0.6 x 0.3 x 0.01 m, 2 x 2 elements, E 2e8 Pa, rho 1000 kg/m3,
# Poisson's ratio 0, no damping). Its initial state (last.xv, written here)
# moves each node at w x r and turns it at w through its angle rates (the
# sequence 3-1-2 at zero angles: the rates of the angles about z, x and y
# are w's z, x and y components). A turn about x carries each node's angle
# about x, the middle one of its sequence, through its right angle; the
# node's angles go over into another sequence there.
#  - the start's energy is (1/2) I w^2 with I the plate's moment of inertia
#    about the axis, m (b^2 / 12, a^2 / 12, (a^2 + b^2) / 12) about x, y and
#    z (m = rho h a b), and about z the elements' drilling inertia, 1 % of
#    each element's polar moment about its centre (0.25 % of the whole);
#  - the run reaches its end time 6 pi / w;
#  - its energy and its angular momentum about the origin keep to the order
#    of the tolerance: their changes relative to themselves below 1e-4 at
#    1e-6 (2e-6 to 6e-5), and about x, where the angles go over, smaller
#    at 1e-7.
# Usage: zqrun_flexible_spin.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
passed=0
w=10
tend=$(awk -v w="$w" 'BEGIN { printf "%.6f", 6 * 3.141592653589793 / w }')

# The plate of nx x ny elements with its initial state spinning about axis
# (x, y or z).
make_plate() {
  dir="$work/$1/AncfCantileverModel"
  mkdir -p "$work/$1" && cp -r "$samples/AncfCantileverModel" "$work/$1/" || return 1
  sed -i 's/appa=1;/appa=0.6;/; s/appb=0.1;/appb=0.3;/; s/appnx=16;/appnx=2;/; s/appny=1;/appny=2;/; s/gravityz=-1;/gravityz=0;/' \
    "$dir/input.dat"
  sed -i '/edge_conditions=/d; s/ro=,7850;/ro=,1000;/; s/em=,2.1E11;/em=,2E8;/' "$dir/AncfCantileverModel.icf"
  grep -q "appny=2;" "$dir/input.dat" && grep -q "gravityz=0;" "$dir/input.dat" &&
    grep -q "em=,2E8;" "$dir/AncfCantileverModel.icf" || { echo "plate $1 not made"; return 1; }
  perl -e '
    my ($axis, $w) = @ARGV;
    my ($a, $b, $nx, $ny) = (0.6, 0.3, 2, 2);
    my @om = (0, 0, 0);
    $om[{x => 0, y => 1, z => 2}->{$axis}] = $w;
    my (@x, @v);
    for my $j (0 .. $ny) {
      for my $i (0 .. $nx) {
        my @r = (-$a / 2 + $a * $i / $nx, -$b / 2 + $b * $j / $ny, 0);
        push @x, @r, 0, 0, 0;
        # w x r, then the rates of the angles about z, x and y.
        push @v, $om[1] * $r[2] - $om[2] * $r[1], $om[2] * $r[0] - $om[0] * $r[2], $om[0] * $r[1] - $om[1] * $r[0],
          $om[2], $om[0], $om[1];
      }
    }
    binmode STDOUT;
    print "xv" . scalar(@x);
    print pack("d<*", @x, @v);' "$1" "$w" > "$dir/last.xv"
}

for axis in x y z; do
  make_plate "$axis" || exit 1
  tols="1e-6"
  [ "$axis" = x ] && tols="1e-6 1e-7"
  for tol in $tols; do
    out=$("$zqrun" /b --noxva --end="$tend" --step="$tend" --tol=$tol "$work/$axis/AncfCantileverModel" 2>&1) ||
      { echo "$out" | grep -v "final coordinates" | cut -c1-300; echo "spin about $axis at $tol stopped"; exit 1; }
    echo "$out" | awk -v axis="$axis" -v tol="$tol" -v tend="$tend" -v w="$w" '
      BEGIN { rho = 1000; h = 0.01; a = 0.6; b = 0.3; nx = 2; ny = 2; m = rho * h * a * b;
              # about z with the drilling inertia
              Iz = m * (a * a + b * b) / 12 + 0.01 * m * ((a / nx) ^ 2 + (b / ny) ^ 2) / 12;
              I = axis == "x" ? m * b * b / 12 : axis == "y" ? m * a * a / 12 : Iz }
      /initial state:/ { e0 = $NF }
      /final time:/ { t = $3 }
      /accepted steps:/ { n = $3 }
      /energy drift:/ { gsub(/[()]/, ""); de = $5 < 0 ? -$5 : $5 }
      /angular momentum about the origin:/ { gsub(/[()]/, ""); for (i = 1; i <= NF; ++i) if ($i == "relative") dh = $(i + 1); dh = dh < 0 ? -dh : dh; seen = 1 }
      END { e = 0.5 * I * w * w;
            printf "spin about %s at %s: %d steps to %s s; energy at the start %s J against (1/2) I w^2 = %.10g J; relative changes: energy %.3g, angular momentum %.3g\n",
                   axis, tol, n, t, e0, e, de, dh;
            ok = t >= tend - 1e-9 && seen && de < 1e-4 && dh < 1e-4 && (e0 / e - 1) ^ 2 < 1e-18;
            print de, dh > "/dev/stderr";
            exit ok ? 0 : 1 }' 2>> "$work/changes-$axis.txt" ||
      { echo "the plate spinning about $axis does not keep its energy and angular momentum"; exit 1; }
    passed=$((passed + 1))
  done
done
# About x the changes shrink with the tolerance.
awk 'NR == 1 { e = $1; h = $2 } NR == 2 { ok = $1 < e && $2 < h } END { exit ok ? 0 : 1 }' "$work/changes-x.txt" ||
  { cat "$work/changes-x.txt"; echo "the spin's changes do not shrink with the tolerance"; exit 1; }
passed=$((passed + 1))
echo "flexible spin: $passed passed, 0 failed"
