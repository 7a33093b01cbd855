#pragma once
// The road contact of one tread element of an ANCF tire: a Z-surface point
// set whose points are material points of the deformed tread. Each point's
// LocalIndexPoint is its contact code -(m + 1)*1000000 - p (point p of
// element m), through which the tire answers where the point is and how
// fast it moves. The point forces do not go onto the tire as a rigid body:
// the element hands them to its four nodes itself; only the road side (a
// body of the model, when it is one) takes its reaction here.

#include "sim/contact/pointsets/SimPointSetSurfaces.h"

namespace zq::modules::ancf {

class TANCFTire;

// The contact code of point p of element m, and back; false for a number
// that is no contact code (above -1000000).
constexpr int ContactCodeBase = 1000000;
constexpr int ContactIndexPoint(int m, int p) { return -(m + 1) * ContactCodeBase - p; }
bool DecodeContactIndexPoint(int Index, int& m, int& p);

class TTireContZPoint : public sim::TSimContZPoint {
 public:
  TTireContZPoint(model::TBasicElement* AParent, TANCFTire* ATire);

  TANCFTire* Tire = nullptr;

  // Body 1 is the tire, whatever the input element's body resolves to.
  void SetIndices() override;

 protected:
  numerics::TVector3 Body1PointPosition(const sim::TSinglePointContact& P) const override;
  numerics::TVector3 Body1PointVelocity(const sim::TSinglePointContact& P) const override;
  // The road side only.
  void AddForceWithoutComputing() override;
};

}  // namespace zq::modules::ancf
