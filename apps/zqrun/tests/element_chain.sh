#!/bin/sh
# A chain of ten equal bars on hinges about y (bar i: mass 1, length 1,
# centre 0.5 below its upper hinge, 1/12 about the centre), released from
# rest horizontal at the height of the hinges: its energy is 0 at the start
# and, nothing bringing energy in, stays 0 (the weight turns 490.5 J into
# motion at most: the bars' centres fall by 0.5, 1.5, ... 9.5 m).
#
# The element-wise solver, each element solving its own block (method
# "bdj"), holds the joints by penalty springs of 500 and 5000 Hz. zqrun runs
# it and the tree Park step (reference, tolerance 1e-10) for 2 s; the
# energy of every output frame is computed here from the joint angles and
# rates of the double result file, and must never rise above 0 by more
# than
#   0.25 J at tolerance 1e-6 (what the tree step is allowed at 1e-6),
#   3e-3 J at 1e-9 and 5000 Hz,
# and at 1e-9 and 5000 Hz the joint angles must follow the reference to
# 1e-3 rad over the two seconds (the joints' compliance is below that).
# Such a chain once gained thousands of joules at 5000 Hz and 1e-6.
#
# Then the divergence rule on the same chain, which starts with no energy
# to compare with: under Runge-Kutta with a step of 0.09 s the whipping
# end of the chain outruns the method's stability bound and the energy
# grows without bound (to some 1e8 J by 1.5 s, still finite); the summary
# must say that the integration diverged, naming the bound of what the
# weight can give (98.1 N times twice the bars' spans, nine of 1 m from
# hinge to hinge and the last one's 0.5 m from hinge to centre: 1863.9 J),
# and the batch must fail (exit 1); at 0.001 s the same run is clean
# (exit 0).
# Usage: element_chain.sh ZQRUN WORK_DIR
set -e
zqrun=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

chain() {
  dir="$work/$1/Chain"
  mkdir -p "$dir"
  {
    printf 'with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n'
    printf '  objectidentifier=ZQObject;\nwith egravity; gravityz=-1; \n'
    i=1
    while [ $i -le 10 ]; do
      printf 'with body%d; name="Bar%d"; ppjoint=0; \n' $i $i
      printf '  m=1; ixx=1/12; ixy=; ixz=; iyy=1/12; iyz=; izz=0.001; rcx=; rcy=; rcz=-0.5; \n'
      i=$((i + 1))
    done
    i=1
    while [ $i -le 10 ]; do
      if [ $i = 1 ]; then b1=Base0; x0=90; else b1="Bar$((i - 1))"; x0=0; fi
      printf 'with joint%d; name="J%d"; type=rotat; bd1="%s"; bd2="Bar%d"; \n  with jnt1dof; \n' $i $i "$b1" $i
      [ $i = 1 ] || printf '    ro1x=; ro1y=; ro1z=-1; ro2x=; ro2y=; ro2z=; \n'
      printf '  e1y=1; e2y=1; \n  x0=%s; \n' $x0
      i=$((i + 1))
    done
    printf 'with end;\n'
  } > "$dir/input.dat"
  if [ -n "$2" ]; then
    printf 'icf\r\nwith integr;\r\n  psolutionmethod=bdj;\r\nwith solvers;\r\n  ppfrequency=%s;\r\n' "$2" > "$dir/Chain.icf"
  fi
}

# The frames of a double result file as lines of numbers: time, ten
# angles, ten rates, ten accelerations.
frames() {
  od -A n -t f8 -v -j 8 "$1" | awk '{ for (i = 1; i <= NF; ++i) { v[n++] = $i } }
    END { for (k = 0; k + 31 <= n; k += 31) { s = v[k]; for (j = 1; j < 31; ++j) s = s " " v[k + j]; print s } }'
}

# Largest energy of a run's frames (file 1), and with a reference (file
# 2) the largest angle difference from it (the reference carried to each
# frame's time by its rates and accelerations).
check() {
  awk -v what="$3" -v emax="$4" -v amax="$5" '
    function abs(x) { return x < 0 ? -x : x }
    FNR == NR { for (j = 1; j <= 31; ++j) R[FNR, j] = $j; nr = FNR; next }
    {
      th = 0; w = 0; hz = 0; hvx = 0; hvz = 0; e = 0
      for (i = 0; i < 10; ++i) {
        th += $(2 + i); w += $(12 + i)
        uz = -cos(th); dux = -cos(th) * w; duz = sin(th) * w
        cz = hz + 0.5 * uz; vx = hvx + 0.5 * dux; vz = hvz + 0.5 * duz
        e += 0.5 * (vx * vx + vz * vz) + 0.5 / 12 * w * w + 9.81 * cz
        hz += uz; hvx += dux; hvz += duz
      }
      if (e > worstE) worstE = e
      if (amax != "") {
        while (j0 + 1 < nr && abs(R[j0 + 2, 1] - $1) < abs(R[j0 + 1, 1] - $1)) ++j0
        dt = $1 - R[j0 + 1, 1]
        for (i = 0; i < 10; ++i) {
          x = R[j0 + 1, 2 + i] + dt * R[j0 + 1, 12 + i] + dt * dt / 2 * R[j0 + 1, 22 + i]
          if (abs($(2 + i) - x) > worstA) worstA = abs($(2 + i) - x)
        }
      }
      n += 1; last = $1
    }
    END {
      bad = n < 200 || last < 1.999 || worstE > emax || (amax != "" && worstA > amax)
      printf "%s %s: %d frames to %.4g s, largest energy %.4g J (allowed %s)", bad ? "FAIL" : "ok", what, n, last, worstE, emax
      if (amax != "") printf ", largest angle from the tree step %.4g rad (allowed %s)", worstA, amax
      printf "\n"
      exit bad
    }' "$1" "$2"
}

bad=0
chain tree ""
"$zqrun" /b --double --method=park --tol=1e-10 --end=2 --step=0.01 "$work/tree/Chain" > "$work/tree.txt" 2>&1 || { cat "$work/tree.txt"; exit 1; }
frames "$work/tree/Chain/Chain.xva" > "$work/tree.frames"
for c in "500 1e-6 0.25" "5000 1e-6 0.25" "5000 1e-9 3e-3 1e-3"; do
  set -- $c
  chain "pp$1-$2" "$1"
  "$zqrun" /b --double --method=parallel_park --tol=$2 --end=2 --step=0.01 "$work/pp$1-$2/Chain" > "$work/pp$1-$2.txt" 2>&1 || { cat "$work/pp$1-$2.txt"; bad=1; continue; }
  grep -q 'configuration: .*Chain.icf' "$work/pp$1-$2.txt" || { echo "FAIL $1 Hz $2: the configuration was not read"; bad=1; }
  grep -q 'warning' "$work/pp$1-$2.txt" && { cat "$work/pp$1-$2.txt"; bad=1; }
  frames "$work/pp$1-$2/Chain/Chain.xva" > "$work/pp$1-$2.frames"
  check "$work/tree.frames" "$work/pp$1-$2.frames" "element-wise $1 Hz at $2" "$3" "$4" || bad=1
done

chain rk ""
if "$zqrun" /b --method=rk --rkstep=0.001 --end=1.5 "$work/rk/Chain" > "$work/rk-clean.txt" 2>&1; then
  grep -q 'warning' "$work/rk-clean.txt" && { echo "FAIL: the clean run warns"; cat "$work/rk-clean.txt"; bad=1; }
else
  echo "FAIL: the clean run failed"; cat "$work/rk-clean.txt"; bad=1
fi
set +e
"$zqrun" /b --method=rk --rkstep=0.09 --step=0.09 --end=1.5 "$work/rk/Chain" > "$work/rk-diverged.txt" 2>&1
code=$?
set -e
cat "$work/rk-diverged.txt"
[ $code -eq 1 ] || { echo "FAIL: the diverging run exits $code"; bad=1; }
grep -q '^  warning: the integration diverged: the energy rose by [^ ]* although nothing brings energy into the model (it held [^ ]* at the start, and its weight can give it at most 1863\.9 within its joints. reach)$' "$work/rk-diverged.txt" || { echo "FAIL: no divergence warning"; bad=1; }
exit $bad
