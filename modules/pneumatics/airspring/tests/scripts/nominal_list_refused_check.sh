#!/bin/sh
# A nominal list of the air springs' section "with ast;" with an item that
# is not a finite number (a text, inf, nan, an empty item) refuses a run
# through zqrun with the configuration text's name, the line, the key and
# the item; the good text runs.
# Usage: nominal_list_refused_check.sh ZQRUN SAMPLE_DIR WORK_DIR
set -u
zqrun=$1
sample=$2
work=$3
status=0
# name | sed expression on the sample's text | exit expected (0/1) | what the output holds
check() {
  name=$1 edit=$2 expected=$3 told=$4
  rm -rf "$work" && mkdir -p "$work" && cp -r "$sample" "$work/AirSpringModel" || exit 1
  sed -i "$edit" "$work/AirSpringModel/AirSpringModel.icf"
  out=$("$zqrun" /b --noxva --end=0.001 --step=0.001 "$work/AirSpringModel" 2>&1)
  code=$?
  if [ "$expected" = 0 ] && [ $code -ne 0 ]; then
    echo "$out"; echo "FAILED: $name: exit $code"; status=1; return
  fi
  if [ "$expected" = 1 ] && [ $code -eq 0 ]; then
    echo "$out"; echo "FAILED: $name: the run ends with exit 0"; status=1; return
  fi
  if [ -n "$told" ] && ! echo "$out" | grep -qF "$told"; then
    echo "$out"; echo "FAILED: $name: \"$told\" is not told"; status=1; return
  fi
  echo "ok: $name: exit $code${told:+, told: $told}"
}
check "the sample" '' 0 ""
check "a nominal force that is a text" '50s/ast_f0=20.00;/ast_f0=twenty;/' 1 \
  'AirSpringModel.icf, line 50, key ast_f0: number 1 of the list ("twenty") is not a finite number'
check "a nominal height that is inf" '51s/ast_h0=0.250;/ast_h0=inf;/' 1 \
  'AirSpringModel.icf, line 51, key ast_h0: number 1 of the list ("inf") is not a finite number'
check "a bump-stop height that is nan" '52s/ast_hmin=0.150;/ast_hmin=nan;/' 1 \
  'AirSpringModel.icf, line 52, key ast_hmin: number 1 of the list ("nan") is not a finite number'
check "a bump-stop stiffness with an empty item" '53s/ast_kbump=10000000;/ast_kbump=10000000,,1;/' 1 \
  'AirSpringModel.icf, line 53, key ast_kbump: number 2 of the list ("") is not a finite number'
exit $status
