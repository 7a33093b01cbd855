#!/bin/sh
# The summary's angular momentum of a rigid body: the sample pendulum
# without gravity (0.2 kg m^2 about its centre of mass, 2 kg at 0.5 m from
# the pivot at the origin, turning about y), started horizontal at 6 rad/s
# from an initial state, turns uniformly: its angular momentum about the
# origin is (0.2 + 2 * 0.5^2) * 6 = 4.2 along y (the centre's m r x v is
# 3 of it), at the start and at the end of a 1 s run, to 1e-9.
# Usage: angular_momentum.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$samples/PendulumModel" "$work/" || exit 1
m="$work/PendulumModel"
sed -i 's/autogravity=true/autogravity=false/' "$m/input.dat"
grep -q "autogravity=false" "$m/input.dat" || { echo "the model cannot be edited"; exit 1; }
# pi/2 and 6 as little-endian doubles.
printf 'xv1\030\055\104\124\373\041\371\077\000\000\000\000\000\000\030\100' > "$m/last.xv"
out=$("$zqrun" /b --end=1 "$m" 2>&1) || { echo "$out" | cut -c1-300; echo "pendulum run failed"; exit 1; }
echo "$out" | grep "angular momentum"
echo "$out" | awk '
  /angular momentum about the origin:/ {
    for (i = 1; i <= NF; ++i) { if ($i == "start") s = i; if ($i == "end") e = i }
    for (k = 1; k <= 3; ++k) { h0[k] = $(s + k); h1[k] = $(e + k); sub(/,/, "", h0[k]); sub(/,/, "", h1[k]) }
    seen = 1 }
  END {
    if (!seen) { print "no angular momentum line"; exit 1 }
    d0 = sqrt(h0[1] ^ 2 + (h0[2] - 4.2) ^ 2 + h0[3] ^ 2); d1 = sqrt(h1[1] ^ 2 + (h1[2] - 4.2) ^ 2 + h1[3] ^ 2);
    printf "pendulum: angular momentum %.12g at the start, %.12g at the end, against 4.2 along y\n", h0[2], h1[2];
    exit (d0 < 4.2e-9 && d1 < 4.2e-9) ? 0 : 1 }' || { echo "the pendulum's angular momentum is not 4.2 along y"; exit 1; }
exit 0
