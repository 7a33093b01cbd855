/*
 * Replaces joints by stiff spring-dampers between two bodies, so that a joint becomes a force
 * whose free directions carry the joint's own forces. MakePJoint chooses the element for an input
 * joint and initialises it; SimulationStarts repeats Init from the start state. In a force
 * evaluation the points and axes are refreshed, the coordinates measured, loads about the global
 * origin formed and a 6 x 6 stiffness block filled. MultByJacobian then reuses those axes, factors
 * or the block for the solver's products, so it depends on the last ComputeForces. At step end the
 * measured or integrated coordinates go back to the subsystem, with the sign turned for a joint
 * the tree passes in reverse.
 */
#include "sim/parallel/PJoint.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/DyxSt.h"
#include "numerics/Orientation.h"
#include "sim/core/joints/SimCutPointPoint.h"
#include "sim/core/joints/SimCutRod.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// 4 pi^2: the penalty stiffness is (2 pi f)^2 m.
constexpr double FourPiSquared = 39.47841760435743;

// The applied force a joint makes to carry its block, points and enabled
// state; it computes nothing itself.
class TPJointCarrier : public TSimAppliedForce {
 public:
  TPJointCarrier() : TSimAppliedForce(nullptr) {}
  void Compute() override {}
};

// The simulation body of an input body for a joint of subsystem Subs; null
// for the base and a body outside the run.
TSimCustomBody* SimBodyOf(model::TBody* Body, int Subs) {
  if (!Body || Body == model::Base0Body) return nullptr;
  int i = 0, s = 0;
  TSimCustomBody* b = ResolveSimBody(Body, Subs, i, s);
  // Index 0 is the base, the item FirstBaseBody returns, so a body resolved there is treated as
  // ground, just like a missing one.
  return b && i > 0 ? b : nullptr;
}

TSimCustomBody* FirstBaseBody() {
  TSimSubsystem* ss = GetSimSubsystem(1);
  return ss ? ss->ArrayOfBody.GetItem(0) : nullptr;
}

TMatrix3 Outer(const TVector3& a, const TVector3& b) { return numerics::OuterProduct(a, b); }

void Unit(TVector3& v) { v.Normalize(); }

// The two reference vectors perpendicular to the unit axis e: e x z, or
// e x y when e lies within about 6 degrees of z.
void ReferenceVectors(const TVector3& e, TVector3& t1, TVector3& t2) {
  // The length of e x z is the sine of the angle to z, so the test below catches a near-parallel
  // axis before dividing by a tiny length. For e = (0, 0, 1) the result is t1 = (-1, 0, 0) and t2
  // = (0, -1, 0). t2 needs no normalising, as the cross product of two perpendicular unit vectors.
  t1 = e.x(TVector3(0, 0, 1));
  if (t1.abs() < 0.1) t1 = e.x(TVector3(0, 1, 0));
  Unit(t1);
  t2 = e.x(t1);
}

// The index in the input joint's own order of its coordinate Index as the
// tree passes the joint: the order is reversed for a reversed joint.
int InputCoordinate(model::TJoint* J, int Index) {
  // With three freedoms a reversed joint maps 0, 1, 2 to 2, 1, 0; applying the function twice
  // gives back the index.
  return J && J->direction < 0 ? J->NDOF() - 1 - Index : Index;
}

model::TET* CoordinateET(model::TJoint* J, int Index) {
  model::TGeneralizedJoint* g = J ? J->GeneralizedData() : nullptr;
  return g ? g->GetETCoordinate(InputCoordinate(J, Index)) : nullptr;
}

// The direction of the joint's coordinate Index (from 0, in the order the
// tree passes the joint), in the axes of the body the tree passes first,
// normalised; a frame whose third axis is that direction in A.
TVector3 CoordinateDirection(model::TJoint* J, int Index, TMatrix3* A = nullptr) {
  TVector3 e(0.0), p(0.0);
  TMatrix3 F(1.0);
  if (J && J->direction < 0) {
    // A reversed joint's kinematics go from its second body to its first,
    // over the transformations in reverse order. The axis of a
    // transformation lies in the frame that the transformations after it
    // reach from the second body: those alone are walked.
    if (model::TET* et = CoordinateET(J, Index)) {
      model::TGeneralizedJoint* g = J->GeneralizedData();
      std::vector<bool> enabled;
      bool before = true;
      for (model::TET* t : g->ETList) {
        enabled.push_back(t->Enabled());
        // The flag drops only after the wanted transformation has been disabled itself. In a list
        // of three, asking for the second disables the first two and leaves the third to be
        // walked.
        if (before) t->SetEnabled(false);
        if (t == et) before = false;
      }
      J->CalcRelativeKinematics(false, false);
      const TMatrix3 P = J->A12();
      // The enabled states are put back and the kinematics computed again, so the joint leaves
      // with its full transform and not the partial one used for P.
      for (size_t i = 0; i < enabled.size(); ++i) g->ETList[int32_t(i)]->SetEnabled(enabled[i]);
      J->CalcRelativeKinematics(false, false);
      const TVector3 axis = et->Axis();
      e = P.mul_v(axis);
      numerics::RotationBetweenVectors(axis, TVector3(0, 0, 1), F);
      F = P.mul(F);
    }
  } else if (J) {
    J->CalcCoordinateVectorPoint(Index, e, p, F, true);
  }
  Unit(e);
  if (A) *A = F;
  return e;
}

// The axis e1 and its reference vectors t11, t12, fixed in the first body,
// carried into the second body's axes at the start (e2, t21, t22). Without a
// second body these are global and become the current global copies once;
// without a first body the first body's vectors are global and do.
void CarryAxisFrame(const TSimCustomBody* B1, const TSimCustomBody* B2, const TVector3& e1, const TVector3& t11,
                    const TVector3& t12, TVector3& e2, TVector3& t21, TVector3& t22, TVector3& e10, TVector3& t110,
                    TVector3& t120, TVector3& e20, TVector3& t210, TVector3& t220) {
  const TMatrix3 A1 = B1 ? B1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = B2 ? B2->GetAi0Body() : TMatrix3(1.0);
  if (B1 && B2) {
    // GetAi0Body takes global vectors to body axes, so this product leads from the first body's
    // axes through global to the second's. The vectors of both sides therefore coincide in space
    // at the start, and a measured angle begins at zero.
    const TMatrix3 A21 = A2.mul(A1.T());
    e2 = A21.mul_v(e1);
    t21 = A21.mul_v(t11);
    t22 = A21.mul_v(t12);
  } else if (B1) {
    e20 = e2 = A1.T_mul(e1);
    t210 = t21 = A1.T_mul(t11);
    t220 = t22 = A1.T_mul(t12);
  } else {
    e2 = A2.mul_v(e1);
    t21 = A2.mul_v(t11);
    t22 = A2.mul_v(t12);
    // The first body is ground, so its vectors are already global. The later refreshes skip a
    // missing body, and these copies stay valid for the whole run.
    e10 = e1;
    t110 = t11;
    t120 = t12;
  }
}

// Direction[0..2] -= t, Direction[3..5] -= r, of the Size increments the
// body has: a planar or one-dimensional body's vector is shorter than six,
// and the memory behind it belongs to other elements, which other workers
// may be writing.
void SubtractFrom(double* Direction, int Size, const TVector3& t, const TVector3& r) {
  // Two separate bounds keep the halves apart: with Size = 3 the first loop writes entries 0 to 2
  // and the second writes none. The vectors count from 1, the array from 0.
  for (int i = 0; i < 3 && i < Size; ++i) Direction[i] -= t[i + 1];
  for (int i = 0; i < 3 && i + 3 < Size; ++i) Direction[i + 3] -= r[i + 1];
}

// The full product of the block with the other body's vector.
void SubtractBlockProduct(const TJacobiBlock& J, const TVector3& D1, const TVector3& D2, double* Direction, int Size) {
  SubtractFrom(Direction, Size, J[1][1].mul_v(D1).add(J[1][2].mul_v(D2)), J[2][1].mul_v(D1).add(J[2][2].mul_v(D2)));
}

}  // namespace

TSimJointFrc* FindPJointForce(const TSimJoint& Joint, model::TET* Et) {
  model::TETtvrv* d = Et ? Et->TvRv() : nullptr;
  if (!d || !d->jointForce || !d->jointForce->Force()) return nullptr;
  TSimSubsystem* ss = GetSimSubsystem(Joint.jSubs);
  if (!ss) return nullptr;
  // Finds the run's force by identity of its input force. Entries of other types are skipped by
  // the cast, and null means that the coordinate has no joint force.
  for (int i = 0; i < ss->JointFrcList.Count(); ++i)
    if (auto* f = dynamic_cast<TSimJointFrc*>(ss->JointFrcList.Get(i)); f && f->FrcParent == d->jointForce->Force())
      return f;
  return nullptr;
}

// ------------------------------------------------------------ TPJoint

TPJoint::TPJoint(TSimJoint* aSimJoint, TPZQObject* aOwner, int aCoordSize, TSimAppliedForce* aSimForce,
                 bool KeepBodyOrder)
    : TPForce(aSimJoint, aOwner), SimJoint(aSimJoint) {
  CoordSize = aCoordSize;
  // CoordSize is assigned only after the base constructor has run, so the arrays are made again
  // for the joint's own number of coordinates.
  CreateArrays();
  Freq = PPFrequency;
  Beta = PPDampingRatio;
  InpJoint = aSimJoint ? aSimJoint->jdata : nullptr;
  const int subs = aSimJoint ? aSimJoint->jSubs : 1;
  SimBody1 = InpJoint ? SimBodyOf(InpJoint->Body1(), subs) : nullptr;
  SimBody2 = InpJoint ? SimBodyOf(InpJoint->Body2(), subs) : nullptr;
  // For a reversed joint the tree passes the second input body first, and SimBody1 must be the
  // first one passed. The general joint asks to keep the input order and handles the reversal in
  // its constraint.
  if (InpJoint && InpJoint->direction < 0 && !KeepBodyOrder) std::swap(SimBody1, SimBody2);
  SimForce = aSimForce;
  if (!SimForce) {
    fOwnForce = std::make_unique<TPJointCarrier>();
    SimForce = fOwnForce.get();
    SimForce->ForceComputed = true;
    SimForce->SetStiff(true);
    // The carrier gets the base body in place of a missing one, while the element's own SimBody1
    // and SimBody2 stay null. Null is what the methods here test to recognise ground.
    SimForce->SimBody1 = SimBody1 ? SimBody1 : FirstBaseBody();
    SimForce->SimBody2 = SimBody2 ? SimBody2 : FirstBaseBody();
    SimForce->SetEnabled(true);
  }
  Stiff = true;
  isubs = subs;
}

TPJoint::~TPJoint() = default;

std::string TPJoint::GetPParentName() const { return InpJoint ? InpJoint->GetFullName() : ClassName(); }

void TPJoint::SetPointBlock(const TVector3& r, double k) {
  // Stiffness k against the displacement of a point at r, written for a translation at the global
  // origin and a rotation about it. The point moves by D1 + D2 x r, which gives k, -k ~r, k ~r and
  // -k ~r ~r. For k = 10 and r = (0, 0, 2) the rotational part is diag(40, 40, 0): turning about z
  // does not move the point. The blocks are overwritten, so further terms must be added after this
  // call.
  TJacobiBlock& J = SimForce->J11;
  J[1][1] = TMatrix3(k);
  const TMatrix3 w = numerics::VectorTilda(r.mul_r(-k));
  J[1][2] = w;
  J[2][1] = w.T();
  J[2][2] = w.mul(numerics::VectorTilda(r)).Symmetrized();
}

void TPJoint::Init() {
  Freq = PPFrequency;
  Beta = PPDampingRatio;
  if (InpJoint) InpJoint->CalcRelativeKinematics(false, false);
  // The joint's own constants are taken as a set once its linear stiffness is positive; the other
  // three are then used as they stand, even if zero.
  if (SimJoint && SimJoint->ppStiffness > 0) {
    cStiffL = SimJoint->ppStiffness;
    cDissL = SimJoint->ppDamping;
    cStiffA = SimJoint->ppAStiffness;
    cDissA = SimJoint->ppADamping;
  } else {
    double m = 0, J = 0;
    for (TPCustomBody* p : {PBody1, PBody2}) {
      TPCustomBody* main = p ? p->MainParent() : nullptr;
      if (!main) continue;
      // The larger of the two composite masses sets the scale, so the constraint is stiff enough
      // for the heavier side. Ground contributes nothing, and the fallbacks of 1 below keep the
      // constants nonzero when neither side has mass or inertia.
      m = std::max(m, main->PBodyMass);
      if (p->SimBody) J = std::max(J, main->PBodyInertiaMatrix.Trace());
    }
    if (m == 0) m = 1;
    if (J == 0) J = 1;
    // With a frequency of 10 and a mass of 2 this gives about 7896; a damping ratio of 0.5 then
    // gives a damping of about 125.7.
    cStiffL = Freq * FourPiSquared * Freq * m;
    cDissL = Beta * 2 * std::sqrt(cStiffL * m);
    cStiffA = Freq * FourPiSquared * Freq * J;
    cDissA = Beta * 2 * std::sqrt(cStiffA * J);
  }
  // The joint points: the input joint's point on the first body, the same
  // place in the second body's axes.
  const model::TZQMBSObject* model = SimJoint ? SimJoint->JointModel() : nullptr;
  ro1 = InpJoint ? InpJoint->JointPoint() : TVector3(0.0);
  TVector3 g(0.0);
  const int p1 = SimForce->IndexPoints[1], p2 = SimForce->IndexPoints[2];
  if (SimBody1) {
    SimBody1->GetBodyPoint(ro1, g, p1, false);
  } else {
    if (model && InpJoint && InpJoint->Body1() == model::Base0Body)
      ro1 = model->baseOrientation.mul_v(ro1).add(model->basePosition);
    g = ro1;
  }
  // The global point of the first side is expressed in the second body's axes, so both joint
  // points coincide at the start and the penalty force begins at zero.
  ro2 = SimBody2 ? SimBody2->GetAi0Body().mul_v(g.sub(SimBody2->GetRi0Body())) : g;
  // The two bodies are saved and written back around SetIndices, so the carrier keeps the ones the
  // constructor chose, whatever the call resolves from the input joint. A force passed in from
  // outside is left alone here.
  if (fOwnForce) {
    TSimCustomBody *b1 = SimForce->SimBody1, *b2 = SimForce->SimBody2;
    SimForce->Parent = InpJoint;
    SimForce->SetIndices();
    SimForce->SimBody1 = b1;
    SimForce->SimBody2 = b2;
  }
  SimForce->LocalPoints[1] = ro1;
  SimForce->LocalPoints[2] = ro2;
  if (SimBody1)
    SimBody1->GetBodyOrientation(ro1, A10, p1, false);
  else
    A10 = model ? model->baseOrientation.T() : TMatrix3(1.0);
  if (SimBody2)
    SimBody2->GetBodyOrientation(ro2, A20, p2, false);
  else
    A20 = TMatrix3(1.0);
}

void TPJoint::SimulationStarts() {
  TPForce::SimulationStarts();
  // The call is virtual and runs the derived joint's whole Init again, with the settings and body
  // positions of the start of the run rather than those at construction.
  Init();
}

void TPJoint::ComputeAtJointPoints() {
  // One side: the orientation, position, velocity and angular velocity of
  // the body at its joint point; the ground's for a missing body.
  auto side = [](const TSimCustomBody* B, const TVector3& ro, int Point, TMatrix3& A, TVector3& r, TVector3& v,
                 TVector3& om) {
    if (!B) {
      A = TMatrix3(1.0);
      r = ro;
      v = om = TVector3(0.0);
      return;
    }
    B->GetBodyOrientation(ro, A, Point, false);
    B->GetBodyPoint(ro, r, Point, false);
    B->GetBodyVeloc(ro, v, Point, false);
    B->GetBodyAngVel(ro, om, Point);
  };
  side(SimBody1, ro1, SimForce->IndexPoints[1], A10, r1, v1, om1);
  side(SimBody2, ro2, SimForce->IndexPoints[2], A20, r2, v2, om2);
  // The global points are stored in the carried force as well, because StepEnd takes the arm of
  // the reaction moment from there.
  SimForce->GlobalPoints[1] = r1;
  SimForce->GlobalPoints[2] = r2;
}

void TPJoint::ReadPlaces(TPPlaceStep Step, TPPlaces& Places) const {
  TPForce::ReadPlaces(Step, Places);
  if (Step != ppsForces) return;
  // One range covers the fields from ro1 to the end of cDissA. It depends on their declaration
  // order: a field read by the force step but declared outside this stretch needs an entry of its
  // own.
  Places.AddRange(&ro1, size_t(reinterpret_cast<const char*>(&cDissA + 1) - reinterpret_cast<const char*>(&ro1)));
  Places.AddRange(&Force1, 4 * sizeof(TVector3));
  Places.Add(&JacobianFactorL);
  Places.Add(&SimBody1);
  for (const TSimCustomBody* c : {SimBody1, SimBody2})
    if (c) {
      Places.Add(&c->OnGetBodyOrientation);
      Places.Add(&c->Ai0Presented);
      const auto* b = dynamic_cast<const TSimRigidBody*>(c);
      if (!b) continue;
      Places.Add(&b->Ri0);
      Places.AddRange(&b->Ai0, sizeof(b->Ai0));
      Places.Add(&b->Vi0);
      Places.Add(&b->Omi0);
    }
  if (SimForce) {
    Places.Add(SimForce);
    Places.AddRange(&SimForce->J11, sizeof(SimForce->J11));
    Places.Add(&SimForce->GlobalPoints);
    Places.Add(&SimForce->IndexPoints);
  }
  for (const std::vector<double>& row : LJF12) Places.AddRange(row.data(), row.size() * sizeof(double));
}

void TPJoint::ComputeAccelerations() {
  if (SimJoint) SimJoint->jForce = Force1;
}

void TPJoint::StepEnd() {
  ComputeAccelerations();
  if (!SimJoint) return;
  SimJoint->jForce = Force1;
  // Moment1 is about the global origin; subtracting the moment of the force moves it to the joint
  // point. A force (0, 0, 10) at (2, 0, 0) accounts for (0, -20, 0) of the origin moment.
  SimJoint->jMoment = Moment1.sub(SimForce->GlobalPoints[1].x(Force1));
}

double TPJoint::CoordinateSign() const { return InpJoint && InpJoint->direction < 0 ? -1.0 : 1.0; }

double* TPJoint::SubsystemEntry(int Array, int k) const {
  TSimSubsystem* ss = SimJoint ? GetSimSubsystem(SimJoint->jSubs) : nullptr;
  if (!ss) return nullptr;
  // The subsystem's arrays count from 1. With sCoorIndex = 4, the joint's second coordinate (k =
  // 1) is entry 6. An index outside the subsystem gives null, which Get reads as 0 and Put
  // ignores.
  const int i = SimJoint->sCoorIndex + 1 + k;
  if (i < 1 || i > ss->VarCount()) return nullptr;
  numerics::VectRPtr v;
  // Selects coordinates (0), velocities (1), predicted coordinates (2), predicted velocities (3)
  // or accelerations (4); the joints here use these numbers directly.
  switch (Array) {
    case 0: v = ss->xss[1]; break;
    case 1: v = ss->xss[2]; break;
    case 2: v = ss->IntegrSet.pred_[1]; break;
    case 3: v = ss->IntegrSet.pred_[2]; break;
    case 4: v = ss->IntegrSet.dx[3]; break;
    default: return nullptr;
  }
  return v ? &v[i] : nullptr;
}

namespace {
void Put(double* Entry, double Value) {
  if (Entry) *Entry = Value;
}
double Get(const double* Entry) { return Entry ? *Entry : 0.0; }
}  // namespace

// ------------------------------------------------------------ TPSphericalJoint

TPSphericalJoint::TPSphericalJoint(TSimJoint* aSimJoint, TPZQObject* aOwner, int aCoordSize)
    : TPJoint(aSimJoint, aOwner, aCoordSize) {}

void TPSphericalJoint::ComputeForces() {
  ComputeAtJointPoints();
  // Body 1 is pulled towards body 2's point and body 2 gets the opposite force. Both moments use
  // the arm r2, so the pair cancels about the origin exactly, even while the two points are
  // slightly apart.
  Force1 = r2.sub(r1).mul_r(cStiffL).add(v2.sub(v1).mul_r(cDissL));
  Force2 = Force1.mul_r(-1);
  Moment2 = r2.x(Force2);
  Moment1 = Moment2.mul_r(-1);
  // The step-weighted stiffness: damping enters with GAlpha and stiffness with GAlpha2, since a
  // solution changes velocities and coordinates by these two factors. The other joints form their
  // kL and kA in the same way.
  const double k = GAlpha() * cDissL + GAlpha2() * cStiffL;
  JacobianFactorL = k;
  SetPointBlock(r1, k);
  // A derived joint calls this method first and then adds its own terms to the block, so it has to
  // call ComputeJacobians itself at the end. Running it here would process an incomplete block.
  if (typeid(*this) == typeid(TPSphericalJoint)) ComputeJacobians();
}

bool TPSphericalJoint::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  TVector3 D1, D2;
  // GetD supplies the other body's translation and rotation parts; false means that there is
  // nothing to couple, and Direction stays untouched.
  if (!GetD(Body, D1, D2, Transpose)) return false;
  const double k = JacobianFactorL;
  const TVector3 u = D1.add(D2.x(r1));
  // The same product as with the point block, written out as a force on the relative displacement
  // and its moment. It is subtracted because the coupling between two bodies is the negative of
  // the block on the diagonal.
  SubtractFrom(Direction, Body.KinemSize, u.mul_r(k), r1.x(u).mul_r(k));
  return true;
}

// ------------------------------------------------------------ TP1DOFJoint

TP1DOFJoint::TP1DOFJoint(TSimJoint* aSimJoint, TPZQObject* aOwner) : TPSphericalJoint(aSimJoint, aOwner, 1) {
  if (SimJoint) JointForce = FindPJointForce(*SimJoint, CoordinateET(InpJoint, 0));
}

void TP1DOFJoint::Init() {
  TPSphericalJoint::Init();
  e1 = CoordinateDirection(InpJoint, 0);
}

void TP1DOFJoint::ComputeAtJointPoints() {
  TPSphericalJoint::ComputeAtJointPoints();
  // Only a side with a body is refreshed; on the ground side the global axis left by Init still
  // holds.
  if (SimBody1) e10 = A10.T_mul(e1);
  if (SimBody2) e20 = A20.T_mul(e2);
}

void TP1DOFJoint::SetInitialCoordinates() {
  const double s = CoordinateSign();
  // LocalX0 keeps the subsystem's start value. Later measurements give the change since the start
  // and add it, so a joint that starts at 0.3 goes on from 0.3 although its points and axes
  // coincide.
  LocalX0 = LocalX = s * Get(SubsystemEntry(0, 0));
  LocalV = s * Get(SubsystemEntry(1, 0));
  if (CoordSize > 0) {
    X[0] = LocalX;
    V[0] = LocalV;
  }
}

void TP1DOFJoint::SingleStepEnd() {
  TPSphericalJoint::SingleStepEnd();
  const double s = CoordinateSign();
  Put(SubsystemEntry(2, 0), s * LocalX);
  Put(SubsystemEntry(3, 0), s * LocalV);
  if (CoordSize > 0) {
    // The integrated coordinate is replaced by the one measured from the bodies, also in the saved
    // states, so the two cannot drift apart over many steps.
    X[0] = WX[0][0] = LocalX;
    V[0] = WV[0][0] = LocalV;
  }
}

void TP1DOFJoint::StepEnd() {
  // Measuring comes first because the base call below takes the global points from this evaluation
  // for the reaction moment.
  MeasureCoordinates();
  TPSphericalJoint::StepEnd();
  const double s = CoordinateSign();
  Put(SubsystemEntry(0, 0), s * LocalX);
  Put(SubsystemEntry(1, 0), s * LocalV);
}

void TP1DOFJoint::ComputeAccelerations() {
  TPSphericalJoint::ComputeAccelerations();
  if (CoordSize > 0) Put(SubsystemEntry(4, 0), CoordinateSign() * PA[0]);
}

double TP1DOFJoint::ApplyJointForce() {
  if (!JointForce || !JointForce->Enabled()) {
    JacobianFactor = 0;
    return 0;
  }
  // The force acts on the subsystem's coordinate.
  const double s = CoordinateSign();
  // The sign is applied to both input and output. With s = -1, LocalX = 0.1 and a spring of 100,
  // the force sees -0.1, returns 10, and -10 comes back, opposing the motion. In the stiffness the
  // two signs cancel, so JacobianFactor has none.
  JointForce->x_ = s * LocalX;
  JointForce->v_ = s * LocalV;
  JointForce->Compute();
  // The derivatives of a restoring force are negative, so the minus signs make the step-weighted
  // stiffness positive for an ordinary spring and damper.
  if (JointForce->Stiff()) JacobianFactor = -GAlpha() * JointForce->dValueV - GAlpha2() * JointForce->dValuex;
  return s * JointForce->Value;
}

// ------------------------------------------------------------ TPRotationalJoint

void TPRotationalJoint::Init() {
  TP1DOFJoint::Init();
  // The pair t11, t12 spans the plane across the axis and serves as the dial on which the angle is
  // read. It must exist before CarryAxisFrame copies it to the second body.
  ReferenceVectors(e1, t11, t12);
  CarryAxisFrame(SimBody1, SimBody2, e1, t11, t12, e2, t21, t22, e10, t110, t120, e20, t210, t220);
  JacobianFactor = 0;
}

void TPRotationalJoint::ComputeAtJointPoints() {
  TP1DOFJoint::ComputeAtJointPoints();
  if (SimBody1) {
    t110 = A10.T_mul(t11);
    t120 = A10.T_mul(t12);
  }
  if (SimBody2) {
    t210 = A20.T_mul(t21);
    t220 = A20.T_mul(t22);
  }
}

void TPRotationalJoint::MeasureAngle(const TVector3& om) {
  LocalV = om.mul(e10);
  // The angle of body 2's reference vector in body 1's pair, added to the start value. The
  // previous turn is passed as the reference, so LocalX must not be reset between evaluations or a
  // joint that has turned far would lose its count.
  LocalX = LocalX0 + numerics::ArcTan2NearReference(t120.mul(t210), t110.mul(t210), LocalX - LocalX0);
}

void TPRotationalJoint::ComputeForces() {
  TPSphericalJoint::ComputeForces();
  // The torque turns body 2's axis towards body 1's, with the sine of the tilt as its size: a tilt
  // of 0.01 rad gives about 0.01 times cStiffA.
  TVector3 T = e20.x(e10).mul_r(cStiffA);
  const TVector3 om = om2.sub(om1);
  MeasureAngle(om);
  if (CoordSize > 0) {
    PX[0] = LocalX;
    PV[0] = LocalV;
  }
  // The coordinate must already be measured here, since the joint force reads LocalX and LocalV.
  // The call also sets the JacobianFactor used in the block below.
  T.is_self_add(e10.mul_r(ApplyJointForce()));
  // The spin about the axis is removed before damping, so the penalty does not brake the free
  // rotation.
  T.is_self_sub(om.sub(e10.mul_r(LocalV)).mul_r(cDissA));
  if (SimBody2) Moment2.is_self_add(T);
  if (SimBody1) Moment1.is_self_sub(T);
  const double kA = GAlpha() * cDissA + GAlpha2() * cStiffA;
  JacobianFactorA = kA;
  TMatrix3& J22 = SimForce->J11[2][2];
  // Rotational stiffness is kA across the axis and JacobianFactor along it. With kA = 1000 and
  // JacobianFactor = 50, taking 950 off along e10 leaves the 50. The base call has just rewritten
  // the block, so these terms do not pile up from one evaluation to the next.
  J22 = J22.add(TMatrix3(kA)).sub(Outer(e10, e10).mul_r(kA - JacobianFactor));
  ComputeJacobians();
}

bool TPRotationalJoint::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  TVector3 D1, D2;
  if (!GetD(Body, D1, D2, Transpose)) return false;
  const double kL = JacobianFactorL, kA = JacobianFactorA;
  const TVector3 u = D1.add(D2.x(r1));
  // Repeats the block's three rotational terms without forming matrices; a term added to the block
  // in ComputeForces has to be added here too, or the products no longer match it.
  const TVector3 m = r1.x(u).mul_r(kL).add(D2.mul_r(kA)).sub(e10.mul_r((kA - JacobianFactor) * e10.mul(D2)));
  SubtractFrom(Direction, Body.KinemSize, u.mul_r(kL), m);
  return true;
}

void TPRotationalJoint::MeasureCoordinates() {
  ComputeAtJointPoints();
  MeasureAngle(om2.sub(om1));
}

void TPRotationalJoint::ComputePrediction() {
  TVector3 w1(0.0), w2(0.0);
  if (SimBody1) {
    // Works from the bodies' own orientation and spin and does not evaluate the joint points. Only
    // the vectors that MeasureAngle needs, and e20, are refreshed.
    const TMatrix3 A = SimBody1->GetAi0Body();
    e10 = A.T_mul(e1);
    t110 = A.T_mul(t11);
    t120 = A.T_mul(t12);
    w1 = SimBody1->GetOmi0Body();
  }
  if (SimBody2) {
    const TMatrix3 A = SimBody2->GetAi0Body();
    e20 = A.T_mul(e2);
    t210 = A.T_mul(t21);
    w2 = SimBody2->GetOmi0Body();
  }
  MeasureAngle(w2.sub(w1));
  Put(SubsystemEntry(2, 0), CoordinateSign() * LocalX);
  Put(SubsystemEntry(3, 0), CoordinateSign() * LocalV);
}

// ------------------------------------------------------------ TPTranslationalJoint

void TPTranslationalJoint::Init() {
  TP1DOFJoint::Init();
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  if (SimBody1 && SimBody2) {
    e2 = A2.mul(A1.T()).mul_v(e1);
    // Keeps the start orientation of one body against the other, with the identity standing for
    // ground. ComputeForces compares the current orientations with it, so the bodies may be
    // mounted at any relative angle without a moment at the start.
    A120 = A1.mul(A2.T());
  } else if (SimBody1) {
    A120 = A1;
    e20 = e2 = A1.T_mul(e1);
  } else {
    A120 = A2.T();
    e2 = A2.mul_v(e1);
    e10 = e1;
  }
  JacobianFactor = 0;
}

void TPTranslationalJoint::ComputeForces() {
  ComputeAtJointPoints();
  const TVector3 e = e10;
  const TVector3 d = r2.sub(r1), u = v2.sub(v1);
  LocalV = u.mul(e);
  LocalX = d.mul(e) + LocalX0;
  // The offset and the relative velocity are split along and across the axis. Only the parts
  // across it meet the penalty; the part along it is the free slide.
  const TVector3 dn = d.sub(e.mul_r(d.mul(e))), un = u.sub(e.mul_r(LocalV));
  if (CoordSize > 0) {
    PX[0] = LocalX;
    PV[0] = LocalV;
  }
  Force2 = dn.mul_r(-cStiffL).sub(un.mul_r(cDissL));
  // A disabled joint force adds nothing, as on the other joints.
  Force2.is_self_add(e.mul_r(ApplyJointForce()));
  TMatrix3 R(1.0);
  if (SimBody1) R = A10.T();
  // This product is the identity while the bodies keep their start orientation relative to each
  // other. Its skew part is then taken as a small rotation vector, so the moment is linear and
  // meant for the small tilts that a stiff joint allows.
  R = R.mul(A120);
  if (SimBody2) R = R.mul(A20);
  const TVector3 theta = numerics::TildaToVector(R);
  Moment2 = theta.mul_r(cStiffA).add(om1.sub(om2).mul_r(cDissA));
  // The moment of the complete Force2, joint force included, is added about the global origin. It
  // has to come before the first body's load is derived from the second's.
  Moment2.is_self_add(r2.x(Force2));
  NegateForBody1();
  const double kL = GAlpha() * cDissL + GAlpha2() * cStiffL;
  const double kA = GAlpha() * cDissA + GAlpha2() * cStiffA;
  JacobianFactorL = kL;
  JacobianFactorA = kA;
  SetPointBlock(r2, kL);
  TJacobiBlock& J = SimForce->J11;
  const TVector3 ge = e, gr = r2.x(e);
  // SetPointBlock has put kL in every direction. Subtracting this multiple of the axis's own outer
  // product leaves JacobianFactor along the slide: with kL = 1000 and JacobianFactor = 50, f is
  // 950. The vector (e, r2 x e) is the axis as seen by the translation and the rotation about the
  // origin, so all four sub-blocks change together.
  const double f = kL - JacobianFactor;
  J[1][1] = J[1][1].sub(Outer(ge, ge).mul_r(f));
  J[1][2] = J[1][2].sub(Outer(ge, gr).mul_r(f));
  J[2][1] = J[2][1].sub(Outer(gr, ge).mul_r(f));
  J[2][2] = J[2][2].sub(Outer(gr, gr).mul_r(f)).add(TMatrix3(kA));
  ComputeJacobians();
}

void TPTranslationalJoint::MeasureCoordinates() {
  ComputeAtJointPoints();
  LocalV = v2.sub(v1).mul(e10);
  LocalX = r2.sub(r1).mul(e10) + LocalX0;
}

bool TPTranslationalJoint::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  TVector3 D1, D2;
  if (!GetD(Body, D1, D2, Transpose)) return false;
  const double kL = JacobianFactorL, kA = JacobianFactorA;
  const TVector3 u = D1.add(D2.x(r2));
  // The displacement at r2 is weighted by kL across the axis and by JacobianFactor along it, the
  // same split as in the block. The rotation then adds kA in all directions, since no turning is
  // free here.
  const TVector3 up = u.mul_r(kL).sub(e10.mul_r((kL - JacobianFactor) * e10.mul(u)));
  SubtractFrom(Direction, Body.KinemSize, up, r2.x(up).add(D2.mul_r(kA)));
  return true;
}

// ------------------------------------------------------------ TPCylindricJoint

TPCylindricJoint::TPCylindricJoint(TSimJoint* aSimJoint, TPZQObject* aOwner) : TPJoint(aSimJoint, aOwner, 2) {
  model::TET* first = CoordinateET(InpJoint, 0);
  // The members keep the slide at index 1 and the turn at index 2. The type of the first
  // coordinate tells whether the joint's own order is the same, and the swap below brings the
  // joint forces into line.
  TranslationalFirst = first && (first->ETType() == model::etTV || first->ETType() == model::etTT);
  for (int k = 0; k < 2 && SimJoint; ++k) {
    model::TET* et = CoordinateET(InpJoint, k);
    if (et && (et->ETType() == model::etTV || et->ETType() == model::etRV))
      JointForce[k + 1] = FindPJointForce(*SimJoint, et);
  }
  if (!TranslationalFirst) std::swap(JointForce[1], JointForce[2]);
}

void TPCylindricJoint::Init() {
  TPJoint::Init();
  // Slide and turn share one axis, so the direction of the first coordinate serves for both.
  e1 = CoordinateDirection(InpJoint, 0);
  ReferenceVectors(e1, t11, t12);
  CarryAxisFrame(SimBody1, SimBody2, e1, t11, t12, e2, t21, t22, e10, t110, t120, e20, t210, t220);
  JacobianFactor[1] = JacobianFactor[2] = 0;
}

void TPCylindricJoint::SetInitialCoordinates() {
  const double s = CoordinateSign();
  for (int i = 1; i <= 2; ++i) {
    LocalX0[i] = LocalX[i] = s * Get(SubsystemEntry(0, Offset(i)));
    LocalV[i] = s * Get(SubsystemEntry(1, Offset(i)));
    if (CoordSize > 1) {
      // The element's arrays use the slide-first order too, whereas the subsystem is addressed
      // through Offset, which allows for a joint that turns first.
      X[size_t(i - 1)] = WX[0][size_t(i - 1)] = LocalX[i];
      V[size_t(i - 1)] = WV[0][size_t(i - 1)] = LocalV[i];
    }
  }
}

void TPCylindricJoint::StepEnd() {
  MeasureCoordinates();
  const double s = CoordinateSign();
  for (int i = 1; i <= 2; ++i) {
    Put(SubsystemEntry(0, Offset(i)), s * LocalX[i]);
    Put(SubsystemEntry(1, Offset(i)), s * LocalV[i]);
  }
  TPJoint::StepEnd();
}

void TPCylindricJoint::ComputeAccelerations() {
  TPJoint::ComputeAccelerations();
  if (CoordSize > 1)
    for (int i = 1; i <= 2; ++i) Put(SubsystemEntry(4, Offset(i)), CoordinateSign() * PA[size_t(i - 1)]);
}

void TPCylindricJoint::ComputeForces() {
  ComputeAtJointPoints();
  if (SimBody1) {
    e10 = A10.T_mul(e1);
    t110 = A10.T_mul(t11);
    t120 = A10.T_mul(t12);
  }
  if (SimBody2) {
    e20 = A20.T_mul(e2);
    t210 = A20.T_mul(t21);
  }
  const TVector3 e = e10;
  const TVector3 d = r2.sub(r1), u = v2.sub(v1);
  LocalV[1] = u.mul(e);
  LocalX[1] = d.mul(e) + LocalX0[1];
  const TVector3 dn = d.sub(e.mul_r(d.mul(e))), un = u.sub(e.mul_r(LocalV[1]));
  Force2 = dn.mul_r(-cStiffL).sub(un.mul_r(cDissL));
  // The joint force of index i at the current coordinate as the subsystem
  // counts it: its value along the joint's own coordinate, and its
  // step-weighted stiffness when it is stiff.
  const double sign = CoordinateSign();
  // Each call must follow the measurement of its own coordinate: index 1 after LocalX[1], index 2
  // after LocalX[2]. Both come before CalcJacobian, which reads the two factors set here.
  auto jointForce = [&](int i) {
    TSimJointFrc* f = JointForce[i];
    if (!f || !f->Enabled()) return 0.0;
    f->x_ = sign * LocalX[i];
    f->v_ = sign * LocalV[i];
    f->Compute();
    if (f->Stiff()) JacobianFactor[i] = -GAlpha() * f->dValueV - GAlpha2() * f->dValuex;
    return sign * f->Value;
  };
  Force2.is_self_add(e.mul_r(jointForce(1)));
  Moment2 = r2.x(Force2);
  TVector3 T = e20.x(e).mul_r(cStiffA);
  const TVector3 om = om2.sub(om1);
  LocalV[2] = om.mul(e);
  LocalX[2] = LocalX0[2] + numerics::ArcTan2NearReference(t120.mul(t210), t110.mul(t210), LocalX[2] - LocalX0[2]);
  if (CoordSize > 1) {
    PX[0] = LocalX[1];
    PX[1] = LocalX[2];
    PV[0] = LocalV[1];
    PV[1] = LocalV[2];
  }
  T.is_self_add(e.mul_r(jointForce(2)));
  // As in the rotational joint, only the spin across the axis is damped. The rate about the axis
  // was measured above and is left to the joint force.
  T.is_self_sub(om.sub(e.mul_r(LocalV[2])).mul_r(cDissA));
  Moment2.is_self_add(T);
  NegateForBody1();
  JacobianFactorL = GAlpha() * cDissL + GAlpha2() * cStiffL;
  JacobianFactorA = GAlpha() * cDissA + GAlpha2() * cStiffA;
  CalcJacobian();
  ComputeJacobians();
}

void TPCylindricJoint::MeasureCoordinates() {
  ComputeAtJointPoints();
  if (SimBody1) {
    e10 = A10.T_mul(e1);
    t110 = A10.T_mul(t11);
    t120 = A10.T_mul(t12);
  }
  if (SimBody2) t210 = A20.T_mul(t21);
  LocalV[1] = v2.sub(v1).mul(e10);
  LocalX[1] = r2.sub(r1).mul(e10) + LocalX0[1];
  LocalV[2] = om2.sub(om1).mul(e10);
  LocalX[2] = LocalX0[2] + numerics::ArcTan2NearReference(t120.mul(t210), t110.mul(t210), LocalX[2] - LocalX0[2]);
}

void TPCylindricJoint::CalcJacobian() {
  const double kL = JacobianFactorL, kA = JacobianFactorA;
  const TVector3 e = e10, ge = e, gr = r2.x(e);
  SetPointBlock(r2, kL);
  TJacobiBlock& J = SimForce->J11;
  // The point block loses the penalty along the slide, then the rotational part gains kA
  // everywhere except about the axis. Each free direction is left with the factor of its own joint
  // force.
  const double f = kL - JacobianFactor[1];
  J[1][1] = J[1][1].sub(Outer(ge, ge).mul_r(f));
  J[1][2] = J[1][2].sub(Outer(ge, gr).mul_r(f));
  J[2][2] = J[2][2].sub(Outer(gr, gr).mul_r(f));
  J[2][2] = J[2][2].add(TMatrix3(kA)).sub(Outer(e, e).mul_r(kA - JacobianFactor[2]));
  // The lower coupling block is copied from the finished upper one, which makes the block
  // symmetric. It must stay after the change to J[1][2].
  J[2][1] = J[1][2].T();
}

bool TPCylindricJoint::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  TVector3 D1, D2;
  if (!GetD(Body, D1, D2, Transpose)) return false;
  // Multiplies by the assembled block instead of a written-out formula, so it includes each term
  // of CalcJacobian without being kept in step by hand.
  SubtractBlockProduct(SimForce->J11, D1, D2, Direction, Body.KinemSize);
  return true;
}

// ------------------------------------------------------------ TPCardanJoint

namespace {
TVector3 Column(const TMatrix3& A, int j) { return TVector3(A._[1][j], A._[2][j], A._[3][j]); }
}  // namespace

TPCardanJoint::TPCardanJoint(TSimJoint* aSimJoint, TPZQObject* aOwner) : TPSphericalJoint(aSimJoint, aOwner, 2) {
  for (int k = 0; k < 2 && SimJoint; ++k) JointForce[k + 1] = FindPJointForce(*SimJoint, CoordinateET(InpJoint, k));
}

void TPCardanJoint::Init() {
  TPSphericalJoint::Init();
  TMatrix3 F1(1.0), F2(1.0);
  // Both axes are found in the first body's axes at the joint's current coordinates; the columns
  // of F1 and F2 give the two reference vectors across each axis.
  e1 = CoordinateDirection(InpJoint, 0, &F1);
  e2 = CoordinateDirection(InpJoint, 1, &F2);
  t11 = Column(F1, 1);
  t12 = Column(F1, 2);
  t21 = Column(F2, 1);
  t22 = Column(F2, 2);
  Orthogonal = std::fabs(e1.mul(e2)) < 1e-10;
  tau1 = e2;
  tau2 = e1;
  if (!Orthogonal) {
    // Removes from each axis its part along the other. tau1 is then perpendicular to e1 and tau2
    // to e2, which is what lets the two angles and rates be separated when the axes are skew.
    tau1 = tau1.sub(e1.mul_r(tau1.mul(e1)));
    tau2 = tau2.sub(e2.mul_r(tau2.mul(e2)));
    Unit(tau1);
    Unit(tau2);
  }
  // The start angles of tau1 and tau2 against the reference vectors. Measure subtracts them, so
  // the coordinates start exactly at their initial values. Both are taken while the vectors still
  // share the first body's axes.
  gamma10 = std::atan2(t12.mul(tau1), t11.mul(tau1));
  gamma20 = std::atan2(t22.mul(tau2), t21.mul(tau2));
  sin_alpha0 = e1.x(e2).abs();
  cos_alpha0 = e1.mul(e2);
  if (SimBody1) {
    const TMatrix3 A1 = SimBody1->GetAi0Body();
    e20 = A1.T_mul(e2);
    t210 = A1.T_mul(t21);
    t220 = A1.T_mul(t22);
  } else {
    e10 = e1;
    t110 = t11;
    t120 = t12;
    e20 = e2;
    t210 = t21;
    t220 = t22;
  }
  if (SimBody2) {
    const TMatrix3 A2 = SimBody2->GetAi0Body();
    // From here on e2, t21 and t22 are in the second body's axes, after the global copies were
    // made from their values in the first body's. Swapping these two steps would carry them
    // through the wrong rotation.
    e2 = A2.mul_v(e20);
    t21 = A2.mul_v(t210);
    t22 = A2.mul_v(t220);
  } else {
    e2 = e20;
    t21 = t210;
    t22 = t220;
  }
  JacobianFactor[1] = JacobianFactor[2] = 0;
}

void TPCardanJoint::Measure(const TVector3& p) {
  if (SimBody1) {
    e10 = A10.T_mul(e1);
    t110 = A10.T_mul(t11);
    t120 = A10.T_mul(t12);
  }
  if (SimBody2) {
    e20 = A20.T_mul(e2);
    t210 = A20.T_mul(t21);
    t220 = A20.T_mul(t22);
  }
  n = e10.x(e20);
  Unit(n);
  tau1 = e20;
  tau2 = e10;
  if (Orthogonal) {
    // p is body 1's spin minus body 2's, hence the minus signs. For perpendicular axes a plain
    // projection separates the two rates.
    LocalV[1] = -p.mul(e10);
    LocalV[2] = -p.mul(e20);
  } else {
    tau1 = tau1.sub(e10.mul_r(tau1.mul(e10)));
    tau2 = tau2.sub(e20.mul_r(tau2.mul(e20)));
    Unit(tau1);
    Unit(tau2);
    // tau2 is perpendicular to the second axis, so the second rate drops out of the projection;
    // dividing by e10 along tau2 gives the first rate alone. The next line does the same with the
    // roles exchanged.
    LocalV[1] = -p.mul(tau2) / e10.mul(tau2);
    LocalV[2] = -p.mul(tau1) / e20.mul(tau1);
  }
  LocalX[1] = LocalX0[1] +
              numerics::ArcTan2NearReference(t120.mul(tau1), t110.mul(tau1), LocalX[1] - LocalX0[1] + gamma10) - gamma10;
  // The second angle is seen from body 2 and runs the opposite way, so the signs of the reference
  // and the result are turned. With gamma20 = 0.3 and a measured angle of 0.5, the coordinate is
  // LocalX0[2] - 0.2.
  LocalX[2] = LocalX0[2] -
              numerics::ArcTan2NearReference(t220.mul(tau2), t210.mul(tau2), LocalX0[2] - LocalX[2] + gamma20) + gamma20;
}

void TPCardanJoint::MeasureCoordinates() {
  ComputeAtJointPoints();
  Measure(om1.sub(om2));
}

void TPCardanJoint::ComputeForces() {
  TPSphericalJoint::ComputeForces();
  const TVector3 p = om1.sub(om2);
  Measure(p);
  const double c = e10.mul(e20);
  // Holds the angle between the axes at its start value.
  Moment2.is_self_add(n.mul_r((c - cos_alpha0) / sin_alpha0 * cStiffA + n.mul(p) * cDissA));
  TMatrix3& J22 = SimForce->J11[2][2];
  const double s2 = sin_alpha0 * sin_alpha0;
  // The joint forces act on the coordinates as the subsystem counts them.
  const double sign = CoordinateSign();
  for (int i = 1; i <= 2; ++i) {
    TSimJointFrc* f = JointForce[i];
    if (!f || !f->Enabled()) continue;
    f->x_ = sign * LocalX[i];
    f->v_ = sign * LocalV[i];
    f->Compute();
    const double value = sign * f->Value;
    const bool stiff = f->Stiff();
    if (stiff) JacobianFactor[i] = -GAlpha() * f->dValueV - GAlpha2() * f->dValuex;
    const TVector3& a = i == 1 ? e10 : e20;
    const TVector3& other = i == 1 ? e20 : e10;
    if (Orthogonal) {
      Moment2.is_self_add(a.mul_r(value));
      if (stiff) J22 = J22.add(Outer(a, a).mul_r(JacobianFactor[i]));
    } else {
      // This torque does work on its own coordinate only. Projected on its own axis it gives value
      // * (1 - cos^2) / s2 = value, and on the other axis value * (cos - cos) / s2 = 0. The start
      // angle can be used because the penalty holds it.
      Moment2.is_self_add(a.sub(other.mul_r(cos_alpha0)).mul_r(value / s2));
      // The torque direction above has the length of the sine along tau2 for the first coordinate
      // and tau1 for the second. This is why the block pairs the index with the other tau and
      // divides by s2.
      const TVector3& t = i == 1 ? tau2 : tau1;
      if (stiff) J22 = J22.add(Outer(t, t).mul_r(JacobianFactor[i] / s2));
    }
  }
  // Replaces the moment left by the spherical part, so it must follow the last addition to
  // Moment2.
  Moment1 = Moment2.mul_r(-1);
  const double kA = GAlpha() * cDissA + GAlpha2() * cStiffA;
  JacobianFactorA = kA;
  J22 = J22.add(Outer(n, n).mul_r(kA));
  ComputeJacobians();
}

bool TPCardanJoint::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  TVector3 D1, D2;
  if (!GetD(Body, D1, D2, Transpose)) return false;
  const double kL = JacobianFactorL, kA = JacobianFactorA;
  const TVector3 u = D1.add(D2.x(r1));
  SubtractFrom(Direction, Body.KinemSize, u.mul_r(kL), r1.x(u).mul_r(kL).add(n.mul_r(kA * n.mul(D2))));
  return true;
}

void TPCardanJoint::ComputeAccelerations() {
  TPSphericalJoint::ComputeAccelerations();
  TVector3 eps(0.0);
  if (SimBody1 && SimBody2)
    eps = SimBody2->GetEps0Body().sub(SimBody1->GetEps0Body()).sub(SimBody1->GetOmi0Body().x(SimBody2->GetOmi0Body()));
  else if (SimBody2)
    eps = SimBody2->GetEps0Body();
  else if (SimBody1)
    eps = SimBody1->GetEps0Body().mul_r(-1);
  // What is left after the bodies' own turning terms and this product of the two rates is a pure
  // combination of the two axes, with the coordinate accelerations as factors. They are separated
  // as the rates are in Measure.
  eps.is_self_sub(e10.x(e20).mul_r(LocalV[1] * LocalV[2]));
  const double s = CoordinateSign();
  if (Orthogonal) {
    Put(SubsystemEntry(4, 0), s * e10.mul(eps));
    Put(SubsystemEntry(4, 1), s * e20.mul(eps));
  } else {
    Put(SubsystemEntry(4, 0), s * eps.mul(tau2) / e10.mul(tau2));
    Put(SubsystemEntry(4, 1), s * eps.mul(tau1) / e20.mul(tau1));
  }
}

void TPCardanJoint::SetInitialCoordinates() {
  const double s = CoordinateSign();
  for (int i = 1; i <= 2; ++i) {
    LocalX0[i] = LocalX[i] = s * Get(SubsystemEntry(0, i - 1));
    LocalV[i] = s * Get(SubsystemEntry(1, i - 1));
  }
}

void TPCardanJoint::StepEnd() {
  MeasureCoordinates();
  TPSphericalJoint::StepEnd();
  const double s = CoordinateSign();
  for (int i = 1; i <= 2; ++i) {
    Put(SubsystemEntry(0, i - 1), s * LocalX[i]);
    Put(SubsystemEntry(1, i - 1), s * LocalV[i]);
  }
}

// ------------------------------------------------------------ TPConVelJoint

TPConVelJoint::TPConVelJoint(TSimJoint* aSimJoint, TPZQObject* aOwner)
    : TPSphericalJoint(aSimJoint, aOwner), SimConVel(aSimJoint ? dynamic_cast<TSimConVel*>(aSimJoint->SimCutJoint) : nullptr) {}

void TPConVelJoint::SimulationStarts() {
  TPSphericalJoint::SimulationStarts();
  if (!SimConVel) return;
  // The base call has just run Init and set both points from the input joint. The constraint's
  // points then replace them in the element and in the carried force alike, because the two copies
  // must agree.
  ro1 = SimConVel->LocalPoints[1];
  ro2 = SimConVel->LocalPoints[2];
  SimForce->LocalPoints[1] = ro1;
  SimForce->LocalPoints[2] = ro2;
  SimConVel->SimulationStarts();
}

void TPConVelJoint::ComputeForces() {
  TPSphericalJoint::ComputeForces();
  TMatrix3& J22 = SimForce->J11[2][2];
  // The fourth row exists only when the constraint has at least four; otherwise the element acts
  // as a plain ball joint. The kinematics must run before E and the row's values are read.
  if (SimConVel && SimConVel->NMaxConstraints >= 4 && SimConVel->LocalConstraints[1] && SimConVel->LocalConstraints[2]) {
    SimConVel->ComputeConVelKinematics();
    const TVector3 E = SimConVel->E;
    const TVector3 T =
        E.mul_r(SimConVel->LocalConstraints[1][4] * cStiffA + SimConVel->LocalConstraints[2][4] * cDissA);
    Moment1.is_self_sub(T);
    Moment2.is_self_add(T);
    const double kA = GAlpha() * cDissA + GAlpha2() * cStiffA;
    JacobianFactorA = kA;
    J22 = J22.add(Outer(E, E).mul_r(kA));
  }
  // Needed in both cases: the spherical part skips this call for a derived class, so without it
  // the block would not be processed even when no torque was added.
  ComputeJacobians();
}

bool TPConVelJoint::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  TVector3 D1, D2;
  if (!GetD(Body, D1, D2, Transpose)) return false;
  SubtractBlockProduct(SimForce->J11, D1, D2, Direction, Body.KinemSize);
  return true;
}

// ------------------------------------------------------------ TPGeneralJoint

TPSimCutGeneralized::TPSimCutGeneralized(model::TBasicElement* AParent) : TSimCutGeneralized(AParent) {
  // The function set below captures the input joint's pointer, so the joint has to outlive the
  // constraint. It clears its two lists before filling them, and without a joint it leaves its
  // argument as it was.
  NumericOnly = true;
  auto* J = dynamic_cast<model::TJoint*>(AParent);
  // The relative transform of the input joint at its own coordinates (the
  // predicted ones when asked), with the partial velocities of its
  // coordinates.
  InputJointKinematics = [J](bool Prediction, TInputJointKinematics& K) {
    if (!J) return;
    J->CalcRelativeKinematics(Prediction, false);
    K.A12 = J->A12();
    K.r12 = J->R12();
    K.v12 = J->v12;
    K.om12 = J->om12;
    K.w12 = J->w12;
    K.e12 = J->e12;
    K.Angular.clear();
    K.Translational.clear();
    for (const auto& e : J->SLocalJointMatrix) {
      K.Angular.push_back(e.r);
      K.Translational.push_back(e.t);
    }
  };
  if (J) {
    InputBody1Base0 = J->Body1() == model::Base0Body;
    InputBody2Base0 = J->Body2() == model::Base0Body;
    direction = J->direction < 0 ? -1 : 1;
  }
}

void TPSimCutGeneralized::TakeTreeOrder() {
  // The kinematics of a reversed input joint go from its second body to its
  // first, with the coordinates in the subsystem's order and sense: the
  // constraint takes its bodies in that order, and its rows (one for each
  // coordinate) follow the subsystem's coordinates.
  std::swap(SimBody1, SimBody2);
  std::swap(ibody1, ibody2);
  std::swap(isubs1, isubs2);
  std::swap(RoFict1, RoFict2);
  std::swap(InputBody1Base0, InputBody2Base0);
  direction = 1;
}

thread_local double TPGeneralJoint::SharedCoordinateVelocity = 0;

TSimCutJoint* TPGeneralJoint::MakeCut(TSimJoint& Joint) {
  model::TJoint* J = Joint.jdata;
  if (!J) return nullptr;
  const int kind = J->ElementType();
  TSimCutJoint* c = nullptr;
  if (kind >= 0 && kind <= 3)
    c = new TPSimCutGeneralized(J);
  else if (kind == model::jtRod)
    c = new TSimCutRod(J);
  if (!c) return nullptr;
  // Returns a newly created constraint, or null when the joint has no input data or is neither one
  // of kinds 0 to 3 nor a rod. The general joint's constructor takes it over.
  c->CompliantOnly = true;
  c->SetSimJoint(&Joint);
  c->Init();
  if (J->direction < 0)
    if (auto* g = dynamic_cast<TPSimCutGeneralized*>(c)) g->TakeTreeOrder();
  c->SetEnabled(true);
  c->ForceComputed = true;
  return c;
}

TPGeneralJoint::TPGeneralJoint(TSimJoint* aSimJoint, TPZQObject* aOwner, TSimCutJoint* aCut)
    : TPJoint(aSimJoint, aOwner, aSimJoint && aSimJoint->jdata ? aSimJoint->jdata->NDOF() : 0, aCut, true),
      CutSimJoint(aCut) {
  // Reversed joints register with the model object, because their coordinates have to be put back
  // by CoordTransformBack after the step end.
  if (Reversed() && aOwner) aOwner->GJReverseList.push_back(this);
  if (model::TGeneralizedJoint* g = InpJoint ? InpJoint->GeneralizedData() : nullptr)
    for (int k = 0; k < g->NDOF() && SimJoint; ++k)
      if (TSimJointFrc* f = FindPJointForce(*SimJoint, g->GetETCoordinate(k))) JForceList.push_back(f);
}

TPGeneralJoint::~TPGeneralJoint() = default;

bool TPGeneralJoint::Reversed() const { return InpJoint && InpJoint->direction == -1; }

void TPGeneralJoint::Init() {
  TPJoint::Init();
  if (CutSimJoint) CutSimJoint->RefreshExpressions(false);
}

void TPGeneralJoint::SimulationStarts() {
  TPJoint::SimulationStarts();
  if (!CutSimJoint) return;
  // Runs after the base start, which has already called Init; the constraint then gets the same
  // frequency and damping ratio as the other penalty joints.
  CutSimJoint->SetcFrequency(PPFrequency);
  CutSimJoint->SetcBeta(PPDampingRatio);
  for (int k = 0; k < CoordSize; ++k) {
    if (size_t(k) < CutSimJoint->IndArray.size()) CutSimJoint->IndArray[size_t(k)] = 0;
    const double sign = Reversed() ? -1 : 1;
    X[size_t(k)] = sign * Get(SubsystemEntry(0, SubsystemOffset(k)));
    V[size_t(k)] = sign * Get(SubsystemEntry(1, SubsystemOffset(k)));
  }
}

void TPGeneralJoint::SetPredToGlobal() {
  // The input joint's kinematics read the predicted coordinates in the
  // subsystem's order and sense.
  const double sign = Reversed() ? -1 : 1;
  for (int k = 0; k < CoordSize; ++k) {
    Put(SubsystemEntry(2, SubsystemOffset(k)), sign * PX[size_t(k)]);
    Put(SubsystemEntry(3, SubsystemOffset(k)), sign * PV[size_t(k)]);
  }
}

void TPGeneralJoint::DoPrediction(bool First) {
  TPJoint::DoPrediction(First);
  SetPredToGlobal();
}

double TPGeneralJoint::DoCorrection(bool Euler) {
  // The increments must be in DX before the base correction applies them, and the corrected
  // prediction must reach the subsystem afterwards, since the constraint's kinematics read it from
  // there.
  CorrectJointCoordinates();
  const double d = TPJoint::DoCorrection(Euler);
  SetPredToGlobal();
  return d;
}

void TPGeneralJoint::CorrectJointCoordinates() {
  if (!CutSimJoint || !CutSimJoint->LocalConstraints[1]) return;
  const double g2 = GAlpha2();
  // The constraint's rows follow its coordinates and its bodies: those of
  // the subsystem for a reversed joint, whose bodies the constraint takes
  // the other way round.
  const bool reversed = Reversed();
  const TPCustomBody* b1 = reversed ? PBody2 : PBody1;
  const TPCustomBody* b2 = reversed ? PBody1 : PBody2;
  for (int k = 0; k < CoordSize; ++k) {
    // The coordinate increment removes the current constraint violation and follows the bodies:
    // the row's geometry times each body's solution, scaled by GAlpha2 into a change of
    // coordinates. Body 1 enters with plus and body 2 with minus; ground adds nothing.
    double d = -CutSimJoint->LocalConstraints[1][k + 1];
    if (size_t(k) < CutSimJoint->ReactionGeometry.size()) {
      const auto& G = CutSimJoint->ReactionGeometry[size_t(k)];
      auto dot = [&](const TPCustomBody* b) {
        double s = 0;
        // The loop stops at the end of a shorter solution vector, as a planar body has fewer than
        // six entries.
        for (size_t i = 0; i < 6 && i < b->XVect.size(); ++i) s += G[i] * b->XVect[i];
        return s;
      };
      if (b1) d += g2 * dot(b1);
      if (b2) d -= g2 * dot(b2);
    }
    if (reversed)
      DX[size_t(SubsystemOffset(k))] = -d;
    else
      DX[size_t(k)] = d;
  }
}

void TPGeneralJoint::ComputeForces() {
  if (!CutSimJoint) return;
  const int n = CoordSize;
  const bool reversed = Reversed();
  auto* generalized = dynamic_cast<TSimCutGeneralized*>(CutSimJoint.get());
  // The list is filled again in the loop below, so without clearing it forces from the previous
  // evaluation would act twice.
  if (reversed && generalized) generalized->JointForces.clear();
  for (TSimJointFrc* f : JForceList) {
    if (reversed) {
      // The joint force reads the coordinate the element keeps, mirrored and
      // in the subsystem's sense (as the tree step gives it); its rate is
      // shared with the force law through this thread's own copy, so that
      // joints computed on other threads do not overwrite it.
      f->CoordFromGlobalArray = false;
      // Mirrors the subsystem's number into the element's index. With three coordinates and
      // sCoorIndex = 4, numbers 5, 6 and 7 give 2, 1 and 0, while the constraint row further down
      // is 0, 1 and 2.
      const int k = n + (SimJoint ? SimJoint->sCoorIndex : 0) - f->CoordinateIndex;
      if (k >= 0 && k < n) {
        f->x_ = -PX[size_t(k)];
        f->v_ = -PV[size_t(k)];
        SharedCoordinateVelocity = f->v_;
      }
    } else {
      f->CoordFromGlobalArray = true;
    }
    f->Compute();
    // A reversed joint's constraint has its rows in the subsystem's order:
    // the force acts on the row of its subsystem coordinate.
    if (reversed && generalized && f->Enabled())
      generalized->JointForces.push_back(
          {f->CoordinateIndex - 1 - (SimJoint ? SimJoint->sCoorIndex : 0), f->Value, f->Stiff(),
           -GAlpha() * f->dValueV - GAlpha2() * f->dValuex});
  }
  // Comes after the joint forces, whose values and stiffness for a reversed joint must already be
  // in JointForces.
  CutSimJoint->CalcConstraints(true);
  if (InpJoint && InpJoint->SingleJointForceList && InpJoint->SingleJointForceList->Count() > 0)
    if (generalized) generalized->ComputeJointForces(true);
  if (CutSimJoint->SimBody1 && InpJoint) {
    TVector3 p(0.0);
    CutSimJoint->SimBody1->GetBodyPoint(InpJoint->JointPoint(), p, 0, false);
    // Moves the constraint's first global point to the input joint's point, which is the arm
    // StepEnd uses when it shifts the reaction moment.
    CutSimJoint->GlobalPoints[1] = p;
  }
  // The constraint's load on its second body: the joint's second body, or
  // its first for a reversed joint, whose bodies the constraint takes the
  // other way round.
  TVector3& F = reversed ? Force1 : Force2;
  TVector3& M = reversed ? Moment1 : Moment2;
  F = CutSimJoint->Force;
  M = CutSimJoint->Moments[2];
  (reversed ? Force2 : Force1) = F.mul_r(-1);
  (reversed ? Moment2 : Moment1) = M.mul_r(-1);
  TPJoint::ComputeForces();
}

void TPGeneralJoint::StepEnd() {
  TPJoint::StepEnd();
  // A reversed joint's values go in the subsystem's order and sense (the
  // model object puts the coordinates and velocities back once more after
  // the step end).
  const double sign = Reversed() ? -1 : 1;
  for (int k = 0; k < CoordSize; ++k) {
    // These values come from the integrated X, V and PA, unlike the other joints, which measure
    // their coordinates from the bodies' positions.
    Put(SubsystemEntry(0, SubsystemOffset(k)), sign * X[size_t(k)]);
    Put(SubsystemEntry(1, SubsystemOffset(k)), sign * V[size_t(k)]);
    Put(SubsystemEntry(4, SubsystemOffset(k)), sign * PA[size_t(k)]);
  }
}

void TPGeneralJoint::CoordTransformBack() {
  if (!Reversed()) return;
  for (int k = 0; k < CoordSize; ++k) {
    // With three coordinates, X[0] = 0.2 goes to entry 2 as -0.2. A joint that is not reversed
    // returns above and keeps what StepEnd wrote.
    Put(SubsystemEntry(0, CoordSize - 1 - k), -X[size_t(k)]);
    Put(SubsystemEntry(1, CoordSize - 1 - k), -V[size_t(k)]);
  }
}

// ------------------------------------------------------------ kind table

namespace {

enum TPJointKind { kGeneral, kSpherical, kRotational, kTranslational, kCylindric, kCardan, kConVel };

// The element kind of the input joint by the rules of the table, later
// rules overriding earlier ones. A ball joint is spherical only with three
// freedoms: a ball joint of another count goes on to the later rules, so
// that no coordinate is locked or freed that the joint does not say.
TPJointKind JointKind(model::TJoint& J, bool Model3D) {
  const int ndof = J.NDOF();
  TPJointKind kind = kGeneral;
  // A planar model knows only the turning and sliding elements; any other joint there falls to the
  // general one.
  if (!Model3D) {
    if (J.IsRotationalJoint() && ndof == 1) kind = kRotational;
    if (J.IsPrismaticJoint() && ndof == 1) kind = kTranslational;
    return kind;
  }
  if (J.IsBallJoint() && ndof == 3) kind = kSpherical;
  if (J.IsRotationalJoint() && ndof == 1) kind = kRotational;
  if (J.IsPrismaticJoint() && ndof == 1) kind = kTranslational;
  if (J.IsCylindricJoint() && ndof == 2) kind = kCylindric;
  if (J.IsCardanJoint() && ndof == 2) kind = kCardan;
  if (J.ElementType() == model::jtConVel) kind = kConVel;
  return kind;
}

}  // namespace

int PJointRefusal(TSimJoint& Joint, bool Model3D) {
  model::TJoint* J = Joint.jdata;
  // Zero means accepted and is also returned for a joint without input data, so MakePJoint tests
  // for that case separately.
  if (!J) return 0;
  const TPJointKind kind = JointKind(*J, Model3D);
  // A reversed rod's constraint is not taken in the order the tree passes
  // the joint, as a reversed generalized joint's is: it is refused rather
  // than run with its reactions on the wrong bodies.
  if (J->direction < 0 && kind == kGeneral && J->ElementType() == model::jtRod) return 3463;
  switch (kind) {
    case kGeneral: {
      // Only the generalized kinds and the rod have a cut constraint.
      const int k = J->ElementType();
      return (k >= 0 && k <= 3) || k == model::jtRod ? 0 : 3461;
    }
    case kCardan: {
      // The holding torque and the skew-axis formulas divide by the sine of
      // the start angle between the axes.
      const TVector3 e1 = CoordinateDirection(J, 0), e2 = CoordinateDirection(J, 1);
      // Both directions are unit vectors, so the length is the sine of the angle between them. It
      // is the same quantity that Init stores as sin_alpha0 and later divides by.
      return e1.x(e2).abs() < 1e-10 ? 3462 : 0;
    }
    default: return 0;
  }
}

TPForce* MakePJoint(TSimJoint& Joint, TPZQObject& Owner) {
  model::TJoint* J = Joint.jdata;
  // The caller must expect null, both here and when no constraint can be made for a general joint.
  if (!J || PJointRefusal(Joint, Owner.Model3D) != 0) return nullptr;
  const TPJointKind kind = JointKind(*J, Owner.Model3D);
  TPJoint* e = nullptr;
  switch (kind) {
    case kSpherical: e = new TPSphericalJoint(&Joint, &Owner); break;
    case kRotational: e = new TPRotationalJoint(&Joint, &Owner); break;
    case kTranslational: e = new TPTranslationalJoint(&Joint, &Owner); break;
    case kCylindric: e = new TPCylindricJoint(&Joint, &Owner); break;
    case kCardan: e = new TPCardanJoint(&Joint, &Owner); break;
    case kConVel: e = new TPConVelJoint(&Joint, &Owner); break;
    case kGeneral:
      if (TSimCutJoint* cut = TPGeneralJoint::MakeCut(Joint)) e = new TPGeneralJoint(&Joint, &Owner, cut);
      break;
  }
  // Called after construction so that the virtual call reaches the derived joint's Init, which a
  // call from the base constructor could not do.
  if (e) e->Init();
  return e;
}

}  // namespace zq::sim
