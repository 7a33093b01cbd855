#!/bin/sh
# Host command 3 on a copy of a sample model, with the joint script of the
# window-shot library: edit_joint.sh SAMPLE_DIR JOINT BODY2 SHOT_PREFIX
# ISOLATE PRELOAD ZQHOST LIBRARY. After the run the saved record of the
# joint must name BODY2 as its second body.
sample=$1 joint=$2 body=$3 prefix=$4 isolate=$5 preload=$6 zqhost=$7 library=$8
d=$(mktemp -d /tmp/zqhost-joint.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
cp -r "$sample" "$d/" || exit 1
model="$d/$(basename "$sample")/input.zqd"
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$model" ZQ_SHOT_JOINT="$joint" ZQ_SHOT_BODY2="$body" \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
if grep -q "name=\"$joint\";.*bd2=\"$body\"" "$model"; then
  echo "saved record of $joint names $body"
else
  echo "saved record of $joint does not name $body:"
  grep "name=\"$joint\"" "$model"
fi
