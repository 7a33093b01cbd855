#include "sim/parallel/PForce.h"

#include "sim/core/model/SimElements.h"

namespace zq::sim {

TPForce::TPForce(TSimAppliedForce* SimElement, TPZQObject* aOwner) : TPElement(aOwner, 0, 0), SimForce(SimElement) {
  if (SimForce) {
    SimBody1 = SimForce->SimBody1;
    SimBody2 = SimForce->SimBody2;
    Stiff = SimForce->Stiff();
  }
}

bool TPForce::SimForceActive() const { return !SimForce || (SimForce->ForceComputed && SimForce->Enabled()); }

void TPForce::AddJacobian(TJacobiBlock& AJ, TPCustomBody&) {
  if (!Stiff || !SimForce || !SimForce->Enabled() || !SimForce->ForceComputed) return;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) AJ[i][j].is_self_add(SimForce->J11[i][j]);
}

}  // namespace zq::sim
