#!/bin/sh
# A model variable written "integral(f)" is given by its derivative f: the
# run integrates it from 0, and its value at time T sits among the final
# velocities, one entry per variable after the tree's coordinates (before a
# cut joint's own coordinate). Three such variables are added to two shipped
# samples, the oscillator (one coordinate) and the crank-slider (three tree
# coordinates and a cut joint), and each is run by every method; at the
# final time T the variables must be
#   integral(1)      = T
#   integral(t)      = T^2 / 2
#   integral(cos(t)) = sin(T)
# within a relative 1e-9 under Runge-Kutta (exact for the two polynomials
# and of the step's fourth order for the cosine) and 1e-4 under the other
# methods, while the mechanism runs as without the variables: under the
# fixed-step methods its coordinates stay within 1e-9 of the run without
# them (bdf and abm choose their steps by the variables too, and end at
# another time).
# Usage: differential_variables.sh ZQRUN SAMPLES WORK_DIR
set -e
zqrun=$1
samples=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
bad=0
for sample in OscillatorModel:1 CrankSliderModel:3; do
  name=${sample%%:*}
  tree=${sample##*:}
  for method in rk park gear2 parallel_park bdf abm; do
    for run in plain vars; do
      mkdir -p "$work/$method-$run"
      cp -r "$samples/$name" "$work/$method-$run/"
    done
    model="$work/$method-vars/$name/input.dat"
    # The variables before the model's last line, in the file's own line ends.
    if grep -q "$(printf '\r')" "$model"; then cr=$(printf '\r'); else cr=; fi
    sed -i -e "s/^with end;$cr\$/with var; name=\"one\"; expression=integral(1);$cr\\
with var; name=\"time\"; expression=integral(t);$cr\\
with var; name=\"wave\"; expression=integral(cos(t));$cr\\
with end;$cr/" "$model"
    [ $(grep -c 'expression=integral(' "$model") -eq 3 ] || { echo "the sample $name has changed: no variables added"; exit 1; }
    for run in plain vars; do
      "$zqrun" /b --method=$method --end=1 "$work/$method-$run/$name" > "$work/$method-$run.txt" 2>&1 ||
        { grep -v '^t=' "$work/$method-$run.txt"; exit 1; }
    done
    awk -v s=$name -v m=$method -v tree=$tree '
      function abs(x) { return x < 0 ? -x : x }
      /^  final time: / { t[FILENAME] = $3 + 0 }
      /^  final coordinates: / { nx[FILENAME] = split(substr($0, 22), x); for (i = 1; i <= nx[FILENAME]; ++i) X[FILENAME, i] = x[i] }
      /^  final velocities: / { nv[FILENAME] = split(substr($0, 21), v); for (i = 1; i <= nv[FILENAME]; ++i) V[FILENAME, i] = v[i] }
      END {
        f = ARGV[1]; g = ARGV[2]; T = t[g]
        if (!(f in nx) || !(g in nv) || T < 1) { print "FAIL " s " " m ": no final state"; exit 1 }
        if (nx[g] != nx[f] + 3 || nv[g] != nv[f] + 3) { printf "FAIL %s %s: %d coordinates and %d velocities, %d expected\n", s, m, nx[g], nv[g], nx[f] + 3; exit 1 }
        bad = 0
        # The mechanism: its tree coordinates, then any cut joint behind the variables.
        for (i = 1; i <= nx[f] && m != "bdf" && m != "abm"; ++i) {
          j = i <= tree ? i : i + 3
          if (abs(X[g, j] - X[f, i]) > 1e-9) { printf "FAIL %s %s: coordinate %d is %.12g, without the variables %.12g\n", s, m, i, X[g, j], X[f, i]; bad = 1 }
        }
        e[1] = T; e[2] = T * T / 2; e[3] = sin(T)
        split("integral(1) integral(t) integral(cos(t))", label, " ")
        tol = m == "rk" ? 1e-9 : 1e-4
        for (k = 1; k <= 3; ++k) {
          y = V[g, tree + k]
          if (abs(y - e[k]) > tol * abs(e[k])) { printf "FAIL %s %s: %s = %.12g at t = %.12g, expected %.12g\n", s, m, label[k], y, T, e[k]; bad = 1 }
          else printf "ok %s %s: %s = %.12g at t = %.12g (closed form %.12g)\n", s, m, label[k], y, T, e[k]
        }
        exit bad
      }' "$work/$method-plain.txt" "$work/$method-vars.txt" || bad=1
  done
done
[ $bad -eq 0 ] && echo "all cases passed"
exit $bad
