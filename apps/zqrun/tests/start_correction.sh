#!/bin/sh
# The start correction of a run through zqrun /b: the sample crank-slider
# (crank r = 0.1 turning about y from the x axis towards -z, rod l = 0.3,
# slider on the x axis, the loop closed by the cut joint at the wrist pin)
# without gravity, so that a mechanism at rest stays where the correction
# put it and the final coordinates are the corrected start.
#  - The crank's joint declared fixed at 40 degrees (the rod and slider
#    written for 30): the crank stays at 40; the crank pin turns to
#    -(40 + phi) and the slider moves to r cos 40 + sqrt(l^2 - r^2 sin^2 40),
#    phi = asin(r sin 40 / l) the rod's inclination, which the wrist pin
#    takes.
#  - The slider's joint declared fixed as well, at its place for 30 degrees:
#    no position closes the loop, and the run says so (text 373) and fails.
#  - A wheel on an axle about y at x = -0.3, geared to the crank at the
#    ratio 0.5 (pitch radii 0.1 and 0.2), started at 0 with the crank at 40
#    degrees and no joint fixed: the loop is closed and the wheel turned
#    back by half the crank's turn, as the gear pair wants.
#  - A pinion turning at 2 rad/s and a wheel at rest (last.xv), geared at
#    0.5 and free of any load: the correction gives the wheel the geared
#    speed, -1 rad/s, and after 0.5 s the pinion is at 1 rad and the wheel
#    at -0.5 rad.
# Usage: start_correction.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0

# crank_slider NAME: a copy of the sample without gravity in $work/NAME.
crank_slider() {
  d="$work/$1/CrankSliderModel"
  mkdir -p "$work/$1" && cp -r "$samples/CrankSliderModel" "$d" || exit 1
  sed -i 's/autogravity=true;/autogravity=false;/' "$d/input.dat"
}
# check NAME OUTPUT AWK-PROGRAM: the program reads the summary and exits 0
# when the case holds.
check() {
  if printf '%s\n' "$2" | awk "$3"; then
    echo "case $1: ok"
  else
    echo "case $1: FAILED"
    printf '%s\n' "$2" | sed 's/^/    /'
    failed=1
  fi
}
closed_form='function asin(x) { return atan2(x, sqrt(1 - x * x)) }
  BEGIN { pi = 3.141592653589793; r = 0.1; l = 0.3; ok = 0 }
  function loop(c) { phi = asin(r * sin(c) / l); pin = -(c + phi); slider = r * cos(c) + sqrt(l * l - (r * sin(c)) ^ 2) }'

crank_slider fixed
sed -i '/name="Crankshaft"/,/x0=30;/ s/x0=30;/x0=40; fixation=true;/' "$d/input.dat"
out=$("$zqrun" /b --end=0.01 --step=0.01 "$d" 2>&1)
check "a fixed crank at 40 degrees" "$out" "$closed_form"'
  /final coordinates:/ { c = 40 * pi / 180; loop(c);
    printf "crank %.10f (40 degrees: %.10f), crank pin %.10f (%.10f), slider %.10f (%.10f), wrist pin %.10f (%.10f)\n", $3, c, $4, pin, $5, slider, $6, phi;
    ok = NF == 6 && ($3 - c) ^ 2 < 1e-18 && ($4 - pin) ^ 2 < 1e-16 && ($5 - slider) ^ 2 < 1e-16 && ($6 - phi) ^ 2 < 1e-16 }
  /run error/ { ok = 0 }
  END { exit ok ? 0 : 1 }'

crank_slider contradiction
sed -i -e '/name="Crankshaft"/,/x0=30;/ s/x0=30;/x0=40; fixation=true;/' \
  -e '/name="Guide"/,/x0=/ s/x0=\(.*\);/x0=\1; fixation=true;/' "$d/input.dat"
out=$("$zqrun" /b --end=0.01 --step=0.01 "$d" 2>&1)
rc=$?
check "a fixed crank and a fixed slider that do not fit" "$out
exit=$rc" '/The initial constraints are not satisfied\./ { said = 1 } /run error: 55/ { code = 1 }
  /^exit=1$/ { failed = 1 } END { exit said && code && failed ? 0 : 1 }'

crank_slider geared
sed -i 's/x0=30;/x0=40;/' "$d/input.dat"
sed -i '/^\$ ---------------- Joints/i\
with body4; name="Wheel"; ppjoint=0; \
  m=1; ixx=0.01; ixy=; ixz=; iyy=0.02; iyz=; izz=0.01; rcx=; rcy=; rcz=; ' "$d/input.dat"
sed -i '/^with end;/i\
with joint5; name="Axle"; type=rotat; bd1="Base0"; bd2="Wheel"; \
  with jnt1dof; \
    ro1x=-0.3; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \
  e1y=1; e2y=1; \
  x0=0; \
with sfrc1; name="Pair"; type=gear; bd1="Crank"; bd2="Wheel"; \
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \
    e1x=0; e1y= 1.; e1z=0; e2x=0; e2y= 1.; e2z=0; \
    gearratio=0.5; clearance=0; cstiff=1.0e6; cdiss=1.0e3; gearangle=20; frictionangle=3; ' "$d/input.dat"
out=$("$zqrun" /b --end=0.01 --step=0.01 "$d" 2>&1)
check "a wheel geared to an inconsistent crank" "$out" "$closed_form"'
  /final coordinates:/ { c = $3; loop(c); turn = c - 40 * pi / 180; wheel = $6;
    printf "crank %.10f (turned %.10f), crank pin %.10f (%.10f), slider %.10f (%.10f), wheel %.10f (-0.5 x the turn: %.10f)\n", c, turn, $4, pin, $5, slider, wheel, -0.5 * turn;
    ok = NF == 7 && turn ^ 2 > 1e-6 && ($4 - pin) ^ 2 < 1e-16 && ($5 - slider) ^ 2 < 1e-16 && (wheel + 0.5 * turn) ^ 2 < 1e-16 }
  /run error/ { ok = 0 }
  END { exit ok ? 0 : 1 }'

d="$work/speed/Gears"
mkdir -p "$d" || exit 1
cat > "$d/input.dat" <<'EOF'
with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Pinion"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.02; rcx=; rcy=; rcz=; 
with body2; name="Wheel"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="J1"; type=rotat; bd1="Base0"; bd2="Pinion"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=0; 
with joint2; name="J2"; type=rotat; bd1="Base0"; bd2="Wheel"; 
  with jnt1dof; 
    ro1x=0.3; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  e1z=1; e2z=1; 
  x0=0; 
with sfrc1; name="Pair"; type=gear; bd1="Pinion"; bd2="Wheel"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    e1x=0; e1y=0; e1z= 1.; e2x=0; e2y=0; e2z= 1.; 
    gearratio=0.5; clearance=0; cstiff=1.0e6; cdiss=1.0e3; gearangle=20; frictionangle=3; 
with end;
EOF
# The initial state ("xv" and the count of values, 2): both angles 0, the pinion's speed 2 (the double
# 0x4000000000000000), the wheel's 0.
printf 'xv2\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\100\000\000\000\000\000\000\000\000' > "$d/last.xv"
out=$("$zqrun" /b --end=0.5 --step=0.01 "$d" 2>&1)
check "a wheel at rest beside a turning pinion" "$out" '
  /final coordinates:/ { printf "pinion %.10f (1), wheel %.10f (-0.5)\n", $3, $4; ok = NF == 4 && ($3 - 1) ^ 2 < 1e-10 && ($4 + 0.5) ^ 2 < 1e-10 }
  /run error/ { ok = 0 }
  END { exit ok ? 0 : 1 }'

exit $failed
