#!/bin/sh
# The sample bearing through zqrun: the library's tapered roller bearing
# without gravity, its rollers held on the retainer (enabled_dof all 0), a
# constant torque M = 1E-4 N m about the bearing axis on the retainer. The
# retainer and its Z = 15 rollers turn as one body about the axis, so its
# angle after t is M t^2 / (2 I) with
#   I = I_retainer + Z (Ia cos^2 b + It sin^2 b + m_r (Dm/2)^2),
# the retainer a steel ring (radii 0.0205..0.0215, width 0.012), each roller
# a steel truncated cone (end radii 0.0035 and 0.003, length 0.011) tilted by
# b = 7 degrees, its centre of mass on the pitch diameter Dm = 0.0385.
# Its axial (Ia) and transverse (It, about its centre of mass) moments come
# from the cone's closed forms: Ia = 3 m (R^5 - r^5) / (10 (R^3 - r^3)); It by
# integrating the discs of the cone (Simpson's rule, exact for the quartic
# integrands up to rounding). The cup and the inner race, free, stay at rest.
# The coordinates: the retainer's angle in the cup, the cup's six, the inner
# race's six (the rollers have none).
# Usage: bearing_run.sh ZQRUN SAMPLES WORKDIR
set -u
zqrun=$1
samples=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
for t in 1 0.5; do
  rm -rf "$work/BearingModel" && cp -r "$samples/BearingModel" "$work/" || exit 1
  out=$("$zqrun" /b --end=$t "$work/BearingModel" 2>&1) || { echo "$out"; echo "the run failed"; exit 1; }
  echo "$out" | awk -v t="$t" '
    BEGIN { pi = 3.141592653589793; rho = 7800; M = 1e-4; Z = 15; Dm = 0.0385; b = 7 * pi / 180;
            R = 0.0035; r = 0.003; h = 0.011; ri = 0.0205; ro = 0.0215; w = 0.012;
            mr = rho * pi * h * (R * R + R * r + r * r) / 3;
            Ia = 3 * mr * (R ^ 5 - r ^ 5) / (10 * (R ^ 3 - r ^ 3));
            n = 2000; dz = h / n; s0 = 0; s1 = 0; s2 = 0;
            for (i = 0; i <= n; i++) { z = i * dz; a = R + (r - R) * z / h; k = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
              s0 += k * a * a; s1 += k * a * a * z; s2 += k * (a ^ 4 / 4 + a * a * z * z) }
            m0 = rho * pi * s0 * dz / 3; zc = rho * pi * s1 * dz / 3 / m0; It = rho * pi * s2 * dz / 3 - m0 * zc * zc;
            mret = rho * pi * (ro * ro - ri * ri) * w; Iret = mret * (ri * ri + ro * ro) / 2;
            I = Iret + Z * (Ia * cos(b) ^ 2 + It * sin(b) ^ 2 + mr * (Dm / 2) ^ 2);
            want = M * t * t / (2 * I); ok = 0 }
    /final coordinates:/ { c = NF - 2; phi = $3; rest = 0; for (i = 4; i <= NF; i++) rest += $i * $i;
      printf "t = %s: %d coordinates; the retainer turned %.10g rad against M t^2 / (2 I) = %.10g rad (I = %.10g kg m^2, ratio %.9f); the rings moved %.2g\n",
             t, c, phi, want, I, phi / want, sqrt(rest);
      ok = c == 13 && (phi / want - 1) ^ 2 < 1e-12 && rest < 1e-20 }
    END { exit ok ? 0 : 1 }' || { echo "$out"; echo "the retainer does not turn as M t^2 / (2 I)"; exit 1; }
done
echo "bearing runs: both as the closed form says"
