#!/bin/sh
# A ball dropped on a plane, run by zqrun /b with every method at its
# default settings (output step 0.01 s, minimum steps, Runge-Kutta's step),
# at tolerance 1e-6 and 1e-9.
# The ball (mass 1, radius 0.1) slides along z from the height 1.1 (its
# centre) under g = 9.81 onto the plane z = 0 through a sphere-plane contact
# of stiffness k = 1e5 N/m and damping c = 20 N s/m. The contact's force is
# the linear spring-damper cut at zero, whose restitution is
#   e = exp(-g T) |cos(w T) - g / w sin(w T)|, g = c / 2m, w = sqrt(k/m - g^2),
#   T = (pi - atan2(2 g w, w^2 - g^2)) / w
# (the time at which the force falls to zero). The first two apex heights
# z1, z2 (the top of the parabola through the three frames around each)
# give the ratios sqrt((z1 - r) / (z0 - r)) and sqrt((z2 - r) / (z1 - r)),
# both e within 4e-3 at 1e-6 and 2e-3 at 1e-9 (the law's own departure from
# the cut spring-damper and Park's error at 1e-6), and the ball never rises
# above its start. Runge-Kutta's fixed step (1 ms by default; the tolerance
# plays no part) puts the contact's onset inside a step, where the damping
# force jumps by c v = 89 N: the step's velocity misses up to that jump
# times the step over the mass, 2 % of the touch speed; within 1e-2 at its
# default step, and within 4e-3 at 1e-5 s.
# Usage: bounce_every_method.sh ZQRUN WORKDIR
set -u
zqrun=$1
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0

model() {
  d="$work/$1/Drop"
  mkdir -p "$d" || exit 1
  cat > "$d/input.dat" <<'EOF'
with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Ball"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Ball"; 
  with jnt1dof; 
  e1z=1; e2x=1; 
  x0=1.1; 
with cfrc; name="Contact"; type=plane_sphere; bd1="Ball"; bd2="Base0"; reverse=true; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    f=0; f0=0; cstiff=100000; cdiss=20; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; 
    px=; py=; pz=; ex=0; ey=0; ez=1; minx=; maxx=; 
    sx=; sy=; sz=; sr=0.1; 
with end;
EOF
}

# The frames of a double result file (time, z, z', z'') as lines, checked
# against the closed form; the summary's run error and zqrun's exit code.
check() {
  od -A n -t f8 -v -j 8 "$d/Drop.xva" | awk -v what="$1" -v bound="$2" -v rc="$3" '
    { for (i = 1; i <= NF; ++i) v[n++] = $i }
    END {
      m = 1; k = 1e5; c = 20; r = 0.1; z0 = 1.1; pi = 3.141592653589793
      g = c / (2 * m); w = sqrt(k / m - g * g)
      T = (pi - atan2(2 * g * w, w * w - g * g)) / w
      e = exp(-g * T) * (cos(w * T) - g / w * sin(w * T)); if (e < 0) e = -e
      frames = 0; highest = -1e300; apexes = 0
      for (j = 0; j + 4 <= n; j += 4) { t[frames] = v[j]; z[frames] = v[j + 1]; frames++ }
      for (i = 0; i < frames; ++i) if (z[i] > highest) highest = z[i]
      for (i = 1; i + 1 < frames && apexes < 2; ++i) {
        a = z[i - 1]; b = z[i]; cc = z[i + 1]
        if (!(b > a && b >= cc)) continue
        d01 = (b - a) / (t[i] - t[i - 1]); d12 = (cc - b) / (t[i + 1] - t[i]); d012 = (d12 - d01) / (t[i + 1] - t[i - 1])
        top = b
        if (d012 < 0) { s = d01 + d012 * (t[i] - t[i - 1]); top = b - s * s / (4 * d012) }
        apex[++apexes] = top
      }
      ok = rc == 0 && frames > 200 && t[frames - 1] > 2.19 && highest <= z0 + 1e-6 && apexes == 2
      if (apexes == 2) {
        e1 = sqrt((apex[1] - r) / (z0 - r)); e2 = sqrt((apex[2] - r) / (apex[1] - r))
        ok = ok && (e1 - e) ^ 2 < bound ^ 2 && (e2 - e) ^ 2 < bound ^ 2
        printf "%s: ratios %.6f %.6f, closed form %.6f (bound %g), highest %.9f\n", what, e1, e2, e, bound, highest
      } else {
        printf "%s: %d apexes in %d frames, exit %d\n", what, apexes, frames, rc
      }
      exit ok ? 0 : 1
    }'
}

n=0
for c in "abm 1e-6 4e-3" "abm 1e-9 2e-3" "bdf 1e-6 4e-3" "bdf 1e-9 2e-3" "park 1e-6 4e-3" "park 1e-9 2e-3" \
         "gear2 1e-6 4e-3" "gear2 1e-9 2e-3" "rk 1e-6 1e-2" "rk 1e-6 4e-3 --rkstep=1e-5"; do
  set -- $c
  n=$((n + 1))
  model "run$n"
  out=$("$zqrun" /b --double --method=$1 --tol=$2 --end=2.2 ${4:-} "$d" 2>&1)
  rc=$?
  if check "$1 at $2 ${4:-}" "$3" "$rc"; then
    echo "case $1 at $2 ${4:-}: ok"
  else
    echo "case $1 at $2 ${4:-}: FAILED"
    printf '%s\n' "$out" | sed 's/^/    /'
    failed=1
  fi
done

exit $failed
