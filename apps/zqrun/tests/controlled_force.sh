#!/bin/sh
# A free mass m = 2 kg on a slide, pushed by an applied force fx = F whose
# identifier F is 0 in the model and driven over time by an identifier
# control of the run configuration. For each integration method zqrun runs
# the model and the final coordinate at the final time t it reports must be
#   a force held at 10 N:        x = 10 t^2 / (2 m)
#   a force growing as 30 t N:   x = 30 t^3 / (6 m)
# within a relative 1e-9 for the held force and the ramp under Runge-Kutta,
# 1e-4 for the ramp under the second-order methods (park, gear2,
# parallel_park) and 1e-2 under the variable-order ones (bdf, abm), which
# start at a low order; and
# the controlled run must end where the same model with fx written as the
# time function itself (10, 30*t) ends, within 1e-9 (a force that stays at
# the model's 0 moves nothing).
# Usage: controlled_force.sh ZQRUN WORK_DIR
set -e
zqrun=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
bad=0
for case in held ramp; do
  if [ $case = held ]; then p0=10; p1=10; fx=10; else p0=0; p1=30; fx='30*t'; fi
  for method in rk park gear2 parallel_park bdf abm; do
    dir="$work/$case-$method/Pushed"
    mkdir -p "$dir" "$work/$case-$method-time/Pushed"
    cat > "$dir/input.dat" <<'MODEL'
with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with const;
  cnst=(m# 2# "mass, kg");
  cnst=(F# 0# "force, N");
with body1; name="Mass"; ppjoint=0; 
  m=m; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Mass"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=0; 
with afrc1; name="Push"; bd1="Base0"; bd2="Mass"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  afrctype=expression;
  fx=F; fy=; fz=; tx=; ty=; tz=; 
with end;
MODEL
    printf '$ Run configuration of Pushed\r\nwith identcontrol;\r\n  name=F;\r\n  comments="push";\r\n  enabled=true;\r\n  refresh_elements=true;\r\n  assignment=none;\r\n  ordinate_type=points;\r\n  curve={\r\n    0\t%s\tL\r\n    1\t%s\tL\r\n  };\r\n  abscissa_type=time;\r\n' "$p0" "$p1" > "$dir/Pushed.icf"
    sed "s/fx=F;/fx=$fx;/" "$dir/input.dat" > "$work/$case-$method-time/Pushed/input.dat"
    grep -qF "fx=$fx;" "$work/$case-$method-time/Pushed/input.dat"
    for run in "$case-$method" "$case-$method-time"; do
      "$zqrun" /b --method=$method --end=1 --step=0.1 "$work/$run/Pushed" > "$work/$run.txt" 2>&1 || { cat "$work/$run.txt"; exit 1; }
    done
    awk -v c=$case -v m=$method '
      function abs(x) { return x < 0 ? -x : x }
      /^  final time: / { t[FILENAME] = $3 + 0 }
      /^  final coordinates: / { x[FILENAME] = $3 + 0 }
      END {
        f = ARGV[1]; g = ARGV[2]
        if (!(f in x) || t[f] < 1 || !(g in x)) { print "FAIL " c " " m ": no final state"; exit 1 }
        e = c == "held" ? 10 * t[f] * t[f] / 4 : 30 * t[f] * t[f] * t[f] / 12
        tol = c == "held" || m == "rk" ? 1e-9 : (m ~ "park" || m == "gear2" ? 1e-4 : 1e-2)
        if (abs(x[f] - e) > tol * e) { printf "FAIL %s %s: x = %.12g at t = %.12g, expected %.12g\n", c, m, x[f], t[f], e; exit 1 }
        if (t[g] != t[f] || abs(x[f] - x[g]) > 1e-9 * e) { printf "FAIL %s %s: x = %.12g at t = %.12g, the time function gives %.12g at %.12g\n", c, m, x[f], t[f], x[g], t[g]; exit 1 }
        printf "ok %s %s: x = %.12g at t = %.12g (closed form %.12g, time function %.12g)\n", c, m, x[f], t[f], e, x[g]
      }' "$work/$case-$method.txt" "$work/$case-$method-time.txt" || bad=1
  done
done
exit $bad
