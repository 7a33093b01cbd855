#include "sim/core/tree/SimBody.h"

namespace zq::sim {

void TSimRigidBody::GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int, bool roGlobal) const {
  const numerics::TVector3 r = roGlobal ? rho : Ai0.T_mul(rho);
  v = Vi0.add(Omi0.x(r));
}

double TSimRigidBody::GetNumericInertia(int Index) const {
  return Index >= 0 && Index < 10 ? NumericInertia[size_t(Index)] : 0.0;
}

}  // namespace zq::sim
