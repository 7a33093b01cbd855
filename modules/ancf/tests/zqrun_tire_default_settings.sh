#!/bin/sh
# The sample tire on the road run from a folder of another name, so that no
# configuration text is found and the run takes the program's own settings
# (the element-wise corrector with its iteration matrix): a few steps, then
# the run ends and frees the model cleanly. The iteration matrix holds the
# rows of the tire's nodes over their profile; the hub bushing couples the
# rim's rows with the hub's slider, a column before the rim rows' own
# profile: the rows reach back to it, so the coupling is kept and nothing
# is written outside a row (it once corrupted the heap and the program
# aborted while freeing the model).
# Usage: zqrun_tire_default_settings.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$samples/AncfTireModel" "$work/TireUnderAnotherName" || exit 1
rm -f "$work/TireUnderAnotherName"/*.icf
out=$("$zqrun" /b --noxva --method=park --end=0.002 --step=0.001 "$work/TireUnderAnotherName" 2>&1)
code=$?
echo "$out" | grep -E 'method|accepted|rejected|final time'
if [ "$code" -ne 0 ]; then
  echo "$out" | tail -3 | cut -c1-300
  echo "the run ended with exit code $code"
  exit 1
fi
echo "$out" | grep -q 'final time: 0.002' || { echo "the run did not reach its end time"; exit 1; }
echo "the run ended cleanly"
