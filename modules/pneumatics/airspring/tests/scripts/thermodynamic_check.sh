#!/bin/sh
# Runs the ThermodynamicSpringModel sample through zqrun with
# --pneumatics=each and checks the block on its thermodynamic air spring
# against the gas law and mechanics. The block (m = 2100 kg) starts at the
# nominal height H0 = 0.25 m with bellow (Vb0 = 12.5 l) and tank (Vt = 25 l)
# at P0 = 501325 Pa; Ae = 0.05 m2, n = 1.4. At rest the bellow carries the
# block: pe = 101325 + m g / Ae.
#   - at every output point the force is (pb - 101325) Ae and the volume
#     Vb0 + Ae (h - H0) (1e-9), the air of bellow and tank together, each
#     V P0 (p/P0)^(1/n) / (R T0), stays what it was (1e-8);
#   - MODE "sealed" (pipe nearly shut, Kt 1e24): pb Vb^n stays P0 Vb0^n
#     (1e-6); the block swings about Vb = Vb0 (P0/pe)^(1/n) with the
#     period 2 pi sqrt(m Vb / (n pe Ae^2)) (1 %; the centre of the swing
#     within 0.1 mm, its asymmetry about 0.04 mm); the force is larger at
#     the lowest height than at the highest (the spring stiffens when
#     compressed);
#   - MODE "joined" (a wide short pipe): bellow and tank share their air,
#     the block swings about Vb = (Vb0 + Vt)(P0/pe)^(1/n) - Vt with the
#     period 2 pi sqrt(m (Vb + Vt) / (n pe Ae^2)) (1 %);
#   - MODE "damped" (a pipe of drop coefficient 1e4 and longitudinal
#     damping about the critical): the block
#     comes to rest where the air carries it, both pressures pe (1e-6),
#     the bellow the joined volume above (1e-6 m on the height).
# A fifth argument "reversed" turns the spring round (from the block down
# to the base along -z): the height and the push keep their sense. A sixth,
# "diff", gives the pipe its own flow state (the pipe's air a light mass
# here: the joined stiffness holds).
# Usage: thermodynamic_check.sh ZQRUN SAMPLE_DIR WORK_DIR MODE [reversed|-] [diff]
set -e
zqrun=$1
sample=$2
work=$3
mode=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample" "$work/"
dat="$work/ThermodynamicSpringModel/input.dat"
icf="$work/ThermodynamicSpringModel/ThermodynamicSpringModel.icf"
# The joined swing is slower: 6 s show it four times.
[ "$mode" = sealed ] || { sed -i 's/tout    =  3.00000000000000E+0000;/tout    =  6.00000000000000E+0000;/' "$icf"; grep -q 'tout    =  6.0' "$icf"; }
case "$mode" in
  sealed) ;;
  joined) sed -i 's/cnst=(Kt# 1e24#/cnst=(Kt# 2#/' "$dat"; grep -q 'cnst=(Kt# 2#' "$dat" ;;
  damped) sed -i 's/cnst=(Kt# 1e24#/cnst=(Kt# 1e4#/; s/cnst=(Cl# 0#/cnst=(Cl# 2e4#/' "$dat"; grep -q 'cnst=(Cl# 2e4#' "$dat" ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
if [ "$6" = diff ]; then
  sed -i 's/asmpipe_model = alg;/asmpipe_model = diff;/' "$dat"
  grep -q 'asmpipe_model = diff;' "$dat"
fi
if [ "$5" = reversed ]; then
  sed -i 's/type=airspring; bd1="Base0"; bd2="Block";/type=airspring; bd1="Block"; bd2="Base0";/; s/iaxis=4; ro2x1=; ro2y1=; ro2z1=+(0.25);/iaxis=5; ro2x1=; ro2y1=; ro2z1=-(0.25);/' "$dat"
  grep -q 'bd1="Block"; bd2="Base0";' "$dat"
  grep -q 'iaxis=5;' "$dat"
fi
"$zqrun" /b --pneumatics=each "$work/ThermodynamicSpringModel" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
awk -v mode="$mode" '
function abs(x) { return x < 0 ? -x : x }
function fail(msg) { if (fails++ < 10) print "FAIL: " msg; bad = 1 }
function value(name,   s) { match($0, name " [^ ]+"); s = substr($0, RSTART + length(name) + 1, RLENGTH - length(name) - 1); return s + 0 }
BEGIN {
  Ae = 0.05; n = 1.4; patm = 101325; P0 = 501325; Vb0 = 0.0125; Vt = 0.025; H0 = 0.25; RT = 84151.0527
  m = 2100; g = 9.81; pi = 3.141592653589793
  pe = patm + m * g / Ae
  if (mode == "sealed") { Ve = Vb0 * (P0 / pe) ^ (1 / n); K = n * pe * Ae * Ae / Ve }
  else { Ve = (Vb0 + Vt) * (P0 / pe) ^ (1 / n) - Vt; K = n * pe * Ae * Ae / (Ve + Vt) }
  he = H0 + (Ve - Vb0) / Ae
  Tref = 2 * pi * sqrt(m / K)
  air0 = (Vb0 + Vt) * P0 / RT
  hmax = -1; hlo = 1
}
/^  pneumatics at t = / { t = $5; sub(":", "", t); t += 0; next }
/^    air spring / {
  h = value("height"); pb = value(", pressure"); V = value("volume"); mb = value(", air")
  pt = value("tank pressure"); mt = value("tank air"); F = value("force")
  points++
  Vh = Vb0 + Ae * (h - H0)
  if (abs(V - Vh) > 1e-9 * Vh) fail("t = " t ": volume " V " against " Vh)
  if (abs(F - (pb - patm) * Ae) > 1e-9 * abs(F)) fail("t = " t ": force " F " against pressure " pb)
  if (abs(mb - Vh * P0 * (pb / P0) ^ (1 / n) / RT) > 1e-9 * mb) fail("t = " t ": bellow air " mb)
  if (abs(mt - Vt * P0 * (pt / P0) ^ (1 / n) / RT) > 1e-9 * mt) fail("t = " t ": tank air " mt)
  d = abs(mb + mt - air0) / air0; if (d > worstAir) worstAir = d
  if (d > 1e-8) fail("t = " t ": air " mb + mt " against " air0)
  if (mode == "sealed") {
    d = abs(pb * Vh ^ n / (P0 * Vb0 ^ n) - 1); if (d > worstLaw) worstLaw = d
    if (d > 1e-6) fail("t = " t ": pb Vb^n off by " d)
  }
  if (t > 0.5 && h > hmax) { hmax = h; Fhigh = F }
  if (t > 0.5 && h < hlo) { hlo = h; Flow = F }
  T[points] = t; H[points] = h; last = $0; lastpb = pb; lastpt = pt; lasth = h
  next
}
END {
  if (points < 1000) fail("only " points " output points")
  if (mode == "damped") {
    if (abs(lastpb - pe) > 1e-6 * pe) fail("bellow at rest at " lastpb " against " pe)
    if (abs(lastpt - pe) > 1e-6 * pe) fail("tank at rest at " lastpt " against " pe)
    if (abs(lasth - he) > 1e-6) fail("rest height " lasth " against " he)
    printf "rest: bellow %.3f Pa, tank %.3f Pa against %.3f; height %.7f m against %.7f; air %.1e\n", lastpb, lastpt, pe, lasth, he, worstAir
  } else {
    mid = (hmax + hlo) / 2
    if (abs(mid - he) > 1e-4) fail("centre " mid " against " he)
    for (i = 2; i <= points; i++) {
      x0 = H[i - 1] - mid; x1 = H[i] - mid
      if (x0 < 0 && x1 >= 0) cross[nc++] = T[i - 1] + (T[i] - T[i - 1]) * (-x0) / (x1 - x0)
    }
    if (nc < 3) fail("only " nc " crossings")
    Tm = (cross[nc - 1] - cross[0]) / (nc - 1)
    if (abs(Tm - Tref) / Tref > 0.01) fail("period " Tm " against " Tref)
    if (!(Flow > m * g && m * g > Fhigh)) fail("force " Flow " at the lowest, " Fhigh " at the highest height")
    printf "period %.6f s against %.6f s (%.2e); centre %.7f m against %.7f; force %.1f to %.1f N; air %.1e; gas law %.1e\n", Tm, Tref, (Tm - Tref) / Tref, mid, he, Fhigh, Flow, worstAir, worstLaw
  }
  if (bad) exit 1
}' "$work/out.txt"
