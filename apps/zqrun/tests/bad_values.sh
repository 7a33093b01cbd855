#!/bin/sh
# Bad values in the files of a model folder, through zqrun /b: each case on
# a fresh copy of the pendulum sample must end with the message given (a
# grep pattern), the exit code given, and every file of the folder as it was
# (nothing written, nothing changed): bad_values.sh ZQRUN SAMPLE WORKDIR.
zqrun=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
# case NAME EXPECTED_CODE PATTERN SETUP [ZQRUN ARGUMENTS...]
case_() {
  name=$1 code=$2 pattern=$3 setup=$4
  shift 4
  d="$work/$name/PendulumModel"
  mkdir -p "$work/$name" && cp -r "$sample" "$d" || exit 1
  (cd "$d" && eval "$setup") || exit 1
  before=$(cd "$d" && find . -type f -exec md5sum {} + | sort)
  out=$("$zqrun" /b "$@" "$d" 2>&1)
  rc=$?
  after=$(cd "$d" && find . -type f -exec md5sum {} + | sort)
  verdict=ok
  [ "$rc" -eq "$code" ] || verdict="exit code $rc, not $code"
  printf '%s\n' "$out" | grep -Eq -- "$pattern" || verdict="$verdict; no message matching: $pattern"
  [ "$before" = "$after" ] || verdict="$verdict; the folder changed"
  echo "case $name: $verdict"
  if [ "$verdict" != ok ]; then
    failed=1
    printf '%s\n' "$out" | sed 's/^/    /'
  fi
}
fin() { printf 'with finishcondition;\n  enabled=true; \n  opcode=0; \n  value=%s; \n  operator=0; \n  grouped=false;\nwith end;\n' "$1" > "$2"; }
mass() { sed -i "s|m=2;|m=$1;|" input.dat; }

# Finish conditions that could never end the run are refused at its start.
case_ fin-nan 1 'stop.fin, line 4, key value: the constant of finish condition 1 is not a finite number \(nan\); the run does not start' \
  "fin nan ../stop.fin" "--fin=$work/fin-nan/stop.fin"
case_ last-fin-inf 1 'last.fin, line 4, key value: .*not a finite number \(inf\)' "fin +Inf last.fin"
# A statement of the file that cannot be read refuses the run as well.
case_ last-fin-unreadable 1 'last.fin, line 4: the statement value=inf cannot be read; the run does not start' \
  "fin inf last.fin"
# With an end time on the command line the first condition is time > end.
case_ fin-nan-end 0 'final time: 0.05' "fin nan ../stop.fin" --noxva --end=0.05 "--fin=$work/fin-nan-end/stop.fin"
# A condition that never holds (time < -100) ends the run at the end time
# of the configuration, with a message, instead of running on for ever.
finop() { printf 'with finishcondition;\n  enabled=true; \n  opcode=%s; \n  value=%s; \n  operator=0; \n  grouped=false;\nwith end;\n' "$1" "$2" > "$3"; }
never="sed -i 's/^  tout .*/  tout = 0.05;\r/' PendulumModel.icf && finop 2 -100 ../stop.fin"
case_ fin-never 0 'The finish conditions of .*stop\.fin have not held by the time 0\.05 s; the run ends there' \
  "$never" --noxva "--fin=$work/fin-never/stop.fin"
case_ fin-never-end 0 'final time: 0\.05$' "$never" --noxva "--fin=$work/fin-never-end/stop.fin"
# A body's number that names no identifier: the file, the line, the key.
for v in nan inf xyz; do
  case_ "mass-$v" 1 "input.dat, line 15, key m: the value $v cannot be read" "mass $v"
done
# One that fails to evaluate or is no finite number, rather than running
# as 0 or as its leading number.
case_ mass-div-zero 1 'input.dat, line 15, key m: the value 1/0 cannot be read' "mass 1/0"
case_ mass-overflow 1 'input.dat, line 15, key m: the value 1e300\*1e300 cannot be read' "mass '1e300*1e300'"
case_ mass-log-neg 1 'input.dat, line 15, key m: the value 2\+ln\(-1\) cannot be read' "mass '2+ln(-1)'"
# Damaged values of the configuration text refuse the run.
case_ icf-tout-nan 1 'PendulumModel.icf, line 4, key tout: the value nan is not a finite number' \
  "sed -i 's/^  tout .*/  tout = nan;\r/' PendulumModel.icf"
case_ icf-nthreads 1 'last.icf, line 18, key nthreads: the value x is not a finite number' \
  "sed 's/^  nthreads=1;/  nthreads=x;/' PendulumModel.icf > last.icf"
# Values of the configuration text the run takes otherwise than written
# are named in its summary with the file's value and what is done instead.
case_ icf-tout-negative 0 'configuration note: .*PendulumModel\.icf, line 4, key tout: -0\.05 is negative: the end time is its magnitude, 0\.05$' \
  "sed -i 's/^  tout .*/  tout = -0.05;\r/' PendulumModel.icf" --noxva
case_ icf-error-zero 0 'configuration note: .*PendulumModel\.icf, line 7, key error: 0 is no tolerance: the default 0\.001 is used$' \
  "sed -i 's/^  error   = .*/  error = 0;\r/' PendulumModel.icf" --noxva --end=0.05
case_ icf-method-bogus 0 'configuration note: .*PendulumModel\.icf, line 8, key method: bogus names no integration method: BDF is used$' \
  "sed -i 's/method  = park;/method  = bogus;/' PendulumModel.icf" --noxva --end=0.05
# A text whose first line is a section header: told, not ignored silently.
case_ icf-header-first 0 'first\.icf, line 1: "with integr;" is taken for the text.s title line and not read' \
  "sed '1,2d' PendulumModel.icf > ../first.icf" --noxva --end=0.05 "--icf=$work/icf-header-first/first.icf"
# An empty or a garbage text gives no settings and is credited with none.
case_ icf-empty 0 'method Park \(default\), tolerance 1E-6 \(default\), end time 0.05 s \(command line\)' \
  ": > last.icf" --noxva --end=0.05
case_ icf-garbage 0 'method Park \(default\), tolerance 1E-6 \(default\)' \
  "printf 'garbage\r\n%%%% ?? no text\r\n' > last.icf" --noxva --end=0.05
exit $failed
