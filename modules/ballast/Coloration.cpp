/*
 * Turns one property of a particle into the value of one colour channel: the channel's rule picks
 * the property, and its bounds go to ScaleToUnit where scaling applies.
 */
#include "modules/ballast/Coloration.h"

#include <algorithm>
#include <cmath>

#include "modules/ballast/Porosity.h"

namespace zq::modules::ballast {

double ChannelValue(const TColorationSettings& S, int Channel, const TParticleLook& P) {
  const size_t c = size_t(Channel);
  const double lo = S.Min[c], hi = S.Max[c];
  switch (S.Rule[c]) {
    case ctRandom: return P.OwnColor[c];
    // A negative factor is raised to 0 first, since its square root would be NaN.
    case ctPower: return ScaleToUnit(std::sqrt(std::max(P.ForceFactor, 0.0)), lo, hi);
    case ctVelocity: return ScaleToUnit(P.SpeedA * P.SpeedA + P.SpeedB * P.SpeedB, lo, hi);
    case ctNumOfVertex:
      if (P.Circle) return 0.5;
      return Channel == 0 ? ScaleToUnit(P.VertexCount, lo, hi) : VertexCountShade(P.VertexCount, 10);
    case ctRegular: return S.Constant[c];
    case ctDensity: return ScaleToUnit(P.Density, lo, hi);
    case ctVolume: return ScaleToUnit(P.Area, lo, hi);
    case ctMass: return ScaleToUnit(P.Mass, lo, hi);
  }
  // Reached only by a rule value outside the enumeration.
  return 0;
}

}  // namespace zq::modules::ballast
