#!/bin/sh
# A cart driven along x by a time table read from a file (x = t^2 at the
# points 0, 0.05, ..., 0.3 s) falls freely along z. Run by zqrun to 1 s, the
# run ends at the first step past the table's last point: the message that
# names the table is logged, the summary says where the run stopped (0.3 s,
# within one step) and the exit code is 1. The same cart with a table
# to 2 s runs to its end: no such message, exit code 0.
# Usage: time_table_end.sh ZQRUN WORK_DIR
set -e
zqrun=$1
work=$2
rm -rf "$work"
for case in short long; do
  dir="$work/$case/Cart"
  mkdir -p "$dir"
  cat > "$dir/input.dat" <<'MODEL'
with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Cart"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Drive"; type=comm; bd1="Base0"; bd2="Cart"; 
  with et; type=tt; ex=1; ey=0; ez=0; coord0=0; 
  functiontype=file;
  function=drive.txt;
  with et; type=tv; ex=0; ey=0; ez=1; coord0=0; 
with end;
MODEL
  if [ $case = short ]; then last=6; else last=40; fi
  i=0
  : > "$dir/drive.txt"
  while [ $i -le $last ]; do
    awk -v i=$i 'BEGIN { t = i * 0.05; printf "%.2f %.6f\n", t, t * t }' >> "$dir/drive.txt"
    i=$((i + 1))
  done
  set +e
  "$zqrun" /b --end=1 --step=0.01 "$dir" > "$work/$case.txt" 2>&1
  echo "exit=$?" >> "$work/$case.txt"
  set -e
done
bad=0
short="$work/short.txt"
long="$work/long.txt"
grep -q "The time table .*drive.txt has run out" "$short" || { echo "FAIL: no message for the table that ran out"; bad=1; }
grep -q "^exit=1$" "$short" || { echo "FAIL: the stopped run does not give exit code 1"; bad=1; }
awk '/^  run stopped: at / { t = $4 + 0; found = 1 }
     END { if (!found || !(t >= 0.3 - 1e-9 && t <= 0.31)) { print "FAIL: stopped at " t ", not at the first step past 0.3"; exit 1 } }' "$short" || bad=1
# The cart fell freely until then: z = -g t^2 / 2 at the final time.
awk '/^  final time: / { t = $3 + 0 } /^  final coordinates: / { z = $3 + 0 }
     END { e = -9.81 * t * t / 2; d = z - e; if (d < 0) d = -d
           if (d > 1e-6) { print "FAIL: z " z " at " t ", expected " e; exit 1 } }' "$short" || bad=1
if grep -q "has run out" "$long"; then echo "FAIL: the long table ran out"; bad=1; fi
grep -q "^exit=0$" "$long" || { echo "FAIL: the run with the long table did not end well"; bad=1; }
grep -q "^  final time: 1$" "$long" || { echo "FAIL: the run with the long table did not reach 1 s"; bad=1; }
if [ $bad -ne 0 ]; then cat "$short" "$long"; exit 1; fi
echo "time table end: ok"
