/*
 * Turns scalar law values into loads: a force along the line between two points, a moment about an
 * axis, or a force on one joint coordinate. Each Compute finds the coordinate and its rate, has
 * ComputeLaw evaluate the law, and stores the load together with a Jacobian term weighted for
 * position and velocity. In a parallel pass the two-body elements only store their results, and
 * AddForceWithoutComputing puts the loads on the bodies later. The torque also counts full turns,
 * which relies on its start and step-end handlers being called.
 */
#include "sim/forcelaws/ScalarLawElements.h"

#include <cmath>

#include "model/elements/BasicElement.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "model/elements/SymbolicPosition.h"
#include "model/forces/ForceElements.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQCustomObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

// Coordinate and rate of the latest scalar force evaluated outside a parallel pass. They are
// shared by all elements here, so concurrent evaluations must not write them.
double ScalarForceX = 0;
double ScalarForceV = 0;

bool DoParallelForce = false;

bool ParallelForcePass() { return DoParallelForce || (MainObject && MainObject->DoParallelForce()); }

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;

// a*b^T.
TMatrix3 Outer(const TVector3& a, const TVector3& b) {
  TMatrix3 M(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M[i][j] = a[i] * b[j];
  return M;
}

TMatrix3 Transposed(const TMatrix3& A) {
  TMatrix3 M(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M[i][j] = A[j][i];
  return M;
}

TMatrix3 Product(const TMatrix3& A, const TMatrix3& B) {
  TMatrix3 M(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) M[i][j] += A[i][k] * B[k][j];
  return M;
}

TVector3 Apply(const TMatrix3& A, const TVector3& v) {
  TVector3 r(0.0);
  for (int i = 1; i <= 3; ++i) r[i] = A[i][1] * v[1] + A[i][2] * v[2] + A[i][3] * v[3];
  return r;
}

// The Jacobian weights of the element's tree (position, velocity).
void Weights(const TTreeInfo* tree, double& g2, double& g1) {
  // Without a tree both weights are zero, so the Jacobian factors formed from them vanish as well.
  g2 = tree ? tree->_GAlpha2() : 0.0;
  g1 = tree ? tree->_GAlpha() : 0.0;
}

// The index is counted in the outermost model when there is one, otherwise in the direct owner. An
// element without an owner gets 0.
int LocalIndexOf(model::TBasicElement* E, numerics::TElementType Kind) {
  model::TZQCustomObject* owner = E ? E->GetElOwner() : nullptr;
  model::TZQCustomObject* top = owner ? owner->GetMainOwner() : nullptr;
  if (!top) top = owner;
  return top ? top->GetElementLocalIndex(Kind, E) : 0;
}

}  // namespace

// ---------------------------------------------------------------- bipolar

TSimBipolarFrc::TSimBipolarFrc(model::TBasicElement* AParent) : TSimCustomScalarFrc(AParent) {
  if (auto* b = dynamic_cast<model::TBFrc*>(AParent)) {
    // SetForceType builds the law from FrcParent and numbers it by ElementIndex, so both are
    // settled here, before any law exists.
    if (b->BipolarForce) FrcParent = b->BFrcData();
    if (b->GetElOwner()) b->GetSimulationRefreshList(RefreshStringList);
    ElementIndex = LocalIndexOf(b, numerics::etBFrc);
  }
}

void TSimBipolarFrc::SetForceType(model::TScalarForceType Value) {
  TSimCustomScalarFrc::SetForceType(Value);
  // The law's step-end handler is kept aside because the torque replaces OnSingleStepEnd and still
  // has to reach it through SingleStepEnd.
  fLawStepEnd = ForceElement ? ForceElement->OnSingleStepEnd : TZQSimpleEvent();
  if (ForceElement) ForceElement->SetindexForce(ElementIndex);
  OnSimulationStarts = [this] { SimulationStarts(); };
}

void TSimBipolarFrc::Init() {
  TSimAppliedForce::Init();
  InitFlexHK();
}

// Leaves the unnormalized difference of the points in eVector, which Compute then divides by the
// length. Points (0,0,0) and (0,3,4) give eVector (0,3,4) and return 5, so the direction becomes
// (0,0.6,0.8). Without a body, the local point is taken as the global one.
double TSimBipolarFrc::GetcoordValue() {
  for (int b = 1; b <= 2; ++b) {
    const TSimCustomBody* body = b == 1 ? SimBody1 : SimBody2;
    if (body)
      body->GetBodyPoint(LocalPoints[b], GlobalPoints[b], IndexPoints[b], false);
    else
      GlobalPoints[b] = LocalPoints[b];
  }
  eVector = GlobalPoints[2] - GlobalPoints[1];
  return eVector.abs();
}

namespace {

// The linear law of a bipolar force (not a torque) whose length is its own,
// else null.
const TLinearScalarFrc* LinearSpringLaw(const TSimBipolarFrc& F) {
  // The exact class test shuts out the derived torque, whose coordinate is an angle. A coordinate
  // from OnGetCoordValue need not be the length between the points, so it is refused too.
  if (F.ClassType() != TSimBipolarFrc::StaticClass() || F.OnGetCoordValue || !F.Enabled()) return nullptr;
  auto* law = dynamic_cast<const TLinearScalarFrc*>(F.ForceElement.get());
  return law && law->Q0 == 0 ? law : nullptr;
}

}  // namespace

bool TSimBipolarFrc::StoredEnergy(double& Energy) {
  Energy = 0;
  const TLinearScalarFrc* law = LinearSpringLaw(*this);
  if (!law || !SimBody2) return false;
  // The points go into a local array, so asking for the energy leaves GlobalPoints and eVector of
  // the last evaluation untouched.
  OneBased<TVector3, 2> p{};
  for (int b = 1; b <= 2; ++b) {
    const TSimCustomBody* body = b == 1 ? SimBody1 : SimBody2;
    if (body)
      body->GetBodyPoint(LocalPoints[b], p[b], IndexPoints[b], false);
    else
      p[b] = LocalPoints[b];
  }
  const double s = (p[2] - p[1]).abs() - law->x0;
  // Minus the integral of F0 + Coefficient*s over the stretch s. With F0 = 0, Coefficient = -1000
  // and s = 0.1 this is 5, so a restoring spring has a negative coefficient and a positive energy.
  Energy = -law->F0 * s - 0.5 * law->Coefficient * s * s;
  return std::isfinite(Energy);
}

bool TSimBipolarFrc::Dissipates() const {
  const TLinearScalarFrc* law = LinearSpringLaw(*this);
  return law && law->Damping != 0;
}

void TSimBipolarFrc::Compute() {
  beT = LocalT();
  // Cleared before the enabled test, so a disabled element does not keep the force of an earlier
  // evaluation.
  Force = TVector3(0.0);
  d = 0;
  if (!Enabled()) return;
  double x = 0, v = 0;
  if (OnGetCoordValue) {
    OnGetCoordValue(x, v, eVector);
  } else {
    x = GetcoordValue();
    // Coinciding points have no direction; the zero vector avoids a division by almost nothing.
    eVector = x < 1e-15 ? TVector3(0.0) : eVector / x;
    TVector3 V1(0.0), V2(0.0);
    if (SimBody1) SimBody1->GetBodyVeloc(LocalPoints[1], V1, IndexPoints[1], false);
    SimBody2->GetBodyVeloc(LocalPoints[2], V2, IndexPoints[2], false);
    // The rate of the length is the relative velocity projected on the unit direction: (2,0,0)
    // along (0.6,0.8,0) gives 1.2.
    v = (V2 - V1) * eVector;
  }
  x_ = x;
  v_ = v;
  // No usable line of action, so the law is not evaluated. A negative coordinate from
  // OnGetCoordValue ends here too.
  if (x < 1e-25) {
    Value = 0;
    SetNoForce();
    return;
  }
  const bool parallel = ParallelForcePass();
  if (!parallel) {
    ScalarForceX = x;
    ScalarForceV = v;
  }
  ComputeLaw(x, v);
  Force = eVector * Value;
  if (!parallel) AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], false);
  if (Stiff() && (UseJacobians || SolverMode == ElementParallelSolverMode)) {
    double g2, g1;
    Weights(beTreeInfo(), g2, g1);
    // Positive for a law that resists stretch and its rate: dValuex = -1000, dValueV = -10, g2 =
    // 0.0001 and g1 = 0.01 give 0.1 + 0.1 = 0.2. Otherwise the blocks are zeroed below, which also
    // removes those of an earlier evaluation.
    d = -g1 * dValueV - g2 * dValuex;
    if (d > 1e-20) {
      const TVector3& e = eVector;
      // The moment of the unit force about the origin. Point 1 can stand for both ends, since
      // moving along e does not change the cross product.
      const TVector3 pe = GlobalPoints[1].x(e);
      // Index 1 is translation and 2 rotation. Only the change of the force along e enters; the
      // turning of the line itself is left out. The mixed blocks are transposes of each other, so
      // the whole stays symmetric.
      J11[1][1] = Outer(e, e * d);
      J11[2][1] = Outer(pe, e * d);
      J11[1][2] = Transposed(J11[2][1]);
      J11[2][2] = Outer(pe, pe * d);
      if (!parallel) StdAddJM2Bodies();
    } else {
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) J11[i][j] = TMatrix3(0.0);
    }
  }
}

void TSimBipolarFrc::RefreshExpressions(bool ForcesOnly) {
  TSimCustomScalarFrc::RefreshExpressions(ForcesOnly);
  if (auto* b = dynamic_cast<model::TBiLinkElement*>(Parent)) {
    LocalPoints[1] = b->GetPoints(1);
    // With automatic detection the second point is not taken from the data and keeps its present
    // value.
    if (!b->AutoDetection()) LocalPoints[2] = b->GetPoints(2);
  }
}

void TSimBipolarFrc::ComputeResults() {
  if (!Parent || Parent->NResults() <= 0) return;
  // AddResults runs first, and the last entry of each series is then overwritten with the
  // coordinate, the rate and the force, in that order.
  Parent->AddResults();
  const float values[3] = {float(x_), float(v_), float(Value)};
  for (size_t i = 0; i < 3 && i < Parent->Results.size(); ++i)
    if (!Parent->Results[i].empty()) Parent->Results[i].back() = values[i];
}

void TSimBipolarFrc::AddForceWithoutComputing() {
  // Uses Force and Moments as the last Compute left them, so Compute has to run first.
  if (Enabled()) AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);
}

void TSimBipolarFrc::SingleStepEnd() {
  if (fLawStepEnd) fLawStepEnd();
}

void TSimBipolarFrc::SimulationStarts() {
  // This handler replaced the law's own, so the law is started from here.
  if (ForceElement && ForceElement->OnSimulationStarts) ForceElement->OnSimulationStarts();
  SetNoForce();
}

// ----------------------------------------------------------- scalar torque

TSimScalarTrq::TSimScalarTrq(model::TBasicElement* AParent) : TSimBipolarFrc(AParent) {
  if (dynamic_cast<model::TSTrq*>(AParent)) ElementIndex = LocalIndexOf(AParent, numerics::etSTrq);
}

void TSimScalarTrq::SetForceType(model::TScalarForceType Value) {
  TSimBipolarFrc::SetForceType(Value);
  // Torque 3 is known to its law as 1003, while bipolar force 3 keeps 3.
  if (ForceElement) ForceElement->SetindexForce(ElementIndex + 1000);
  OnSimulationStarts = [this] { SimulationStarts(); };
  // The base bound the law's handler directly; this one also accepts the angle in x_prev.
  OnSingleStepEnd = [this] { SingleStepEnd(); };
}

void TSimScalarTrq::Init() {
  TSimBipolarFrc::Init();
  InitFlexHK();
}

// C1 and C2 are the two attachment frames in global axes, and M is frame 2 seen from frame 1. The
// angle is the turn about the third axis of frame 1, which becomes eVector: a turn of 30 degrees
// has M[2][1] = 0.5 and M[1][1] = 0.866, giving 0.5236. A10 and A20 must be read beforehand. The
// result lies within one turn, so callers follow it with CorrectAngle.
double TSimScalarTrq::GetcoordValue() {
  const TMatrix3 C1 = Product(Transposed(A10), A11l);
  const TMatrix3 C2 = Product(Transposed(A20), A22l);
  const TMatrix3 M = Product(Transposed(C1), C2);
  eVector = TVector3(C1[1][3], C1[2][3], C1[3][3]);
  return std::atan2(M[2][1], M[1][1]);
}

// Shifts x by whole turns to within half a turn of the last accepted angle. With x_prev = 3.10 and
// x = -3.10 the difference is -6.20, so 2*Pi is added and x becomes 3.183. A real turn of more
// than Pi within one step cannot be told from the shorter one the other way.
void TSimScalarTrq::CorrectAngle(double& x) const {
  while (x - x_prev > Pi) x -= TwoPi;
  while (x - x_prev < -Pi) x += TwoPi;
}

void TSimScalarTrq::ReadBodyOrientations() {
  A10 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  A20 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
}

// Leaves x_ and x_prev alone, so asking for the angle does not disturb the turn counting, though
// the matrices and eVector are renewed.
double TSimScalarTrq::CurrentAngleValue() {
  ReadBodyOrientations();
  double x = 0, v = 0;
  if (OnGetCoordValue) {
    OnGetCoordValue(x, v, eVector);
  } else {
    x = GetcoordValue();
    CorrectAngle(x);
  }
  return x;
}

// Positive when body 2 turns faster about eVector than body 1; needs om1, om2 and eVector of the
// current evaluation.
double TSimScalarTrq::ComputeRelativeVelocity() { return (om2 - om1) * eVector; }

void TSimScalarTrq::Compute() {
  beT = LocalT();
  Force = TVector3(0.0);
  Moments[1] = Moments[2] = TVector3(0.0);
  if (!Enabled()) return;
  ReadBodyOrientations();
  om1 = SimBody1 ? SimBody1->GetOmi0Body() : TVector3(0.0);
  om2 = SimBody2->GetOmi0Body();
  double x = 0, v = 0;
  if (OnGetCoordValue) {
    OnGetCoordValue(x, v, eVector);
  } else {
    x = GetcoordValue();
    CorrectAngle(x);
    v = ComputeRelativeVelocity();
  }
  x_ = x;
  v_ = v;
  const bool parallel = ParallelForcePass();
  if (!parallel) {
    ScalarForceX = x;
    ScalarForceV = v;
  }
  ComputeLaw(x, v);
  Moments[2] = eVector * Value;
  // Negated while both are still in global axes; after the change to the axes of each body the two
  // vectors need no longer be opposite.
  Moments[1] = -Moments[2];
  // The moments are kept in the axes of the bodies that receive them, also
  // when the loads are applied later from the stored results.
  if (ibody1 > 0 && SimBody1) Moments[1] = Apply(SimBody1->GetAi0Body(), Moments[1]);
  if (ibody2 > 0) Moments[2] = Apply(SimBody2->GetAi0Body(), Moments[2]);
  if (!parallel) AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);
  if (UseJacobians && Stiff()) {
    double g2, g1;
    Weights(beTreeInfo(), g2, g1);
    // Same sign rule as for the bipolar force. A pure moment has no lever arm, so only the
    // rotation block is written.
    const double f = -g1 * dValueV - g2 * dValuex;
    if (f > 1e-20) {
      J11[2][2] = Outer(eVector, eVector * f);
      if (!parallel) StdAddJM2Bodies();
    } else {
      J11[2][2] = TMatrix3(0.0);
    }
  }
}

void TSimScalarTrq::RefreshExpressions(bool ForcesOnly) {
  if (!Enabled()) return;
  TSimBipolarFrc::RefreshExpressions(ForcesOnly);
  // The attachment frames are read again only in a full refresh, not when just the forces are
  // wanted.
  if (ForcesOnly) return;
  auto* t = dynamic_cast<model::TSTrq*>(Parent);
  if (!t || !t->Position[1] || !t->Position[2]) return;
  model::TSymbolicPosition& P1 = *t->Position[1];
  model::TSymbolicPosition& P2 = *t->Position[2];
  P1.Refresh();
  A11l = P1.Orientation();
  LocalPoints[1] = P1.Position();
  LocalPoints[2] = P2.Position();
  // With automatic detection, frame 2 is derived from frame 1 and the initial orientations, so the
  // angle is zero in that placement.
  if (!t->AutoDetection()) {
    P2.Refresh();
    A22l = P2.Orientation();
  } else if (SimBody1 && SimBody2) {
    // The frames coincide in the bodies' initial placement.
    A22l = Product(SimBody2->Ai0Body0, Product(Transposed(SimBody1->Ai0Body0), A11l));
  }
}

void TSimScalarTrq::AddForceWithoutComputing() { TSimBipolarFrc::AddForceWithoutComputing(); }

void TSimScalarTrq::SingleStepEnd() {
  TSimBipolarFrc::SingleStepEnd();
  // Only accepted steps move the reference; trial evaluations within a step all compare with the
  // same x_prev.
  x_prev = x_;
}

void TSimScalarTrq::SimulationStarts() {
  if (ForceElement && ForceElement->OnSimulationStarts) ForceElement->OnSimulationStarts();
  // The reference of the turn counting is the bodies' present placement,
  // not whatever the last run left in the matrices.
  ReadBodyOrientations();
  // No CorrectAngle here: the count restarts from the plain angle within one turn.
  x_prev = GetcoordValue();
  x_ = x_prev;
  SetNoForce();
}

// ------------------------------------------------------------- joint force

TSimJointFrc::TSimJointFrc(model::TBasicElement* AParent) : TSimCustomScalarFrc(AParent) {
  ET = nullptr;
  // A joint whose second body is the external one carries no force from this element; Compute
  // repeats the test.
  if (model::TJoint* J = InputJoint(); J && J->Body2() && J->Body2() == model::ExternalBody) SetEnabled(false);
  CoordFromGlobalArray = false;
  OnSimulationStarts = [this] { SimulationStarts(); };
}

model::TJoint* TSimJointFrc::InputJoint() const { return dynamic_cast<model::TJoint*>(Parent); }

void TSimJointFrc::SetForceType(model::TScalarForceType Value) {
  TSimCustomScalarFrc::SetForceType(Value);
  // ElementIndex packs two numbers: 20000005 gives the law index 5 here and the coordinate offset
  // 2 below. With numeric equations the whole index serves as the offset.
  if (ForceElement) ForceElement->SetindexForce(ElementIndex % 10000000);
  OnSimulationStarts = [this] { SimulationStarts(); };
  TSimSubsystem* S = GetSimSubsystem(isubsParent);
  if (!S) return;
  for (int j = 1; j <= S->JointCount() && j <= S->SimJointList.Count(); ++j) {
    TSimJoint* J = S->SimJointList.Get(j - 1);
    if (!J || J->Parent != Parent) continue;
    CoordinateIndex = J->sCoorIndex + (S->NumericEquations() ? ElementIndex : ElementIndex / 10000000);
    // -1 marks that NewSizes has not yet recorded the unshifted coordinate.
    fCoordinateIndex0 = -1;
    break;
  }
}

double TSimJointFrc::GetcoordValue() {
  TSimSubsystem* S = GetSimSubsystem(isubsParent);
  if (!S || !S->IntegrSet.pred_[1] || CoordinateIndex < 1 || CoordinateIndex > S->VarCount()) return 0;
  return S->IntegrSet.pred_[1][CoordinateIndex];
}

void TSimJointFrc::Compute() {
  beT = LocalT();
  Force = TVector3(0.0);
  TSimSubsystem* S = GetSimSubsystem(isubsParent);
  // In element-parallel mode without CoordFromGlobalArray, x_ and v_ keep the values they already
  // hold, so they must be set before the call.
  if (SolverMode != ElementParallelSolverMode || CoordFromGlobalArray) {
    if (S && S->IntegrSet.pred_[1] && S->IntegrSet.pred_[2] && CoordinateIndex >= 1 &&
        CoordinateIndex <= S->VarCount()) {
      x_ = S->IntegrSet.pred_[1][CoordinateIndex];
      v_ = S->IntegrSet.pred_[2][CoordinateIndex];
    }
  }
  if (!ParallelForcePass()) {
    ScalarForceX = x_;
    ScalarForceV = v_;
  }
  // Zeroed first, so a disabled force reports no value or slopes.
  dValuex = dValueV = Value = 0;
  model::TJoint* J = InputJoint();
  if (Enabled() && !(J && J->Body2() && J->Body2() == model::ExternalBody)) {
    ComputeLaw(x_, v_);
    double g2, g1;
    Weights(beTreeInfo(), g2, g1);
    if (SolverMode != ElementParallelSolverMode && UseJacobians && Stiff() && !(J && J->CutJoint()) && S &&
        CoordinateIndex >= 1 && CoordinateIndex <= int(S->JointJacobiVector.size()))
      S->JointJacobiVector[size_t(CoordinateIndex - 1)] -= g1 * dValueV + g2 * dValuex;
    if (ET) {
      // ET gets the same term with the same sign, or zero when no Jacobian is wanted; unlike the
      // joint vector, this does not depend on the solver mode or on a cut joint.
      ET->JacobianFactor = UseJacobians && Stiff() ? -g1 * dValueV - g2 * dValuex : 0.0;
      ET->ForceValue = Value;
      ET->Stiff = Stiff();
      ET->frcEnabled = true;
    }
  } else if (ET) {
    // All four fields are reset, so ET does not go on using the last enabled evaluation.
    ET->ForceValue = 0;
    ET->JacobianFactor = 0;
    ET->Stiff = false;
    ET->frcEnabled = false;
  }
}

int TSimJointFrc::GetLocalCoorIndex() const {
  model::TJoint* J = InputJoint();
  model::TGeneralizedJoint* G = J ? J->GeneralizedData() : nullptr;
  // The result counts from 1, so 0 is free to mean not found.
  if (!ET || !G) return 0;
  for (int k = 0; k < G->NDOF(); ++k)
    if (model::TET* et = G->GetETEnabledDOF(k); et && et->Data() == static_cast<model::TBasicElement*>(ET))
      return k + 1;
  return 0;
}

std::string TSimJointFrc::ForceName() const {
  return TSimCustomScalarFrc::ForceName() + " coordinate=" + std::to_string(GetLocalCoorIndex());
}

void TSimJointFrc::NewSizes() {
  model::TJoint* J = InputJoint();
  TSimSubsystem* S = GetSimSubsystem(isubsParent);
  if (!J || !J->CutJoint() || !S) return;
  // The shift is taken from the bound coordinate each time, so sizes that
  // change more than once never add the auxiliary count twice.
  if (fCoordinateIndex0 < 0) fCoordinateIndex0 = CoordinateIndex;
  // With a bound coordinate 7, an auxiliary count of 4 gives 11, and a later count of 6 gives 13
  // rather than 17.
  CoordinateIndex = fCoordinateIndex0 + S->NAuxVar();
}

}  // namespace zq::sim
