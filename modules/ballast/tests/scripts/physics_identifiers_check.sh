#!/bin/sh
# The layer's identifiers of the page "Phisics" act in a run through zqrun:
# two circles of radius 0.05 m stacked in a box 0.15 m wide settle, the
# upper one resting on the lower. Their contact (particle-particle, contact
# frequency F from the frequency method) is a spring of m/2 F^2 39.476089
# carrying the upper grain's weight m g: the centres come to 2 r - 2 g /
# (39.476089 F^2) apart. The layer's file gives F = 100 Hz; the
# configuration set "Soft" gives the identifier Ballast._particle_k the
# value 20, which the run's contacts take (1.2 mm against 0.05 mm).
# Usage: physics_identifiers_check.sh ZQRUN WORK_DIR
set -u
zqrun=$1
work=$2
rm -rf "$work" && mkdir -p "$work/Stack" || exit 1
dir="$work/Stack"
cat > "$dir/input.dat" <<'MODEL'
with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1;
  with subs1; name="Ballast"; type=ballast; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    ident=ballast; 
  with main;
    type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
    objectidentifier=ballast;
  with egravity; gravityz=-1;
  with end;
with body1; name="Sleeper"; ppjoint=0; 
  m=100; ixx=5; ixy=; ixz=; iyy=5; iyz=; izz=5; rcx=; rcy=; rcz=; 
with joint1; name="Mount"; type=comm; bd1="Base0"; bd2="Sleeper"; 
  with et; type=tc; ex=0; ey=0; ez=5; 
with end;
MODEL
printf 'blt\r\nwith main;\r\n  ballastbodycount=2; \r\n  ballastwidth=0.15; initialheight=0.02; boxwidth=0.3; \r\n  contactfrequency=100; dampfraction=0.7; \r\nwith bstat;\r\n  numofvertices={ 3, 1, };\r\n  densities={ 2000, 0, };\r\n    irregularity=0;\r\n    convexity = true;\r\n    iscircle = true;\r\n    overalldimension={ 1 | };\r\n    rx={ 0.05, 1, };\r\n    ry={ 0.05, 1, };\r\nwith end;\r\n' > "$dir/last.blt"
printf 'par\nBallast._particle_k = 20\n' > "$dir/Soft.par"
status=0

# The distance of the two centres at the end of a run (vertical coordinates
# 2 and 5 of the six).
gap() {
  out=$("$zqrun" /b --noxva --end=1.5 --step=0.01 "$@" "$dir" 2>&1) || { echo "$out"; echo "the run failed"; exit 1; }
  echo "$out" | sed -n 's/^  final coordinates: *//p' | awk '{ d = $5 - $2; if (d < 0) d = -d; printf "%.9g\n", d }'
}
check() {
  got=$1 F=$2 name=$3
  if awk -v d="$got" -v F="$F" 'BEGIN { r = 0.0500000007450580597; e = 2 * 9.81 / (39.476089 * F * F); x = (2 * r - d) - e; if (x < 0) x = -x; exit !(x <= 0.005 * e) }'; then
    echo "ok: $name: the centres $got apart"
  else
    echo "FAILED: $name: the centres $got apart, expected 2 r less 2 g / (39.476089 $F^2)"
    status=1
  fi
}
check "$(gap)" 100 "the layer's frequency"
check "$(gap --set=Soft)" 20 "the identifier's frequency"
exit $status
