#!/bin/sh
# The drill-string commands on an installation whose library folder the user
# cannot write (another user's installation, a read-only medium): every
# command ends with exit 0 or 1, a failure with its message, never an abort;
# the library folder stays byte for byte; a changed option goes to the
# user's own configuration folder. A copy of the program and its library
# (libs/zq beside its bin folder) is made in WORK; run as root, the commands
# run as the user "nobody", to whom that copy belongs not.
#   readonly_library.sh ZQRUN LIBRARY SAMPLE WORK
zqrun=$1 library=$2 sample=$3 work=$4
rm -rf "$work" && mkdir -p "$work/bin" "$work/libs" "$work/home" "$work/out" || exit 1
ln -f "$zqrun" "$work/bin/zqrun" 2>/dev/null || cp "$zqrun" "$work/bin/zqrun" || exit 1
cp -r "$library" "$work/libs/zq" || exit 1
cp "$sample" "$work/out/s.drs" || exit 1
printf '<Pipe><Sections><Section><Caption>A</Caption><OD>0.2</OD><ID>0.1</ID><Length>9</Length><Material>Steel</Material></Section></Sections></Pipe>' > "$work/out/p.xml"
: > "$work/out/plain-file"
chmod -R a-w "$work/libs" "$work/bin"
chmod -R a+rX "$work"
run() {
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
      setpriv --reuid=65534 --regid=65534 --clear-groups "$work/bin/zqrun" "$@"
  else
    env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" "$work/bin/zqrun" "$@"
  fi
}
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$work/home" "$work/out" && chmod o+x "$work" || exit 1
  chown 65534 "$work/out/plain-file"
fi
before=$(cd "$work/libs" && find . -type f -exec md5sum {} + | sort)
failed=0
# case NAME EXPECTED_CODE PATTERN ZQRUN_ARGUMENTS...
case_() {
  name=$1 code=$2 pattern=$3
  shift 3
  out=$(run "$@" 2>&1)
  rc=$?
  verdict=ok
  [ "$rc" -eq "$code" ] || verdict="exit code $rc, not $code"
  printf '%s\n' "$out" | grep -Eq -- "$pattern" || verdict="$verdict; no line matching: $pattern"
  printf '%s\n' "$out" | grep -q terminate && verdict="$verdict; aborted"
  echo "case $name: $verdict"
  if [ "$verdict" != ok ]; then
    failed=1
    printf '%s\n' "$out" | sed 's/^/    /'
  fi
}
case_ drillstring 0 'total length' --drillstring="$work/out/s.drs"
case_ partdb-listing 0 'Standard.pdb: 14 part' --partdb="$work/libs/zq/drilling/parts/Standard.pdb"
case_ partdb-folder 0 'database\(s\)' --partdb="$work/libs/zq/drilling/parts"
case_ pipes 0 'p.xml: 1 pipe' --pipes="$work/out/p.xml"
# Outputs that cannot be written: beneath a plain file, and into the
# library folder itself.
case_ ds-out 1 'cannot write .*plain-file/s.drs' --drillstring="$work/out/s.drs" --ds-out="$work/out/plain-file/s.drs"
case_ ds-out-library 1 'cannot write .*libs/zq/drilling/s.drs' --drillstring="$work/out/s.drs" --ds-out="$work/libs/zq/drilling/s.drs"
case_ partdb-out 1 'cannot write .*plain-file/x.pdb' --partdb="$work/libs/zq/drilling/parts/Standard.pdb" --partdb-out="$work/out/plain-file/x.pdb"
case_ pipes-out 1 'cannot write .*plain-file/p.xml' --pipes="$work/out/p.xml" --pipes-out="$work/out/plain-file/p.xml"
# A user's configuration folder that cannot be written either: the
# commands still end by themselves.
run_home=$work/out/plain-file
out=$(env HOME="$run_home" XDG_CONFIG_HOME="$run_home/config" "$work/bin/zqrun" --drillstring="$work/out/s.drs" 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || printf '%s\n' "$out" | grep -q terminate; then
  echo "case no-config: exit code $rc"; printf '%s\n' "$out" | sed 's/^/    /'; failed=1
else
  echo "case no-config: ok"
fi
after=$(cd "$work/libs" && find . -type f -exec md5sum {} + | sort)
if [ "$before" = "$after" ]; then echo "library unchanged"; else echo "the library folder changed"; failed=1; fi
[ -z "$(find "$work/libs" -newer "$work/out/p.xml" -print -quit)" ] || { echo "a file of the library is newer"; failed=1; }
chmod -R u+w "$work"
[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
