#pragma once
// The arithmetic of drawn vectors and temporary shapes: where and how an
// arrow is placed, its picture reshaped for a drawn length, and the point
// count and orientation of a drawn circle.

#include "views/ViewMath.h"

namespace zq::graphics {
class TAVector;
class TGraphicObject;
}  // namespace zq::graphics

namespace zq::views {

// The placement of a vector's arrow: R turns the picture's z axis onto the
// vector, Centre (model units) is where the picture's origin goes, Length
// the drawn length in characteristic sizes.
struct TArrowPlacement {
  TMatrix3 R = TMatrix3::_1();
  TVector3 Centre{0.0};
  double Length = 0;
};
// False when the vector is drawn not at all (nil, hidden, zero or below
// 1e-6 characteristic sizes after the cap of 200).
bool ArrowPlacement(const graphics::TAVector* Vector, TArrowPlacement& Out);
// The arrow picture (head, shaft, optional ring) reshaped for the drawn
// length L; elements of other kinds than expected stay as they are.
void ReshapeArrow(graphics::TGraphicObject& GO, double L, bool VolumeStyle, double RadFactor,
                  const TVectorScales& Scales);
// The points of a drawn circle: [Radius / CharactSize] * 50 within 50..5000
// ([x] rounds halves to the even neighbour).
int CirclePointCount(double Radius, double CharactSize);
// The rotation turning the local z axis onto the normal (identity for a
// normal along -z or zero).
TMatrix3 CircleOrientation(const TVector3& Normal);

}  // namespace zq::views
