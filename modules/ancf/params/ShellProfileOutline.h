#pragma once
// The wall outline of a shell profile: the meridian curve through the
// profile's points (the first a line node, the others spline nodes), 100
// stations evenly spaced over its parameter length, the thickness linear
// along each segment between its two points, and the wall's two faces at
// half the thickness on either side of the curve along its normal. The
// outline runs along one face and back along the other and is closed
// (201 points); the centre line has the 100 stations.

#include <string>
#include <vector>

namespace zq::modules::ancf {

class TShellProfile;

struct TProfileOutline {
  std::vector<float> X, Y;              // 201 points, the last the first
  std::vector<float> CentreX, CentreY;  // 100 points
};

// False (Outline emptied) when the outline is not defined: fewer than two
// points, or a segment between two points of no length (the thickness is
// interpolated along each segment, so a segment of no length has none).
bool ComputeProfileOutline(const TShellProfile& Profile, TProfileOutline& Outline);

}  // namespace zq::modules::ancf
