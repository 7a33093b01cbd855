/*
 * Wraps one force, contact or joint of the simulation model and turns its result into loads and
 * stiffness terms for the two bodies it connects. ComputeForces runs the simulation element, fills
 * Force1, Force2, Moment1 and Moment2, and in most variants ends in the base, which copies the
 * coupling block for the Cholesky system. AddJacobian and MultByJacobian then read the simulation
 * force as that computation left it, so loads have to come first. Stiffness is added to a body's
 * own diagonal block but subtracted in the coupling products, which take the other body's vector.
 */
#include "sim/parallel/PForce.h"

#include <algorithm>

#include "model/elements/BasicElement.h"
#include "sim/contact/basic/SimZContacts.h"
#include "sim/contact/pointsets/ZCircleContactPoints.h"
#include "sim/core/model/SimAFrc.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

// Picks nine entries out of the 6 x 6 block through J11Increment, so the planar order is defined
// in one place. For example, P[0][2] is J[1][2]._[2][1], the y row against the rotation about x.
void PlanarPart(const TJacobiBlock& J, TPlanarBlock& P) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int bi = 0, ci = 0, bj = 0, cj = 0;
      J11Increment(3, i, bi, ci);
      J11Increment(3, j, bj, cj);
      P[i][j] = J[bi][bj]._[ci][cj];
    }
}

TPForce::TPForce(TSimBasicElement* SimElement, TPZQObject* aOwner) : TPElement(aOwner, 0, 0) {
  // Without an applied force behind it, the element keeps this value; only the test below can
  // clear it.
  Stiff = true;
  if (auto* bi = dynamic_cast<TSimBiLinkElement*>(SimElement)) {
    SimBody1 = bi->SimBody1;
    SimBody2 = bi->SimBody2;
  }
  SimForce = dynamic_cast<TSimAppliedForce*>(SimElement);
  if (SimForce) Stiff = SimForce->Stiff() && !dynamic_cast<TSimAFrc*>(SimForce);
}

std::string TPForce::GetPParentName() const {
  if (SimForce && SimForce->Parent) return SimForce->Parent->GetFullName();
  return ClassName();
}

bool TPForce::SimForceEnabled() const { return SimForce && SimForce->Enabled(); }

// With no simulation force this returns true, whereas SimForceEnabled returns false, so the two
// are not interchangeable.
bool TPForce::SimForceActive() const { return !SimForce || (SimForce->ForceComputed && SimForce->Enabled()); }

void TPForce::SimulationStarts() {
  TPElement::SimulationStarts();
  // Taken anew at each start, because the simulation force's stiffness setting decides whether the
  // coupling block below is needed at all.
  if (SimForce) Stiff = SimForce->Stiff() && !dynamic_cast<TSimAFrc*>(SimForce);
  Size1 = PBody1 ? PBody1->KinemSize : 0;
  Size2 = PBody2 ? PBody2->KinemSize : 0;
  if (!Stiff) return;
  // The block is allocated only once, while it is still empty, and only for two bodies that start
  // at different equations; ComputeJacobians treats an empty block as nothing to refresh.
  if (LJF12.empty() && PBody1 && PBody2 && PSolutionMethod == psmCholesky &&
      PBody1->CoordStartIndex != PBody2->CoordStartIndex) {
    // The body with the smaller start index gives the columns and the other the rows, which puts
    // the block below the diagonal of the global matrix. With start indices 12 and 6, PBody2 is
    // the first body and PBody1 the second.
    const bool oneFirst = PBody1->CoordStartIndex < PBody2->CoordStartIndex;
    JacobianFirstBody = oneFirst ? PBody1 : PBody2;
    JacobianSecondBody = oneFirst ? PBody2 : PBody1;
    Size12 = JacobianSecondBody->KinemSize;
    LJF12.assign(size_t(Size12), std::vector<double>(size_t(JacobianFirstBody->KinemSize), 0.0));
  }
}

// Overrides call this last, since the refresh depends on the ForceComputed flag and J11 of the
// simulation force. While the owner keeps its decomposition, the block is left as it is.
void TPForce::ComputeForces() {
  if (!SimForce || !SimForce->Stiff() || (Owner && Owner->KeepDecomposition)) return;
  try {
    ComputeJacobians();
  } catch (const std::exception&) {
    // The block stays as it was; the step goes on.
  }
}

void TPForce::ComputeJacobians() {
  if (!SimForce || !SimForce->Stiff() || !SimForce->ForceComputed || (Owner && Owner->KeepDecomposition)) return;
  if (Owner && Owner->ParallelForcesOnly()) return;
  if (!PBody1 || !PBody2 || PSolutionMethod != psmCholesky || LJF12.empty() || !JacobianFirstBody ||
      !JacobianSecondBody)
    return;
  // Only the increments the two bodies have, each read from J11 as the
  // body's own block reads it: a rigid body's six, a planar body's y, z and
  // rotation about x, a one-dimensional body's x.
  const int rows = std::min(int(LJF12.size()), JacobianSecondBody->KinemSize);
  for (int i = 0; i < rows; ++i) {
    std::vector<double>& row = LJF12[size_t(i)];
    const int cols = std::min(int(row.size()), JacobianFirstBody->KinemSize);
    int bi = 0, ci = 0;
    // A row size J11Increment does not know leaves the row unchanged, while an unknown column size
    // writes zeros. With a rigid second and a planar first body, row 3 and column 2 read
    // J11[2][2]._[1][1].
    if (!J11Increment(JacobianSecondBody->KinemSize, i, bi, ci)) continue;
    for (int j = 0; j < cols; ++j) {
      int bj = 0, cj = 0;
      row[size_t(j)] = J11Increment(JacobianFirstBody->KinemSize, j, bj, cj) ? SimForce->J11[bi][bj]._[ci][cj] : 0.0;
    }
  }
}

// Increment counts from 0 and must be below KinemSize, as the planar table is indexed without a
// check. For six increments, increment 4 gives block 4 / 3 + 1 = 2 and component 4 % 3 + 1 = 2. On
// false, Block and Component keep the caller's values.
bool J11Increment(int KinemSize, int Increment, int& Block, int& Component) {
  static constexpr int Planar[3][2] = {{1, 2}, {1, 3}, {2, 1}};
  switch (KinemSize) {
    case 6:
      Block = Increment / 3 + 1;
      Component = Increment % 3 + 1;
      return true;
    case 3:
      Block = Planar[Increment][0];
      Component = Planar[Increment][1];
      return true;
    case 1:
      Block = Component = 1;
      return true;
    default:
      return false;
  }
}

// The same J11 is added whichever of the two bodies asks, which is why the body argument is
// unnamed.
void TPForce::AddJacobian(TJacobiBlock& AJ, TPCustomBody&) {
  if (!Stiff || !SimForceEnabled() || !SimForce->ForceComputed) return;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) AJ[i][j].is_self_add(SimForce->J11[i][j]);
}

void TPForce::AddJacobian(TPlanarBlock& AJ, TPCustomBody&) {
  if (!Stiff || !SimForceEnabled() || !SimForce->ForceComputed) return;
  TPlanarBlock P;
  PlanarPart(SimForce->J11, P);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AJ[i][j] += P[i][j];
}

void TPForce::AddJacobian(double& AJ, TPCustomBody&) {
  if (!Stiff || !SimForceEnabled() || !SimForce->ForceComputed) return;
  AJ += SimForce->J11[1][1]._[1][1];
}

// Any body other than PBody1, even one foreign to this force, gets PBody1 back; GetD and its
// planar and scalar counterparts refuse such a body instead.
const TPCustomInertElement* TPForce::AnotherPBody(const TPCustomInertElement* Body) const {
  if (Body == PBody1) return PBody2;
  return PBody1;
}

bool TPForce::GetD(const TPCustomInertElement& Body, TVector3& D1, TVector3& D2, bool Transpose) const {
  const TPCustomInertElement* other = nullptr;
  if (&Body == PBody2)
    other = PBody1;
  else if (&Body == PBody1)
    other = PBody2;
  if (!other) return false;
  const TPElementArray& v = Transpose ? other->LU_TR : other->LTD;
  // A vector too short for a rigid body counts as zero in the plain product, so the caller goes on
  // and subtracts nothing; in the transposed product it is reported as no coupling.
  if (v.size() < 6) {
    if (Transpose) return false;
    D1 = D2 = TVector3(0.0);
    return true;
  }
  D1 = TVector3(v[0], v[1], v[2]);
  D2 = TVector3(v[3], v[4], v[5]);
  return true;
}

bool TPForce::Get2DD(const TPCustomInertElement& Body, TVector3& D, bool Transpose) const {
  const TPCustomInertElement* other = &Body == PBody2 ? PBody1 : &Body == PBody1 ? PBody2 : nullptr;
  if (!other) return false;
  const TPElementArray& v = Transpose ? other->LU_TR : other->LTD;
  D = TVector3(0.0);
  // Entries the other vector lacks stay zero, so a shorter vector is accepted here rather than
  // rejected.
  for (size_t i = 0; i < 3 && i < v.size(); ++i) D._[int(i) + 1] = v[i];
  return true;
}

bool TPForce::Get1DD(const TPCustomInertElement& Body, double& D) const {
  const TPCustomInertElement* other = &Body == PBody2 ? PBody1 : &Body == PBody1 ? PBody2 : nullptr;
  if (!other) return false;
  D = other->LTD.empty() ? 0.0 : other->LTD[0];
  return true;
}

bool TPForce::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  if (!Stiff || !SimForceEnabled() || !SimForce->Stiff() || !SimForce->ForceComputed) return false;
  return MultByBlock(SimForce->J11, Body, Direction, Transpose);
}

bool TPForce::MultByBlock(const TJacobiBlock& J, TPCustomInertElement& Body, double* Direction, bool Transpose) {
  switch (Body.KinemSize) {
    case 6: {
      TVector3 D1, D2;
      if (!GetD(Body, D1, D2, Transpose)) return false;
      // Transposing a block matrix also swaps its off-diagonal blocks, so the block indices change
      // along with the flag given to mul_v. The transposed upper half is J[1][1]^T D1 + J[2][1]^T
      // D2, the lower half J[1][2]^T D1 + J[2][2]^T D2.
      const TVector3 t = J[1][1].mul_v(D1, Transpose).add(J[Transpose ? 2 : 1][Transpose ? 1 : 2].mul_v(D2, Transpose));
      const TVector3 r = J[Transpose ? 1 : 2][Transpose ? 2 : 1].mul_v(D1, Transpose).add(J[2][2].mul_v(D2, Transpose));
      for (int i = 0; i < 3; ++i) {
        Direction[i] -= t._[i + 1];
        Direction[i + 3] -= r._[i + 1];
      }
      return true;
    }
    case 3: {
      TVector3 D;
      if (!Get2DD(Body, D, Transpose)) return false;
      TPlanarBlock P;
      PlanarPart(J, P);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Direction[i] -= (Transpose ? P[j][i] : P[i][j]) * D._[j + 1];
      return true;
    }
    case 1: {
      double d = 0;
      if (!Get1DD(Body, d)) return false;
      Direction[0] -= J[1][1]._[1][1] * d;
      return true;
    }
    default:
      return false;
  }
}

// Loads and global points are saved as a set, because the moments and the bipolar coupling product
// are built from the second point. ReStoreForces before any store would write zeros.
void TPForce::StoreForces() {
  stForce1 = Force1, stForce2 = Force2, stMoment1 = Moment1, stMoment2 = Moment2;
  if (SimForce) stGP1 = SimForce->GlobalPoints[1], stGP2 = SimForce->GlobalPoints[2];
}

void TPForce::ReStoreForces() {
  Force1 = stForce1, Force2 = stForce2, Moment1 = stMoment1, Moment2 = stMoment2;
  if (SimForce) SimForce->GlobalPoints[1] = stGP1, SimForce->GlobalPoints[2] = stGP2;
}

void TPForce::ClearForces() { Force1 = Force2 = Moment1 = Moment2 = TVector3(0.0); }

// Moment1 can be the plain negative of Moment2 because both are taken about the global origin, not
// about each body's own. Force2 and Moment2 must therefore be final before the call.
void TPForce::NegateForBody1() {
  // A first body inside a symbolic branch takes its load through the branch.
  if (!PBody1 && !PSubs1) return;
  Force1 = Force2.mul_r(-1);
  Moment1 = Moment2.mul_r(-1);
}

TPBFrc::TPBFrc(TSimBipolarFrc* SimElement, TPZQObject* aOwner) : TPForce(SimElement, aOwner), SimBFrc(SimElement) {}

void TPBFrc::SimulationStarts() {
  TPForce::SimulationStarts();
  // Has to follow the base call, which sets Stiff by its own rule; the coupling block has by then
  // been sized under the base's choice.
  if (SimBFrc) Stiff = SimBFrc->Stiff();
}

void TPBFrc::ComputeForces() {
  if (!SimBFrc || !SimBFrc->Enabled()) {
    ClearForces();
    return;
  }
  SimBFrc->Compute();
  Force2 = SimBFrc->Force;
  Moment2 = SimBFrc->GlobalPoints[2].x(Force2);
  // Kept for MultByJacobian, which scales its rank-one product with it instead of reading the full
  // J11 for rigid bodies.
  JacobianFactorL = SimBFrc->d;
  NegateForBody1();
  TPForce::ComputeForces();
}

bool TPBFrc::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  if (!Stiff || !SimBFrc || !SimBFrc->Enabled()) return false;
  switch (Body.KinemSize) {
    case 6: {
      TVector3 D1, D2;
      if (!GetD(Body, D1, D2, Transpose)) return false;
      const TVector3 n = SimBFrc->eVector, m = SimBFrc->GlobalPoints[2].x(n);
      // The product is (n, m)(n, m)^T times the factor, symmetric, so Transpose only selects the
      // vector read. With n = (1,0,0) and the point at (0,0,2), m is (0,2,0); D1 = (3,0,0), D2 =
      // (0,1,0) and factor 10 give s = 50, taking 50 from Direction[0] and 100 from Direction[4].
      const double s = (n.mul(D1) + m.mul(D2)) * JacobianFactorL;
      for (int i = 0; i < 3; ++i) {
        Direction[i] -= s * n._[i + 1];
        Direction[i + 3] -= s * m._[i + 1];
      }
      return true;
    }
    case 1: {
      double d = 0;
      if (!Get1DD(Body, d)) return false;
      Direction[0] -= SimBFrc->J11[1][1]._[1][1] * d;
      return true;
    }
    case 3: {
      TVector3 D;
      if (!Get2DD(Body, D, Transpose)) return false;
      const TVector3 p = SimBFrc->J11[1][1].mul_v(D);
      for (int i = 0; i < 3; ++i) Direction[i] -= p._[i + 1];
      return true;
    }
    default:
      return false;
  }
}

void TPLFrc::ComputeForces() {
  if (!SimForce) {
    ClearForces();
    return;
  }
  SimForce->Compute();
  if (!SimForce->Enabled() || !SimForce->ForceComputed) {
    ClearForces();
    return;
  }
  Force2 = SimForce->Force;
  Moment2 = SimForce->GlobalPoints[2].x(Force2);
  // Moments[2] belongs to the body, so it is turned by the transposed body matrix before joining
  // the moment of the force about the global origin. This must precede NegateForBody1, or the
  // first body would miss the torque.
  if (SimBody2) Moment2.is_self_add(SimBody2->GetAi0Body().mul_v(SimForce->Moments[2], true));
  NegateForBody1();
  TPForce::ComputeForces();
}

void TPSTrq::ComputeForces() {
  if (!SimForce) return;
  SimForce->Compute();
  if (!SimForce->Enabled()) return;
  // Both moments come straight from the simulation force, so NegateForBody1 is not needed here.
  Moment1 = SimForce->Moments[1];
  Moment2 = SimForce->Moments[2];
  TPForce::ComputeForces();
}

void TPSTrq::AddJacobian(TJacobiBlock& AJ, TPCustomBody&) {
  // A pure torque stiffens rotation only, so just the lower right block is added; the planar and
  // scalar forms stay those of the base.
  if (Stiff && SimForceEnabled()) AJ[2][2].is_self_add(SimForce->J11[2][2]);
}

bool TPSTrq::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  if (!SimForceEnabled() || !SimForce->Stiff() || Body.KinemSize != 6) return false;
  TVector3 D1, D2;
  if (!GetD(Body, D1, D2, Transpose)) return false;
  // Only the rotational half D2 enters, matching the single block added to the diagonal.
  const TVector3 r = SimForce->J11[2][2].mul_v(D2);
  for (int i = 0; i < 3; ++i) Direction[i + 3] -= r._[i + 1];
  return true;
}

void TPContFrc::ComputeForces() {
  if (!SimForce) return;
  SimForce->Compute();
  if (!SimForce->Enabled() || !SimForce->ForceComputed) {
    ClearForces();
    return;
  }
  auto* circle = dynamic_cast<TSimZCircleContact*>(SimForce);
  if (circle && circle->fContactPointType == cptMultipointContact) {
    // Every contact point of the circle has put its load on the first body
    // (its moment about that body's origin); the second takes the opposite
    // loads at the same places.
    Force1 = Moment1 = TVector3(0.0);
    if (const TContactPointList* points = circle->fContactPointList.get())
      for (int j = 0; j < points->Count(); ++j) {
        const TContactPoint* c = points->Get(j);
        if (!c->Enabled()) continue;
        Force1.is_self_add(c->fContactForce);
        Moment1.is_self_add(c->fContactMoment);
      }
    // Moves the summed moment from the first body's origin to the global origin by adding origin x
    // force. It comes before the second body's loads are formed, since those are the negatives of
    // the shifted sums.
    if ((PBody1 || PSubs1) && SimBody1) Moment1.is_self_add(SimBody1->GetRi0Body().x(Force1));
    if (PBody2 || PSubs2) {
      Force2 = Force1.mul_r(-1);
      Moment2 = Moment1.mul_r(-1);
    } else {
      Force2 = Moment2 = TVector3(0.0);
    }
    TPForce::ComputeForces();
    return;
  }
  // The contact force acts at the contact point of the second body.
  Force2 = SimForce->Force.mul_r(-1);
  // Force2 already carries the minus sign, so NegateForBody1 gives the first body the contact
  // force with its original sign.
  Moment2 = SimForce->GlobalPoints[2].x(Force2);
  NegateForBody1();
  TPForce::ComputeForces();
}

TPJointFrc::TPJointFrc(TSimJointFrc* SimElement, TPZQObject* aOwner)
    : TPForce(SimElement, aOwner), JointForce(SimElement) {}

// Neither the load fields nor the base's coupling refresh are touched; whoever needs the result
// reads it from JointForce.
void TPJointFrc::ComputeForces() {
  if (JointForce) JointForce->Compute();
}

}  // namespace zq::sim
