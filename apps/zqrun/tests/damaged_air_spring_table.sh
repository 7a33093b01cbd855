#!/bin/sh
# The air-spring sample with a damaged table (".ast") through zqrun /b: a
# value replaced by nan or inf, the file cut short. Each run is refused
# (exit 1) with the table's file, line and key; nothing runs and the folder
# stays as it was: damaged_air_spring_table.sh ZQRUN SAMPLE WORKDIR.
zqrun=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
# case NAME PATTERN SETUP
case_() {
  name=$1 pattern=$2 setup=$3
  d="$work/$name/AirSpringModel"
  mkdir -p "$work/$name" && cp -r "$sample" "$d" || exit 1
  (cd "$d" && eval "$setup") || exit 1
  before=$(cd "$d" && find . -type f -exec md5sum {} + | sort)
  out=$("$zqrun" /b "$d" 2>&1)
  rc=$?
  after=$(cd "$d" && find . -type f -exec md5sum {} + | sort)
  verdict=ok
  [ "$rc" -eq 1 ] || verdict="exit code $rc, not 1"
  printf '%s\n' "$out" | grep -Eq -- "$pattern" || verdict="$verdict; no message matching: $pattern"
  printf '%s\n' "$out" | grep -Eq "accepted steps: [1-9]" && verdict="$verdict; it ran"
  [ "$before" = "$after" ] || verdict="$verdict; the folder changed"
  echo "case $name: $verdict"
  if [ "$verdict" != ok ]; then
    failed=1
    printf '%s\n' "$out" | sed 's/^/    /'
  fi
}
case_ nan 'AirSpringModel\.ast, line 11, key f_vs_p: the value nan is not a finite number' \
  "sed -i '11s/ 25000 / nan /' AirSpringModel.ast"
case_ inf 'AirSpringModel\.ast, line 35, key v_vs_p: the value inf is not a finite number' \
  "sed -i '35s/0\.01/inf/' AirSpringModel.ast"
case_ cut 'AirSpringModel\.ast, line [0-9]+, key v_vs_p: .*cut or damaged' \
  "head -c 2079 AirSpringModel.ast > cut && mv cut AirSpringModel.ast"
[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
