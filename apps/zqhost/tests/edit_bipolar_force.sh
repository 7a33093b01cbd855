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
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$model" ZQ_SHOT_BFRC="$force" ZQ_SHOT_STIFFNESS="$stiffness" \
  ZQ_SHOT_LAW_FORMS="$other" sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
if grep -A1 "with scalarforce; name=\"$force\"; type=linear;" "$model" | grep -q "k=$stiffness;"; then
  echo "saved law record of $force holds the stiffness $stiffness"
else
  echo "saved law record of $force does not hold the stiffness $stiffness:"
  grep -A1 "with scalarforce; name=\"$force\"" "$model"
fi
echo "reopening"
ZQ_SHOT_PREFIX="$prefix-reopened" ZQ_SHOT_FILE="$model" ZQ_SHOT_BFRC="$force" ZQ_SHOT_STIFFNESS="$stiffness" \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
