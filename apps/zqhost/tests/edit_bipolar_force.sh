#!/bin/sh
# Host command 3 on a copy of a sample model, with the bipolar force script
# of the window-shot library: edit_bipolar_force.sh SAMPLE_DIR FORCE
# STIFFNESS OTHER_FORCE SHOT_PREFIX ISOLATE PRELOAD ZQHOST LIBRARY. The
# stiffness of FORCE's linear law is typed, OTHER_FORCE's law goes through
# every kind (each law form pictured), the close saves. After the run the
# saved law record of FORCE must hold STIFFNESS, and a second opening
# shows it in the form.
sample=$1 force=$2 stiffness=$3 other=$4 prefix=$5 isolate=$6 preload=$7 zqhost=$8 library=$9
d=$(mktemp -d /tmp/zqhost-bfrc.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
cp -r "$sample" "$d/" || exit 1
model="$d/$(basename "$sample")/input.zqd"
# A scalar torque and an applied force join the copy, so that their forms
# are pictured too.
extra="$d/extra.zqd"
cat > "$extra" <<'RECORDS'
with strq; name="Drive"; bd1="Base0"; bd2="Block1"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  position=1;
  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; 
  position=2;
  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; 
with scalarforce; name="Drive"; type=linear;
  f0=0; k=0; l0=0; d=0; q=0; w=0; a=0; 
with afrc1; name="Push"; bd1="Block2"; bd2="Base0"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  afrctype=expression;
  fx=sin(t); fy=; fz=; tx=; ty=; tz=; 
RECORDS
awk -v extra="$extra" '/^with end;/ && !done { while ((getline line < extra) > 0) print line; done = 1 } { print }' "$model" > "$model.new" && mv "$model.new" "$model"
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$model" ZQ_SHOT_BFRC="$force" ZQ_SHOT_STIFFNESS="$stiffness" \
  ZQ_SHOT_LAW_FORMS="$other" ZQ_SHOT_ELEMENTS="Drive;Push" sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
if grep -A1 "with scalarforce; name=\"$force\"; type=linear;" "$model" | grep -q "k=$stiffness;"; then
  echo "saved law record of $force holds the stiffness $stiffness"
else
  echo "saved law record of $force does not hold the stiffness $stiffness:"
  grep -A1 "with scalarforce; name=\"$force\"" "$model"
fi
echo "reopening"
ZQ_SHOT_PREFIX="$prefix-reopened" ZQ_SHOT_FILE="$model" ZQ_SHOT_BFRC="$force" ZQ_SHOT_STIFFNESS="$stiffness" \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
