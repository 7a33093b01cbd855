#!/bin/sh
# The flexible bodies' worker threads through zqrun: the sample clamped strip
# and a model of two plates run alone and on 1, 2, 3 and 4 threads (and on
# more threads than the machine has processors); the printed final
# coordinates are the same to the last digit every time, since every node
# writes only its own entries and the forces are gathered in node order.
# "--ancf-threads" without a count is refused with the usage line.
# Usage: zqrun_ancf_threads.sh ZQRUN SAMPLES MODELS WORKDIR
set -u
zqrun=$1
samples=$2
models=$3
work=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$samples/AncfCantileverModel" "$models/AncfTwoPlatesModel" "$work/" || exit 1
passed=0
failed=0

final() {
  # $1 model, then options: the final coordinates' line, or the whole output
  # and a failure.
  model=$1
  shift
  out=$("$zqrun" /b --noxva --end=0.02 --step=0.01 "$@" "$work/$model" 2>&1) || { echo "$out" | cut -c1-300 >&2; return 1; }
  line=$(echo "$out" | grep "final coordinates:") || { echo "$out" | cut -c1-300 >&2; return 1; }
  echo "$line"
}

cpus=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
for model in AncfCantileverModel AncfTwoPlatesModel; do
  alone=$(final "$model") || { echo "$model: the run without threads failed"; exit 1; }
  [ $(echo "$alone" | wc -w) -gt 60 ] || { echo "$model: too few coordinates: $alone" | cut -c1-300; exit 1; }
  for n in 1 2 3 4 $((cpus + 3)); do
    got=$(final "$model" --ancf-threads=$n) || { echo "$model, $n threads: the run failed"; failed=$((failed + 1)); continue; }
    if [ "$got" = "$alone" ]; then
      passed=$((passed + 1))
    else
      echo "$model, $n threads: the final coordinates differ"
      echo "$alone" | tr ' ' '\n' > "$work/alone.txt"
      echo "$got" | tr ' ' '\n' > "$work/threads.txt"
      diff "$work/alone.txt" "$work/threads.txt" | head -10
      failed=$((failed + 1))
    fi
  done
done

# The settings line names the threads the command line gave.
out=$("$zqrun" /b --noxva --end=0.01 --step=0.01 --ancf-threads=3 "$work/AncfTwoPlatesModel" 2>&1)
if echo "$out" | grep -q "settings:.*ANCF threads 3 (command line)"; then
  passed=$((passed + 1))
else
  echo "$out" | cut -c1-300
  echo "the settings do not name the ANCF threads"
  failed=$((failed + 1))
fi

# A count is needed.
for bad in "--ancf-threads" "--ancf-threads=" "--ancf-threads=x"; do
  out=$("$zqrun" /b --noxva "$bad" "$work/AncfTwoPlatesModel" 2>&1)
  code=$?
  if [ $code -ne 0 ] && echo "$out" | grep -q "needs a thread count" && echo "$out" | grep -q "^usage: zqrun"; then
    passed=$((passed + 1))
  else
    echo "$out" | cut -c1-300
    echo "\"$bad\" was not refused with the usage line (exit $code)"
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
