#!/bin/sh
# Host command 3 on a copy of a sample model, with the Adams script of the
# window-shot library: adams_import.sh SAMPLE_DIR DATASET SHOT_PREFIX ISOLATE
# PRELOAD ZQHOST LIBRARY. The dataset is imported from the editor's Tools
# menu with an empty command file beside it; closing the editor saves the
# imported model over the copy, whose file must then hold the dataset's
# parts and its revolute joint.
sample=$1 dataset=$2 prefix=$3 isolate=$4 preload=$5 zqhost=$6 library=$7
d=$(mktemp -d /tmp/zqhost-adams.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
cp -r "$sample" "$d/" || exit 1
cp "$dataset" "$d/pendulum.adm" || exit 1
: >"$d/pendulum.cmd"
model="$d/$(basename "$sample")/input.zqd"
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$model" ZQ_SHOT_ADAMS="$d/pendulum.adm" ZQ_SHOT_ADAMS_CMD="$d/pendulum.cmd" \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
bodies=$(grep -c '^with body[0-9]*; name=' "$model")
if grep -q 'type=rv;' "$model"; then joint=revolute; else joint=none; fi
echo "saved model: $bodies bodies, joint $joint"
