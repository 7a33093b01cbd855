#!/bin/sh
# The drill-string options of the user (Options.ini in the user's
# configuration folder, read at the start of every drill-string command): a
# wellpath plot count at the bound of 100 runs without a word; a count past
# it (2147483647 once took 16.8 GB), a negative one or one that is no
# integer is named with the file, the line, the key and the bound, and zqrun
# refuses the command: exit 1, no listing, no --ds-out file, the options
# file as it was.
#   options_plot_count.sh ZQRUN SAMPLE WORK
zqrun=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config/kinemorph/drilling" || exit 1
options=$work/config/kinemorph/drilling/Options.ini
failed=0
for count in 100 101 2147483647 -1 many; do
  printf '[WellpathEditor]\r\nWP_PlotCount=%s\r\n' "$count" > "$options"
  cp "$options" "$work/before"
  rm -f "$work/out.drs"
  out=$(env HOME="$work" XDG_CONFIG_HOME="$work/config" "$zqrun" --drillstring="$sample" --ds-out="$work/out.drs" 2>&1)
  rc=$?
  verdict=ok
  if [ "$count" = 100 ]; then
    [ "$rc" -eq 0 ] || verdict="exit code $rc"
    printf '%s\n' "$out" | grep -q 'total length' || verdict="$verdict; the command did not run"
    [ -s "$work/out.drs" ] || verdict="$verdict; --ds-out wrote nothing"
    printf '%s\n' "$out" | grep -q 'WP_PlotCount' && verdict="$verdict; a count at the bound is told"
  else
    if [ "$count" = many ]; then
      named="$options, line 2, key WP_PlotCount \[WellpathEditor\]: 'many' is not a valid integer value"
    elif [ "$count" = -1 ]; then
      named="$options, line 2, key WP_PlotCount \[WellpathEditor\]: -1 is no count of wellpath plots (0 to 100)"
    else
      named="$options, line 2, key WP_PlotCount \[WellpathEditor\]: $count wellpath plots are more than the 100"
    fi
    [ "$rc" -eq 1 ] || verdict="exit code $rc, not 1"
    printf '%s\n' "$out" | grep -q -- "$named" || verdict="$verdict; not named: $named"
    printf '%s\n' "$out" | grep -q 'total length' && verdict="$verdict; the command ran"
    [ -e "$work/out.drs" ] && verdict="$verdict; --ds-out was written"
    cmp -s "$options" "$work/before" || verdict="$verdict; the options file changed"
  fi
  echo "case $count: $verdict"
  [ "$verdict" = ok ] || { failed=1; printf '%s\n' "$out" | sed 's/^/    /'; }
done
[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
