#!/bin/sh
# Host command 3 on a copy of a sample model to which a points-plane contact
# element is added, with the contact script of the window-shot library:
# edit_contact.sh SAMPLE_DIR BODY1 POINTS SHOT_PREFIX ISOLATE PRELOAD ZQHOST
# LIBRARY (POINTS: "x y z" parted by ';'). The four points are typed into the
# contact's points table; after the run the saved contact record must hold
# them.
sample=$1 body=$2 points=$3 prefix=$4 isolate=$5 preload=$6 zqhost=$7 library=$8
d=$(mktemp -d /tmp/zqhost-contact.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
cp -r "$sample" "$d/" || exit 1
model="$d/$(basename "$sample")/input.zqd"
# The contact goes before the model's last record.
sed -i 's/^with end;/with cfrc1; name="CFrc1"; type=plane_point; bd1="'"$body"'"; bd2="Base0"; reverse=true; \nwith end;/' "$model"
ZQ_SHOT_PREFIX="$prefix" ZQ_SHOT_FILE="$model" ZQ_SHOT_CONTACT="CFrc1" ZQ_SHOT_POINTS="$points" \
  sh "$isolate" --offscreen --preload "$preload" "$zqhost" "$library" 3 model || exit 1
echo "saved contact record:"
sed -n '/name="CFrc1"/,/^with end;/p' "$model"
