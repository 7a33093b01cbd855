#include "cad/CadSketches.h"

namespace zq::cad {

numerics::TVector3 TZQEdge::FirstPoint() const {
  if (Points.size() < 3) return numerics::TVector3(0.0);
  return numerics::TVector3(Points[0], Points[1], Points[2]);
}

TCadGear::TCadGear() : Circle(std::make_unique<TZQGear>()) {}

}  // namespace zq::cad
