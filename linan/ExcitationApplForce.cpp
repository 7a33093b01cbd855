#include "linan/ExcitationApplForce.h"

#include "linan/ExcitationForce.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"

namespace zq::linan {

using numerics::TVector3;

TExcitationApplForce::TExcitationApplForce(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  fEnabled = true;
  SetStiff(false);
}

double TExcitationApplForce::FrequencyFactor() const { return fEForce ? fEForce->FrequencyFactor : 0; }

void TExcitationApplForce::SimulationStart() {
  if (!fEForce) return;
  LocalPoints[2] = fEForce->Point;
  if (SimBody2) {
    TVector3 r(0.0);
    SimBody2->GetBodyPoint(LocalPoints[2], r, IndexPoints[2], false);
  }
}

void TExcitationApplForce::Compute() {
  if (!SimBody2 || !fEForce) return;
  Force = TVector3(0.0);
  Moments[1] = Moments[2] = TVector3(0.0);
  SimBody2->GetBodyPoint(LocalPoints[2], GlobalPoints[2], IndexPoints[2], false);
  const TVector3 v = fEForce->Value();
  if (fEForce->ForceComponent() <= fcF)
    Force = v;
  else
    Moments[2] = v;
  const numerics::TMatrix3 A2 = SimBody2->GetAi0Body();
  Force = A2.T_mul(Force);
  if (SimBody1) Moments[1] = SimBody1->GetAi0Body().mul(A2.T_mul(Moments[2]));
  AfterCompute();
  if (sim::IntegrationMethod != sim::ElementParallelSolverMode)
    AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);
}

void TExcitationApplForce::DirectAddToBodies() {
  auto rigid = [](sim::TSimCustomBody* b) { return b && b->ClassType() == sim::TSimRigidBody::StaticClass(); };
  if (ibody2 > 0 && rigid(SimBody2)) {
    sim::AddForceToBody(ibody2, isubs2, Force, 1);
    const TVector3 r = LocalPoints[2].x(SimBody2->GetAi0Body().mul(Force));
    sim::AddMomentToBody(ibody2, isubs2, Moments[2].add(r), 0);
  }
  if (ibody1 > 0 && rigid(SimBody1)) {
    const TVector3 f = Force.mul_r(-1);
    sim::AddForceToBody(ibody1, isubs1, f, 1);
    const TVector3 r = LocalPoints[1].x(SimBody1->GetAi0Body().mul(f));
    sim::AddMomentToBody(ibody1, isubs1, Moments[1].add(r), 0);
  }
}

}  // namespace zq::linan
