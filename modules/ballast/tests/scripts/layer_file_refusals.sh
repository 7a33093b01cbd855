#!/bin/sh
# A layer file ("last.blt") that cannot be read as written refuses an
# unattended run through zqrun: the run ends nonzero and names the file and
# the place. The good file runs (exit 0); a particle count or a vertex count
# past its bound, a number that is not finite, a statement without "=", an
# unknown section or key and the file cut at any byte before its last line
# are refused, each well before a layer of that size could be made.
# Usage: layer_file_refusals.sh ZQRUN WORK_DIR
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
good='blt\r\nwith main;\r\n  ballastbodycount=2; \r\n  ballastwidth=0.15; initialheight=0.02; boxwidth=0.3; \r\n  contactfrequency=100; dampfraction=0.7; \r\nwith bstat;\r\n  numofvertices={ 3, 1, };\r\n  densities={ 2000, 0, };\r\n    irregularity=0;\r\n    convexity = true;\r\n    iscircle = true;\r\n    overalldimension={ 1 | };\r\n    rx={ 0.05, 1, };\r\n    ry={ 0.05, 1, };\r\nwith end;\r\n'
status=0
run() {
  "$zqrun" /b --noxva --end=0.01 --step=0.01 "$dir" 2>&1
}

printf "$good" > "$dir/last.blt"
out=$(run) || { echo "$out"; echo "FAILED: the good layer file does not run"; exit 1; }
echo "ok: the good layer file runs"

# name | sed expression on the good file | the place told
refused() {
  name=$1 edit=$2 place=$3
  printf "$good" | sed "$edit" > "$dir/last.blt"
  if out=$(run); then
    echo "$out"; echo "FAILED: $name: the run ends with exit 0"; status=1; return
  fi
  if echo "$out" | grep -q "last.blt$place"; then
    echo "ok: $name: refused, $(echo "$out" | grep -m1 "last.blt$place" | sed 's/.*last.blt/last.blt/')"
  else
    echo "$out"; echo "FAILED: $name: the file and place \"last.blt$place\" are not told"; status=1
  fi
}
refused "a million particles" 's/ballastbodycount=2;/ballastbodycount=1000000;/' ", line 3, key ballastbodycount: 1000000 particles are more than the 10000"
refused "1e30 particles" 's/ballastbodycount=2;/ballastbodycount=1e30;/' ", line 3, key ballastbodycount: 1e30 particles are more than the 10000"
refused "a vertex count of 1e30" 's/numofvertices={ 3, 1, }/numofvertices={ 1e30, 1, }/' ", line 7, key numofvertices: 1E30 vertices of a particle are not from 0 to the 100"
refused "a vertex count of 1e9" 's/numofvertices={ 3, 1, }/numofvertices={ 1e9, 1, }/' ", line 7, key numofvertices: "
refused "a size past the single range" 's/rx={ 0.05, 1, }/rx={ 1e39, 1, }/' ", line 13, key rx: the number 1e39 of the list is beyond the single-precision range"
refused "an irregularity of nan" 's/irregularity=0;/irregularity=nan;/' ", line 9, key irregularity: the value nan is not a finite number"
refused "a width of inf" 's/ballastwidth=0.15;/ballastwidth=inf;/' ", line 4, key ballastwidth: the value inf is not a finite number"
refused "a letter in a number" 's/boxwidth=0.3;/boxwidth=0.3q;/' ", line 4, key boxwidth: the value 0.3q is not a finite number"
refused "a statement without =" 's/  contactfrequency=100;/  contactfrequency 100;/' ", line 5: the statement"
refused "an unknown section" 's/with bstat;/with bstst;/' ", line 6: the section"
refused "a flipped byte in a key" 's/numofvertices=/num\xeefvertices=/' ", line 7, key num.*fvertices: the key is not one of the particle statistics"
refused "a flipped byte in a section's name" 's/with main;/with ma\x01n;/' ", line 2: "

# The file cut at bytes before its last line: every cut is refused.
size=$(printf "$good" | wc -c)
for cut in 5 40 97 150 200 260 300 $((size - 13)); do
  printf "$good" | head -c "$cut" > "$dir/last.blt"
  if out=$(run); then
    echo "$out"; echo "FAILED: the file cut at byte $cut runs with exit 0"; status=1
  elif ! echo "$out" | grep -q "last.blt, line [0-9]*"; then
    echo "$out"; echo "FAILED: the file cut at byte $cut is refused without its place"; status=1
  fi
done
[ $status -eq 0 ] && echo "ok: the file cut at any of 8 bytes before its last line is refused with its place"
exit $status
