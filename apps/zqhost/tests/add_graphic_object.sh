#!/bin/sh
# Host command 3 on a copy of a sample model, with the graphic object script
# of the window-shot library: add_graphic_object.sh SAMPLE_DIR KIND WORD
# SHOT_PREFIX ISOLATE PRELOAD ZQHOST LIBRARY. The editor's graphic objects
# group adds an object with an element of kind KIND (its caption); after the
# run the saved model must hold a graphic object with an element of type
# WORD.
sample=$1 kind=$2 word=$3 prefix=$4 isolate=$5 preload=$6 zqhost=$7 library=$8
d=$(mktemp -d /tmp/zqhost-go.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
cp -r "$sample" "$d/" || exit 1
model="$d/$(basename "$sample")/input.zqd"
before=$(grep -c "type=$word;" "$model")
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$model" ZQ_SHOT_GO_KIND="$kind" \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
after=$(grep -c "type=$word;" "$model")
if [ "$after" -gt "$before" ]; then
  echo "saved model holds a new element of type $word"
else
  echo "saved model holds no new element of type $word"
fi
