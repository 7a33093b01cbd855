#!/bin/sh
# Element counts of a flexible body past their bounds refuse a run through
# zqrun with the file, the line, the key and the bound, before a mesh of
# that size is made: the plate's appnx (at most 1000 elements along a side;
# written as a number it is refused on reading, as an expression when the
# model is verified), the triangular plate's atppn (at most 100 divisions
# of an edge) and the picture's fe_discret in the configuration text (at
# most 20).
# Usage: zqrun_counts_refused.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
status=0
# name | file of the model folder | sed expression | what the output holds
check() {
  name=$1 file=$2 edit=$3 told=$4
  rm -rf "$work" && mkdir -p "$work" && cp -r "$samples/AncfPendulumModel" "$work/" || exit 1
  sed -i "$edit" "$work/AncfPendulumModel/$file"
  if out=$("$zqrun" /b --noxva --end=0.001 --step=0.001 "$work/AncfPendulumModel" 2>&1); then
    echo "$out" | cut -c1-300; echo "FAILED: $name: the run ends with exit 0"; status=1; return
  fi
  if ! echo "$out" | grep -q "$told"; then
    echo "$out" | cut -c1-300; echo "FAILED: $name: \"$told\" is not told"; status=1; return
  fi
  echo "ok: $name: refused: $(echo "$out" | grep -m1 "$told" | cut -c1-200)"
}
check "a plate of a million elements along a side" input.dat 's/appnx=16;/appnx=1000000;/' \
  "input.dat, line 25, key appnx: 1000000 elements are more than the 1000 this count of a flexible body's mesh takes"
check "a plate of 1e30 elements along a side" input.dat 's/appnx=16;/appnx=1e30;/' \
  "input.dat, line 25, key appnx: 1e30 elements are more than the 1000"
check "a count written as an expression" input.dat 's/appnx=16;/appnx=2*1000000;/' \
  "Strip - key appnx: 2\*1000000 = 2000000: elements are more than the 1000"
check "a triangular plate of 2147483647 divisions" input.dat \
  '/appa=\|appb=\|apph=\|appny=/d; s/ancftype=plate;/ancftype=tri_plate;/; s/appnx=16;/atppn=2147483647;/' \
  "input.dat, line 22, key atppn: 2147483647 elements are more than the 100 this count"
check "a picture of a million divisions" AncfPendulumModel.icf 's/fe_discret=1;/fe_discret=1000000;/' \
  "AncfPendulumModel.icf, line 11, key fe_discret: 1000000 picture divisions of an element are more than the 20"
exit $status
