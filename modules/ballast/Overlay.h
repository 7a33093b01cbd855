#pragma once
// What the ballast draws over its layer in the run's animation windows:
// the local-porosity rectangle, the surface profile and its level, the
// viscous layer, the two flow zones and the shells of the grains that were
// checked for contact. The shapes lie in the layer's plane, each a little
// in front of or behind it along the plane normal; the windows' side draws
// them.
#include <functional>
#include <vector>

#include "numerics/VecMat3D.h"

namespace zq::modules::ballast {

class TSimBallast;
struct TBallastInfoSettings;

struct TOverlayShape {
  enum TKind {
    // A polygon drawn filled, or its outline only.
    okFilled,
    okWired,
    // A line from Points[0] to Points[1].
    okLine,
    // A circle about Points[0] of Radius, normal to Normal.
    okCircle
  };
  TKind Kind = okFilled;
  std::vector<numerics::TVector3> Points;
  numerics::TVector3 Normal{0.0};
  double Radius = 0;
  // 0x00BBGGRR.
  uint32_t Color = 0;
};

// The colour of the harmonic flow zone for the flow's phase sin(ωt + φ):
// (H + 1)·65535 with H = ⌊(s + 1)·255/2⌋; yellow at s = −1, cyan at +1.
uint32_t HarmonicFlowColor(double Sine);

// The shapes of the ballast's overlay at model time Time, with the
// information window's settings (none without the window): the rectangle
// and the profile as the window asks, the viscous layer always, the flow
// zones of the last force pass when they exist, and the shells.
std::vector<TOverlayShape> OverlayShapes(const TSimBallast& Ballast, const TBallastInfoSettings* Settings,
                                         double Time);

// Set by the windows' side: makes every open animation window of the run
// draw the ballast's overlay. The ballast calls it at each picture
// refresh.
extern std::function<void(TSimBallast& Ballast)> InstallOverlay;

}  // namespace zq::modules::ballast
