#!/bin/sh
# Host command 3 on a copy of a sample model, with the body script of the
# window-shot library: edit_body.sh SAMPLE_DIR BODY MASS SHOT_PREFIX ISOLATE
# PRELOAD ZQHOST LIBRARY. After the run the saved record of the body must
# hold the mass MASS.
sample=$1 body=$2 mass=$3 prefix=$4 isolate=$5 preload=$6 zqhost=$7 library=$8
d=$(mktemp -d /tmp/zqhost-body.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
cp -r "$sample" "$d/" || exit 1
model="$d/$(basename "$sample")/input.zqd"
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$model" ZQ_SHOT_BODY="$body" ZQ_SHOT_MASS="$mass" \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
if grep -A1 "name=\"$body\";" "$model" | grep -q "m=$mass;"; then
  echo "saved record of $body holds the mass $mass"
else
  echo "saved record of $body does not hold the mass $mass:"
  grep -A1 "name=\"$body\";" "$model"
fi
