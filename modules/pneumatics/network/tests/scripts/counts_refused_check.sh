#!/bin/sh
# Counts of a pneumatic system past their bounds refuse a run through zqrun
# with the configuration text's name, the line, the key and the bound, well
# before a node or a segment of them is made: a system's line nodes
# ("nnodes", at most 1000) and a line's segments ("line_data"'s fifth
# number, at most 1000); so does an item of a line's data that is not a
# finite number. At the bounds the text reads and the run goes on.
# Usage: counts_refused_check.sh ZQRUN SAMPLE_DIR WORK_DIR
set -u
zqrun=$1
sample=$2
work=$3
status=0
# name | sed expression on the sample's text | exit expected (0/1) | what the output holds
check() {
  name=$1 edit=$2 expected=$3 told=$4
  rm -rf "$work" && mkdir -p "$work" && cp -r "$sample" "$work/TwoChamberModel" || exit 1
  sed -i "$edit" "$work/TwoChamberModel/TwoChamberModel.icf"
  out=$("$zqrun" /b --noxva --end=0.001 --step=0.001 "$work/TwoChamberModel" 2>&1)
  code=$?
  if [ "$expected" = 0 ] && [ $code -ne 0 ]; then
    echo "$out"; echo "FAILED: $name: exit $code"; status=1; return
  fi
  if [ "$expected" = 1 ] && [ $code -eq 0 ]; then
    echo "$out"; echo "FAILED: $name: the run ends with exit 0"; status=1; return
  fi
  if [ -n "$told" ] && ! echo "$out" | grep -q "$told"; then
    echo "$out"; echo "FAILED: $name: \"$told\" is not told"; status=1; return
  fi
  echo "ok: $name: exit $code${told:+, told: $told}"
}
check "1000 line nodes" '56s/nnodes=0;/nnodes=1000;/' 0 ""
check "1001 line nodes" '56s/nnodes=0;/nnodes=1001;/' 1 \
  "TwoChamberModel.icf, line 56, key nnodes: 1001 line nodes are more than the 1000 a pneumatic system takes"
check "30000 line nodes" '56s/nnodes=0;/nnodes=30000;/' 1 "TwoChamberModel.icf, line 56, key nnodes: 30000 line nodes"
check "a line of 1000 segments" '59s/orifice_data=5,1,0.528;/line_data=3,10,0.01,1,1000;/' 0 ""
check "a line of 100000 segments" '59s/orifice_data=5,1,0.528;/line_data=3,10,0.01,1,100000;/' 1 \
  "TwoChamberModel.icf, line 59, key line_data: 100000 segments of a line are more than the 1000 a pneumatic line takes"
check "a line whose diameter is inf" '59s/orifice_data=5,1,0.528;/line_data=3,inf,0.01,1,10;/' 1 \
  'TwoChamberModel.icf, line 59, key line_data: number 2 of the list ("inf") is not a finite number'
exit $status
