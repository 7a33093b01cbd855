#!/bin/sh
# The inflated hanging tire (AncfFreeTireModel, 2 bar, without material
# damping) swells from its unpressurised shape and breathes: the pressure
# works on the shell as the gas's volume grows, and the run's energy counts
# the gas's energy, -p times that growth (the tire report's "gas energy").
# Over 0.02 s the energy drifts by less than a tenth of the gas energy's
# size, where without it the drift would be the gas energy itself; no
# inflated body is left among the energy's exchanges.
# Usage: zqrun_tire_gas_energy.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$samples/AncfFreeTireModel" "$work/" || exit 1
m="$work/AncfFreeTireModel"
sed -i 's|dratio=,2;|dratio=,0;|' "$m/AncfFreeTireModel.icf"
grep -q "dratio=,0;" "$m/AncfFreeTireModel.icf" && grep -q "pressure=,200000;" "$m/AncfFreeTireModel.icf" || { echo "the model cannot be edited"; exit 1; }
"$zqrun" /b --end=0.02 --tire-report "$m" > "$work/out.txt" 2>&1 || { grep -v "final coordinates" "$work/out.txt" | cut -c1-300; echo "the run failed"; exit 1; }
if grep -q "inflated flexible bod" "$work/out.txt"; then
  grep -v "final coordinates" "$work/out.txt" | cut -c1-300
  echo "the tire's pressure is still an exchange of the energy"
  exit 1
fi
awk '/tire .*: gas energy/ { for (i = 1; i <= NF; ++i) if ($i == "energy") g = $(i + 1) }
     /energy drift:/ { d = $3 }
     END { printf "gas energy %.6g J, energy drift %.6g J\n", g, d;
           exit (g != "" && d != "" && g < 0 && d * d < 0.01 * g * g) ? 0 : 1 }' "$work/out.txt" ||
  { grep -v "final coordinates" "$work/out.txt" | cut -c1-300; echo "the gas energy does not balance the pressure's work"; exit 1; }
echo "passed"
