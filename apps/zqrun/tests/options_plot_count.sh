#!/bin/sh
# The wellpath plots of the user's drill-string options (Options.ini in the
# user's configuration folder, read at every drill-string command's start):
# at the bound of 100 the command runs without a word; past it (2147483647,
# which once took 16.8 GB) zqrun names the file, the line, the key and the
# bound, runs the command with the defaults and leaves the file as it was.
#   options_plot_count.sh ZQRUN SAMPLE WORK
zqrun=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work/config/kinemorph/drilling" || exit 1
options=$work/config/kinemorph/drilling/Options.ini
failed=0
for count in 100 101 2147483647; do
  printf '[WellpathEditor]\r\nWP_PlotCount=%s\r\n' "$count" > "$options"
  cp "$options" "$work/before"
  out=$(env HOME="$work" XDG_CONFIG_HOME="$work/config" "$zqrun" --drillstring="$sample" 2>&1)
  rc=$?
  verdict=ok
  [ "$rc" -eq 0 ] || verdict="exit code $rc"
  printf '%s\n' "$out" | grep -q 'total length' || verdict="$verdict; the command did not run"
  named="$options, line 2, key WP_PlotCount \[WellpathEditor\]: $count wellpath plots are more than the 100"
  if [ "$count" -le 100 ]; then
    printf '%s\n' "$out" | grep -q 'WP_PlotCount' && verdict="$verdict; a count at the bound is told"
  else
    printf '%s\n' "$out" | grep -q -- "$named" || verdict="$verdict; not named: $named"
    cmp -s "$options" "$work/before" || verdict="$verdict; the options file changed"
  fi
  echo "case $count: $verdict"
  [ "$verdict" = ok ] || { failed=1; printf '%s\n' "$out" | sed 's/^/    /'; }
done
[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
