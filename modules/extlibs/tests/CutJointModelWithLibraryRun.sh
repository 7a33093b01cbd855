#!/bin/sh
# The crank-slider sample, whose loop is closed by a cut joint, given a
# differential variable q' = 1 and a "SIM_" library with two states
# (s' = v, v' = -3^2 (s + 1)) named in the model's last.sim. Auxiliary
# variables come before the cut joint's coordinate, which moves behind
# them: the mechanism runs as without them (the same coordinates, the cut
# joint's last), q's velocity entry holds its value t (its coordinate entry
# the integral of that, t^2 / 2), and the library's s + 1 (at the velocity
# level too) is cos(3 t).
# Arguments: zqrun, the sample folder, the library, a work folder.
set -e
zqrun=$1 sample=$2 library=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
cd "$work/CrankSliderModel"
cp "$library" osc.so
end=0.3
"$zqrun" /b --method=rk --end=$end . > plain.txt 2>&1 || { cat plain.txt; exit 1; }
plain=$(sed -n 's/^  final coordinates: //p' plain.txt)
[ $(echo "$plain" | wc -w) -eq 4 ] || { echo "the sample has changed: $plain"; exit 1; }
# The variable q and the identifier y, before the model's last line.
sed -i -e 's/^with end;\r\?$/with const;\r\n  cnst=(y# 0);\r\nwith var; name="q"; expression=integral(1);\r\nwith end;\r/' input.dat
grep -qF 'integral(1)' input.dat || { echo "the sample has changed: q not added"; exit 1; }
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
"$zqrun" /b --method=rk --end=$end . > both.txt 2>&1 || { grep -v '^t=' both.txt; exit 1; }
x=$(sed -n 's/^  final coordinates: //p' both.txt)
v=$(sed -n 's/^  final velocities: //p' both.txt)
t=$(sed -n 's/^  final time: //p' both.txt)
echo "$plain | $x | $v | $t" | awk -F'|' -v end=$end '{
  n = split($1, p, " "); m = split($2, x, " "); k = split($3, v, " "); t = $4 + 0;
  bad = "";
  if (m != 7 || k != 7) bad = bad " " m " coordinates and " k " velocities, 7 expected;";
  for (i = 1; i <= 3; ++i) { d = x[i] - p[i]; if (d < 0) d = -d; if (d > 1e-9) bad = bad " coordinate " i " is " x[i] ", without them " p[i] ";" }
  d = x[7] - p[4]; if (d < 0) d = -d; if (d > 1e-9) bad = bad " the cut joint is at " x[7] ", without them " p[4] ";";
  d = v[4] - t; if (d < 0) d = -d; if (d > 1e-9) bad = bad " q is " v[4] " at t = " t ";";
  d = x[4] - t * t / 2; if (d < 0) d = -d; if (d > 1e-9) bad = bad " q'"'"'s coordinate entry is " x[4] " at t = " t ";";
  d = v[5] + 1 - cos(3 * t); if (d < 0) d = -d; if (d > 1e-6) bad = bad " the library'"'"'s s + 1 is " v[5] + 1 " at t = " t ";";
  if (t < end - 1e-9) bad = bad " the run ended at " t ";";
  if (bad != "") { print "with q and the library:" bad; exit 1 }
}' || { grep -v '^t=' both.txt; exit 1; }
