#pragma once
// Contact primitive sets of boxes, for the polyhedral engine's tests and
// benchmarks that place many bodies without a model.

#include <vector>

#include "numerics/VecMat3D.h"
#include "sim/contact/polyhedral/ContactPrimitives.h"
#include "sim/contact/polyhedral/PrimitiveSets.h"

namespace zq::sim::polyhedral {

// A general set of boxes of sizes a x b x c, one centred at each offset
// from the body origin (x, y, z), in their order.
inline TCustomContactPrimitives* BoxesSet(double x, double y, double z, const std::vector<numerics::TVector3>& Offsets,
                                          double a, double b, double c) {
  auto* set = new TCustomContactPrimitives(nullptr);
  set->SetContactType(cpGeneral);
  set->BodyPosition->Shift = numerics::TVector3(x, y, z);
  for (const numerics::TVector3& o : Offsets) {
    auto* box = new TContactPolyhedron();
    std::vector<numerics::TVector3> pts;
    for (int k = 0; k < 8; ++k)
      pts.push_back(numerics::TVector3(k & 1 ? a / 2 : -a / 2, k & 2 ? b / 2 : -b / 2, k & 4 ? c / 2 : -c / 2) + o);
    box->BuildFromFaces(pts, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
    set->AddPrimitive(box);
    box->Position.Parent = set->GOPosition.get();
    box->BodyPosition = set->BodyPosition.get();
    box->InitShells();
  }
  set->InitShells();
  return set;
}

// A general set of one box of sizes a x b x c centred at (x, y, z).
inline TCustomContactPrimitives* BoxSet(double x, double y, double z, double a, double b, double c) {
  return BoxesSet(x, y, z, {numerics::TVector3(0.0)}, a, b, c);
}

}  // namespace zq::sim::polyhedral
