#!/bin/sh
# Host command 3 twice on a copy of a sample model, with the coordinates
# script of the window-shot library: coordinates.sh SAMPLE_DIR SHOT_PREFIX
# ISOLATE PRELOAD ZQHOST LIBRARY. The first opening fixes a coordinate on
# the inspector's coordinates page and saves the model's fixation file; the
# second reports what the page shows.
sample=$1 prefix=$2 isolate=$3 preload=$4 zqhost=$5 library=$6
d=$(mktemp -d /tmp/zqhost-coords.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
cp -r "$sample" "$d/" || exit 1
name=$(basename "$sample")
model="$d/$name/input.zqd"
fix="$d/$name/$name.fix"
echo "first opening"
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$model" ZQ_SHOT_COORDS=fix ZQ_SHOT_FIX="$fix" \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
echo "next opening"
ZQ_SHOT_PREFIX="$prefix-next" ZQ_SHOT_FILE="$model" ZQ_SHOT_COORDS=read \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
