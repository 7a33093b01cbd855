#include "sim/core/tree/SimBody.h"

namespace zq::sim {

void TSimRigidBody::GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int, bool roGlobal) const {
  const numerics::TVector3 r = roGlobal ? rho : Ai0.T_mul(rho);
  v = Vi0.add(Omi0.x(r));
}

void TSimCustomBody::GetBodyPoint(const numerics::TVector3& rho, numerics::TVector3& r, int, bool roGlobal) const {
  r = GetRi0Body().add(roGlobal ? rho : GetAi0Body().T_mul(rho));
}

void TSimCustomBody::GetBodyAccel(const numerics::TVector3& rho, numerics::TVector3& a, bool roGlobal) const {
  const numerics::TVector3 r = roGlobal ? rho : GetAi0Body().T_mul(rho);
  const numerics::TVector3 om = GetOmi0Body();
  a = GetAcc0Body().add(GetEps0Body().x(r)).add(om.x(om.x(r)));
}

double TSimRigidBody::GetNumericInertia(int Index) const {
  return Index >= 0 && Index < 10 ? NumericInertia[size_t(Index)] : 0.0;
}

}  // namespace zq::sim
