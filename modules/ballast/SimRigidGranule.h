#pragma once
// The simulation body of a ballast particle: a rigid body that also keeps
// its display colour, its selection, the contact-force figures of the
// current step and its four interval ends in the contact detection.

#include <array>

#include "sim/core/tree/SimBody.h"

namespace zq::modules::ballast {

struct TBoundData;

// The colour that means "none chosen" (0x00BBGGRR with the high bits set).
constexpr uint32_t NoColor = 0x1FFFFFFF;

class TSimRigidGranule : public sim::TSimRigidBody {
  ZQ_CLASS(TSimRigidGranule, sim::TSimRigidBody)
 public:
  // White (the low three bytes of NoColor), not selected, no figures, no
  // interval ends yet.
  TSimRigidGranule();

  std::array<float, 4> pColor{1, 1, 1, 1};
  bool Selected = false;
  double ForceFactor = 0;
  double ContForceVert = 0;
  double ContForceHor = 0;
  TBoundData* xb = nullptr;
  TBoundData* xe = nullptr;
  TBoundData* yb = nullptr;
  TBoundData* ye = nullptr;
};

// Red, green and blue fractions of the low three bytes of a 0x00BBGGRR
// colour, opaque.
std::array<float, 4> ColorFractions(uint32_t Color);

}  // namespace zq::modules::ballast
