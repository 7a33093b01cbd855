/*
 * Carries an excitation's current force or torque to a simulated body. SetEForce links the
 * excitation, SetBody picks the body and enters the force in its subsystem's list, SimulationStart
 * takes over the point, and Compute evaluates and adds the loads. AddForceWithoutComputing and
 * DirectAddToBodies only reuse the Force and Moments that Compute stored, so Compute has to come
 * first.
 */
#include "linan/ExcitationApplForce.h"

#include "base/LocalisedStrings.h"
#include "linan/ExcitationForce.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::linan {

using numerics::TVector3;

TExcitationApplForce::TExcitationApplForce(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  // With a parent given, no input element is made: InputElement() then returns null and SetBody
  // leaves the parent's bodies alone.
  if (!AParent) {
    // Its own input element, from "External" to the body set later. It has
    // no model for an owner, so that it never reaches into a model freed
    // before the excitation.
    fInputElement = std::make_unique<model::TBiLinkElement>(nullptr);
    // Named as the excitations are shown, for the model's lists of forces.
    fInputElement->SetName(base::LocalisedStrings(2003));
    fInputElement->CanFlexible = true;
    fInputElement->SetBody1(model::ExternalBody);
    Parent = fInputElement.get();
    if (!Parent->SimulationElement) Parent->SimulationElement = this;
    SetIndices();
  }
  // A force without a name of its own is not listed among the disabled
  // forces of the model.
  ShowInDisabledForcesList = false;
  fEnabled = true;
  SetStiff(false);
}

TExcitationApplForce::~TExcitationApplForce() {
  // The list holds a bare pointer to this force, which would dangle if the entry stayed.
  LeaveRun();
  // The input element goes with the force; the base forgets it first.
  if (fInputElement && fInputElement->SimulationElement == this) fInputElement->SimulationElement = nullptr;
  // The input element is destroyed before the base class destructor runs, so the base must not
  // find a pointer to it here.
  Parent = nullptr;
}

double TExcitationApplForce::FrequencyFactor() const { return fEForce ? fEForce->FrequencyFactor : 0; }

numerics::TOOList* TExcitationApplForce::RunList() const {
  // The stored number may be out of date, so it is checked against the present subsystem count,
  // and the force is then searched for in that list. A subsystem that has taken over the number
  // without holding the force gives null.
  if (fRunSubsystem < 1 || fRunSubsystem > sim::SimSubsystemCount()) return nullptr;
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(fRunSubsystem);
  return ss && ss->ExcitationFrcList.IndexOf(const_cast<TExcitationApplForce*>(this)) >= 0 ? &ss->ExcitationFrcList
                                                                                         : nullptr;
}

void TExcitationApplForce::LeaveRun() {
  if (numerics::TOOList* list = RunList()) list->Remove(this);
  // Cleared even when no list was found, so that an outdated number is not looked up again.
  fRunSubsystem = 0;
}

void TExcitationApplForce::SetBody(sim::TSimCustomBody* Body) {
  // The old list is left first, so that moving to another body, or setting the same one twice,
  // does not leave a second entry behind.
  LeaveRun();
  SimBody2 = Body;
  if (!Body) return;
  ibody2 = Body->bodyIndex;
  isubs2 = Body->subsIndex;
  // Only a rigid body has an input body to pass on; for other kinds the input element keeps its
  // former body 2.
  if (fInputElement)
    if (const auto* rigid = dynamic_cast<const sim::TSimRigidBody*>(Body))
      fInputElement->SetBody2(rigid->ParentBody);
  // With a subsystem number out of range the force joins no list, and fRunSubsystem stays 0 from
  // LeaveRun.
  if (isubs2 >= 1 && isubs2 <= sim::SimSubsystemCount())
    if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(isubs2)) {
      ss->ExcitationFrcList.Add(this);
      fRunSubsystem = isubs2;
    }
}

void TExcitationApplForce::SimulationStart() {
  if (!fEForce) return;
  LocalPoints[2] = fEForce->Point;
  if (SimBody2) {
    TVector3 r(0.0);
    // The position in r is thrown away. The call is made for IndexPoints[2], which Compute passes
    // in again with the same point.
    SimBody2->GetBodyPoint(LocalPoints[2], r, IndexPoints[2], false);
  }
}

void TExcitationApplForce::RefreshExpressions(bool ForcesOnly) {
  TSimBasicElement::RefreshExpressions(ForcesOnly);
  SimulationStart();
}

bool TExcitationApplForce::Acting() const { return Enabled() && fEForce && sim::LinearizationMode == 0; }

void TExcitationApplForce::Compute() {
  if (!Acting()) return;
  // Force and torque are alternatives and only one is set below. Without the reset, an excitation
  // switched from force to torque would keep its last force.
  Force = TVector3(0.0);
  Moments[1] = Moments[2] = TVector3(0.0);
  SimBody2->GetBodyPoint(LocalPoints[2], GlobalPoints[2], IndexPoints[2], false);
  const TVector3 v = fEForce->Value();
  // The force components come before the torques in TForceComponent, so this one comparison
  // separates them.
  if (fEForce->ForceComponent() <= fcF)
    Force = v;
  else
    Moments[2] = v;
  const numerics::TMatrix3 A2 = SimBody2->GetAi0Body();
  Force = A2.T_mul(Force);
  if (SimBody1) Moments[1] = SimBody1->GetAi0Body().mul(A2.T_mul(Moments[2]));
  // Called before the loads are added, so that an override can still change them.
  AfterCompute();
  // In the element-parallel mode the results just stay in Force and Moments; nothing is added
  // here.
  if (sim::IntegrationMethod != sim::ElementParallelSolverMode)
    AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);
}

void TExcitationApplForce::AddForceWithoutComputing() {
  if (Acting() && sim::IntegrationMethod != sim::ElementParallelSolverMode)
    AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);
}

void TExcitationApplForce::DirectAddToBodies() {
  // Compares the exact class, so bodies of classes derived from TSimRigidBody are left out as
  // well.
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
