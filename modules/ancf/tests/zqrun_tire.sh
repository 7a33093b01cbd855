#!/bin/sh
# The sample tire through zqrun, from a copy of its folder: a steel band of
# radius R = 0.3 m, width b = 0.1 m and wall h = 0.004 m (steel, 7850) on a
# rim of 10 kg, inflated to 2 bar, hung from the base by the hub bushing
# (stiffness 1e6 N/m along each axis):
#  - at its static equilibrium the hub carries the weight of shell and rim:
#    the rim hangs (m_shell + m_rim) g / k below its place, m_shell = rho h
#    times the area of the mesh's flat rectangles, b * 2 R sin(pi/NA) per
#    section (NA = 24 sections); the rim neither shifts sideways nor turns;
#  - without the hub the tire falls at g, shell and rim alike: the rim and
#    the centre of the band's free nodes (the rigid coupling holds the bead
#    rings on the rim, the inflation pressure is the tire's own);
#  - free, uninflated and without gravity: its six rigid frequencies (the
#    rim's six coordinates carry the whole tire) lie below 1e-3 of its first
#    elastic one, among as many frequencies as coordinates;
#  - a density given in the configuration text (read after the model) is
#    the one the hanging band weighs with;
#  - released unloaded, the inflated tire settles on its hub, the run
#    counting the gas's energy (the inflation is not named among what
#    brings energy into it);
#  - hanging, its six lowest frequencies are the rigid wheel's on the hub.
# Usage: zqrun_tire.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$samples/AncfFreeTireModel" "$work/" || exit 1
passed=0
# Coordinates: 6 (NA (NS - 1) + 1) with NS = 4 profile segments; the rim's
# six are the last.
n=$((6 * (24 * 3 + 1)))

out=$("$zqrun" --equilibrium "$work/AncfFreeTireModel" 2>&1) || { echo "$out" | cut -c1-300; echo "equilibrium failed"; exit 1; }
echo "$out" | awk -v n="$n" '
  BEGIN { pi = 3.141592653589793; rho = 7850; h = 0.004; b = 0.1; R = 0.3; NA = 24; g = 9.81; k = 1e6; mrim = 10;
          mshell = rho * h * NA * b * 2 * R * sin(pi / NA); sag = (mshell + mrim) * g / k; ok = 0 }
  /coordinates:/ { c = NF - 1; x = $(2 + n - 6); y = $(2 + n - 5); z = $(2 + n - 4); a = $(2 + n - 3); a1 = $(2 + n - 2); a2 = $(2 + n - 1);
                   printf "hanging tire: %d coordinates; the rim sags %.9g m against (m_shell + m_rim) g / k = %.9g m (ratio %.8f); sideways %.2g m, %.2g m, turned %.2g, %.2g, %.2g rad\n",
                          c, -z, sag, -z / sag, x, y, a, a1, a2;
                   ok = c == n && (-z / sag - 1) ^ 2 < 1e-12 && x ^ 2 + y ^ 2 < (1e-6 * sag) ^ 2 && a ^ 2 + a1 ^ 2 + a2 ^ 2 < 1e-16 }
  END { exit ok ? 0 : 1 }' || { echo "the hub does not carry the tire's weight"; exit 1; }
passed=$((passed + 1))

# The density of the configuration reaches the run: a band of 2400 kg/m^3.
mkdir -p "$work/light" && cp -r "$samples/AncfFreeTireModel" "$work/light/" || exit 1
sed -i 's/^with end;/with ancf_isotropic_material;\n  ro=,2400;\nwith end;/' "$work/light/AncfFreeTireModel/AncfFreeTireModel.icf"
out=$("$zqrun" --equilibrium "$work/light/AncfFreeTireModel" 2>&1) || { echo "$out" | cut -c1-300; echo "light equilibrium failed"; exit 1; }
echo "$out" | awk -v n="$n" '
  BEGIN { pi = 3.141592653589793; rho = 2400; h = 0.004; b = 0.1; R = 0.3; NA = 24; g = 9.81; k = 1e6; mrim = 10;
          mshell = rho * h * NA * b * 2 * R * sin(pi / NA); sag = (mshell + mrim) * g / k; ok = 0 }
  /coordinates:/ { z = $(2 + n - 4);
                   printf "hanging tire of 2400 kg/m^3: the rim sags %.9g m against %.9g m (ratio %.8f)\n", -z, sag, -z / sag;
                   ok = (-z / sag - 1) ^ 2 < 1e-12 }
  END { exit ok ? 0 : 1 }' || { echo "the configuration's density does not reach the tire"; exit 1; }
passed=$((passed + 1))

# Released unloaded, the inflated tire swings on its hub (period
# 2 pi sqrt(m/k) = 0.025 s, damping ratio c / (2 sqrt(k m)) = 0.25) and
# has settled to within 10 % of its sag after two periods; the run counts
# the gas's energy (it does not name the inflation as what brings energy)
# and ends as a sound run.
mkdir -p "$work/swing" && cp -r "$samples/AncfFreeTireModel" "$work/swing/" || exit 1
out=$("$zqrun" /b --end=0.05 "$work/swing/AncfFreeTireModel" 2>&1) || { echo "$out" | grep -v "final coordinates" | cut -c1-300; echo "swing failed"; exit 1; }
echo "$out" | awk -v n="$n" '
  BEGIN { pi = 3.141592653589793; rho = 7850; h = 0.004; b = 0.1; R = 0.3; NA = 24; g = 9.81; k = 1e6; mrim = 10;
          mshell = rho * h * NA * b * 2 * R * sin(pi / NA); sag = (mshell + mrim) * g / k }
  /energy exchanged by: .*inflated flexible bod/ { named = 1 }
  /final coordinates:/ { z = $(3 + n - 4) }
  END { printf "swinging tire: the rim at %.6g m after 0.05 s against the sag %.6g m (ratio %.4f)\n", -z, sag, -z / sag;
        exit (!named && -z / sag > 0.9 && -z / sag < 1.1) ? 0 : 1 }' || { echo "$out" | grep -v "final coordinates" | cut -c1-300; echo "the inflated tire does not settle on its hub"; exit 1; }
passed=$((passed + 1))

mkdir -p "$work/fall" && cp -r "$samples/AncfFreeTireModel" "$work/fall/" || exit 1
# The hub removed: everything after its record up to the model's end.
sed -i '/^with sfrc1;/,/^with end;/{/^with end;/!d}' "$work/fall/AncfFreeTireModel/input.dat"
out=$("$zqrun" /b --end=0.1 --step=0.1 "$work/fall/AncfFreeTireModel" 2>&1) || { echo "$out" | cut -c1-300; echo "fall failed"; exit 1; }
echo "$out" | awk -v n="$n" '
  /final time:/ { t = $3 }
  /final coordinates:/ { line = $0 }
  END { m = split(line, f, " ") - 2; fall = -0.5 * 9.81 * t ^ 2; ok = m == n && t > 0;
        # coordinate j (from 0) is f[3 + j]; the rim z is j = n - 4; the free
        # nodes ring the axle evenly, so their mean z is the band'"'"'s centre,
        # which starts 1 m above the road (the nodes'"'"' places are global)
        zr = f[n - 1]; s = 0; c = 0;
        for (k = 0; k < (n - 6) / 6; ++k) { s += f[5 + 6 * k]; ++c }
        zs = s / c - 1;
        printf "falling tire: the rim fell %.9g m, the band'"'"'s centre %.9g m, against g t^2 / 2 = %.9g m in %s s\n", -zr, -zs, -fall, t;
        if ((zr / fall - 1) ^ 2 > 1e-8 || (zs / fall - 1) ^ 2 > 1e-8) ok = 0;
        exit ok ? 0 : 1 }' || { echo "$out" | cut -c1-300; echo "the free tire does not fall at g"; exit 1; }
passed=$((passed + 1))

mkdir -p "$work/free" && cp -r "$samples/AncfFreeTireModel" "$work/free/" || exit 1
sed -i '/^with sfrc1;/,/^with end;/{/^with end;/!d}' "$work/free/AncfFreeTireModel/input.dat"
sed -i 's/gravityz=-1;/gravityz=0;/' "$work/free/AncfFreeTireModel/input.dat"
sed -i 's/pressure=,200000;/pressure=,0;/' "$work/free/AncfFreeTireModel/AncfFreeTireModel.icf"
out=$("$zqrun" --frequencies "$work/free/AncfFreeTireModel" 2>&1) || { echo "$out" | cut -c1-300; echo "free tire failed"; exit 1; }
echo "$out" | awk -v n="$n" '
  /frequency [0-9]+:/ { k = $2 + 0; f[k] = $3 < 0 ? -$3 : $3; count = k }
  END { m = 0; for (k = 1; k <= 6; ++k) if (f[k] > m) m = f[k];
        printf "free tire: %d frequencies, largest rigid %.3g Hz, first elastic %.6g Hz (ratio %.3g)\n", count, m, f[7], m / f[7];
        exit (count == n && f[7] > 0 && m < 1e-3 * f[7]) ? 0 : 1 }' || { echo "the free tire on its rim has no six rigid frequencies"; exit 1; }
passed=$((passed + 1))
# Elastic rim coupling (--tire-elastic): every bead node has coordinates of
# its own, 6 (NA (NS + 1) + 1) in all, and is tied to the rim by springs of
# the locking factors (K = 1e10 N/m). The hub still carries shell and rim,
# so the rim sags (m_shell + m_rim) g / k as with rigid coupling; the ties
# carry the shell's weight, 2 NA of them in parallel, which adds
# m_shell g / (2 NA K), about 1e-10 m, to the band's sag: every free node of
# the rigid run stands where the same node of the elastic run stands, to
# 1e-3 of the rim's sag.
ne=$((6 * (24 * 5 + 1)))
rigid=$("$zqrun" --equilibrium "$work/AncfFreeTireModel" 2>&1) || { echo "rigid equilibrium failed"; exit 1; }
elastic=$("$zqrun" --tire-elastic --equilibrium "$work/AncfFreeTireModel" 2>&1) || { echo "$elastic" | cut -c1-300; echo "elastic equilibrium failed"; exit 1; }
{ echo "$rigid" | grep "coordinates:" | head -1 | sed 's/^/R /'; echo "$elastic" | grep "coordinates:" | head -1 | sed 's/^/E /'; } | awk -v n="$n" -v ne="$ne" '
  BEGIN { pi = 3.141592653589793; rho = 7850; h = 0.004; b = 0.1; R = 0.3; NA = 24; g = 9.81; k = 1e6; mrim = 10;
          mshell = rho * h * NA * b * 2 * R * sin(pi / NA); sag = (mshell + mrim) * g / k }
  $1 == "R" { nr = NF - 2; for (j = 0; j < nr; ++j) r[j] = $(3 + j) }
  $1 == "E" { nel = NF - 2; for (j = 0; j < nel; ++j) e[j] = $(3 + j) }
  END { ok = nr == n && nel == ne; z = e[ne - 4];
        worst = 0;
        for (i = 0; i < NA; ++i) for (kk = 1; kk <= 3; ++kk) for (c = 0; c < 3; ++c) {
          dv = r[6 * (i * 3 + kk - 1) + c] - e[6 * (i * 5 + kk) + c]; if (dv < 0) dv = -dv; if (dv > worst) worst = dv }
        printf "elastic rim coupling: %d coordinates; the rim sags %.9g m against %.9g m (ratio %.8f); free nodes within %.3g m of the rigid run'"'"'s (1e-3 of the sag: %.3g m)\n",
               nel, -z, sag, -z / sag, worst, 1e-3 * sag;
        if ((-z / sag - 1) ^ 2 > 1e-12 || worst > 1e-3 * sag) ok = 0;
        exit ok ? 0 : 1 }' || { echo "the elastically coupled tire does not hang as the rigidly coupled one"; exit 1; }
passed=$((passed + 1))
# The hanging tire's lowest frequencies are those of the whole wheel, rigid,
# on the hub bushing (k = 1e6 N/m along each axis, kr = 1e5 N m/rad about
# each): three translations sqrt(k/m)/2pi with m = m_shell + m_rim, the spin
# sqrt(kr/Iy)/2pi and the two tilts sqrt(kr/Ix)/2pi, the rim's Iy = 0.45 and
# Ix = 0.25 kg m^2 with the band's: NA flat facets of chord c = 2 R sin(pi/NA)
# at d = R cos(pi/NA) from the axis give m_shell (d^2 + c^2/12) about it and
# half that plus m_shell b^2/12 about a diameter. The band's flexibility
# (its first elastic frequency some 2350 Hz) lowers them by about
# (70/2350)^2 < 1e-3, so to 1e-3; with rigid and elastic rim coupling alike
# (the linear analysis's paths through the rim's rows and the ties').
for coupling in rigid elastic; do
  opt=""; [ "$coupling" = elastic ] && opt="--tire-elastic"
  out=$("$zqrun" $opt --frequencies "$work/AncfFreeTireModel" 2>&1) || { echo "$out" | cut -c1-300; echo "$coupling frequencies failed"; exit 1; }
  echo "$out" | awk -v coupling="$coupling" '
    BEGIN { pi = 3.141592653589793; rho = 7850; h = 0.004; b = 0.1; R = 0.3; NA = 24; k = 1e6; kr = 1e5;
            ms = rho * h * NA * b * 2 * R * sin(pi / NA); c = 2 * R * sin(pi / NA); d = R * cos(pi / NA);
            iy = 0.45 + ms * (d * d + c * c / 12); ix = 0.25 + ms * (d * d + c * c / 12) / 2 + ms * b * b / 12;
            w[1] = w[2] = w[3] = sqrt(k / (ms + 10)) / (2 * pi); w[4] = sqrt(kr / iy) / (2 * pi);
            w[5] = w[6] = sqrt(kr / ix) / (2 * pi) }
    /frequency [0-9]+:/ { f[$2 + 0] = $3 }
    END { ok = 1; worst = 0;
          for (i = 1; i <= 6; ++i) { e = f[i] / w[i] - 1; if (e < 0) e = -e; if (e > worst) worst = e; if (e > 1e-3) ok = 0 }
          printf "hanging tire, %s coupling: %.6g %.6g %.6g %.6g %.6g %.6g Hz against the rigid wheel %.6g %.6g %.6g %.6g %.6g %.6g Hz (largest gap %.2g); first elastic %.6g Hz\n",
                 coupling, f[1], f[2], f[3], f[4], f[5], f[6], w[1], w[2], w[3], w[4], w[5], w[6], worst, f[7];
          exit ok && f[7] > 20 * w[6] ? 0 : 1 }' || { echo "the hanging tire does not swing as a rigid wheel on its hub ($coupling coupling)"; exit 1; }
  passed=$((passed + 1))
done
# The linear analysis's columns with the tire linearised node by node (each
# column re-evaluates only the moved node's elements, the others taken from
# the state stored before the columns) give the frequencies of the columns
# that evaluate the whole tire: the two differ only by round-off. A residual
# entry sums some ten terms (the node's four elements, the pressure, the rim
# ties) of the size of the elastic forces K R (R = 0.3 m, the coordinates
# are absolute positions), each rounded to eps of its size, so the two
# stiffness matrices differ by at most c eps R / h of their largest entries
# (h = 1e-8 the coordinate step, c = 30 over both paths and the norm of the
# difference). By Weyl's inequality every eigenvalue lambda = w^2 then moves
# by at most c (eps R / h) lambda_max, lambda_max that of the highest
# frequency; the six rigid wheel modes, which the shell's stiffness reaches
# only through their coupling to it, by at most c (eps R / h) lambda_7, the
# first elastic one. (Seen: up to 6.4 and 0.43 of eps R / h times these, the
# relative gaps up to 1.6e-7 among the elastic modes, 4.5e-7 among the
# rigid.) Both couplings; every frequency is printed to 12 digits.
for coupling in rigid elastic; do
  opt=""; [ "$coupling" = elastic ] && opt="--tire-elastic"
  for path in solver solver-full; do
    "$zqrun" $opt --frequencies=$path "$work/AncfFreeTireModel" >"$work/$path.out" 2>&1 ||
      { cut -c1-300 "$work/$path.out"; echo "$coupling frequencies ($path) failed"; exit 1; }
  done
  awk -v coupling="$coupling" '
    BEGIN { eps = 2.220446049250313e-16; u = 30 * eps * 0.3 / 1e-8 }
    /frequency [0-9]+:/ { if (FILENAME ~ /solver-full/) full[$2 + 0] = $3; else opt[$2 + 0] = $3; n = $2 + 0 > n ? $2 + 0 : n }
    END { ok = n > 7; worst = 0;
          for (i = 1; i <= n; ++i) {
            if (!(i in opt) || !(i in full)) { ok = 0; continue }
            d = opt[i] ^ 2 - full[i] ^ 2; if (d < 0) d = -d;
            bound = u * (i <= 6 ? full[7] ^ 2 : full[n] ^ 2);
            if (d / bound > worst) { worst = d / bound; at = i }
            if (d > bound) ok = 0 }
          printf "hanging tire, %s coupling: %d frequencies node by node against the whole tire, the largest gap %.2g of its bound (frequency %d: %.12g against %.12g Hz)\n",
                 coupling, n, worst, at, opt[at], full[at];
          exit ok ? 0 : 1 }' "$work/solver.out" "$work/solver-full.out" ||
    { echo "the tire linearised node by node does not give the whole tire's frequencies ($coupling coupling)"; exit 1; }
  passed=$((passed + 1))
done
echo "tire: $passed passed, 0 failed"
