#!/bin/sh
# zqrun --tire-rig on models that can and cannot have a tire test rig. The
# rig moves the model's ground body under the model's one tire, so a model
# without a ground body, or with two tires, is refused: the run ends at its
# start saying why, with a nonzero exit code. The rig's own sample (one tire
# over its ground body) runs.
# Usage: zqrun_tire_rig_refused.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
why='A tire test rig needs a ground body and exactly one tire in the model.'
passed=0 failed=0

# A second tire beside the first: its subsystem record copied, 2 m along x.
second_tire() {
  awk '/with subs1; name="Tire"/ { grab = 1 }
       grab { block = block $0 "\n" }
       { print }
       grab && /with localend;/ { grab = 0; sub(/name="Tire";/, "name=\"Tire2\";", block); sub(/ro1z=/, "ro1x=2; ro1z=", block); printf "%s", block }' \
    "$1/input.dat" > "$1/input.tmp" && mv "$1/input.tmp" "$1/input.dat" &&
    [ "$(grep -c 'type=ancfbody' "$1/input.dat")" -eq 2 ]
}

# case NAME SAMPLE EDIT REFUSED: a copy of SAMPLE, edited by the function
# EDIT (or "-"), run on its rig for 1 ms; REFUSED yes: it must end nonzero
# with the reason, no: it must run.
case_() {
  name=$1 sample=$2 edit=$3 refused=$4
  dir="$work/$name"
  mkdir -p "$dir" && cp -r "$samples/$sample" "$dir/" || { echo "$name: cannot copy $sample"; failed=$((failed + 1)); return; }
  if [ "$edit" != - ] && ! $edit "$dir/$sample"; then echo "$name: the model cannot be edited"; failed=$((failed + 1)); return; fi
  "$zqrun" --tire-rig /b --end=0.001 "$dir/$sample" > "$dir/out.txt" 2>&1
  rc=$?
  if grep -qF "$why" "$dir/out.txt"; then said=yes; else said=no; fi
  if [ "$refused" = yes ]; then ok=$([ $rc -ne 0 ] && [ $said = yes ] && echo 1)
  else ok=$([ $rc -eq 0 ] && [ $said = no ] && echo 1); fi
  if [ -n "$ok" ]; then
    passed=$((passed + 1))
  else
    grep -v "final coordinates" "$dir/out.txt" | cut -c1-300
    echo "$name: exit code $rc, reason given: $said (refusal expected: $refused)"
    failed=$((failed + 1))
  fi
}

case_ no-ground AncfFreeTireModel - yes
case_ two-tires AncfTireRigModel second_tire yes
case_ rig AncfTireRigModel - no

echo "tire rig refusals: $passed passed, $failed failed"
[ $failed -eq 0 ]
