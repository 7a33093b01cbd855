// Forces supplied by the external-force routine of a subsystem's equations
// library: the factory's constructor, the turn into global axes by the
// reference body or the subsystem's orientation, the loads on the two
// bodies, and the joint's external force on its pair of bodies.

#include <gtest/gtest.h>

#include "model/forces/AppliedForce.h"
#include "sim/core/forces/ForceElementClasses.h"
#include "sim/core/forces/SimExternalForces.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {
namespace {

// The routine of the test: force (3 n, 1, 0) and torque (0, 0, 2) for
// external force n; the last number asked is kept.
int AskedIndex = 0;
void TestExtFrc(numerics::Coordin* f, numerics::Coordin* t, numerics::VectRPtr, numerics::VectRPtr, int32_t n,
                int32_t) {
  AskedIndex = n;
  (*f)[1] = 3.0 * n;
  (*f)[2] = 1;
  (*f)[3] = 0;
  (*t)[1] = 0;
  (*t)[2] = 0;
  (*t)[3] = 2;
}
void ZeroExtFrc(numerics::Coordin* f, numerics::Coordin* t, numerics::VectRPtr, numerics::VectRPtr, int32_t,
                int32_t) {
  for (int i = 1; i <= 3; ++i) (*f)[i] = (*t)[i] = 0;
}

struct ExternalForces : TForceBodiesFixture {
  std::unique_ptr<model::TAFrc> af;
  void SetUp() override {
    TForceBodiesFixture::SetUp();
    ss->AllocMemoryForSolver();
    af = std::make_unique<model::TAFrc>(&input);
    af->SetBody1(b1);
    af->SetBody2(b2);
    for (int k = 1; k <= 3; ++k) af->SetAttachmentPoint(2, k, k == 1 ? "0.5" : "0");
    Place(1, Vec3(0.2, -0.1, 0.3), Rot(0.7, Vec3(1, 2, 3)));
    Place(2, Vec3(1, 0.5, -0.2), Rot(-0.4, Vec3(0, 1, 1)));
  }
  std::unique_ptr<TSimExternalGeneralFrc> Make(int Index) {
    TSimBasicElement* e = RegisterForceElementClasses().ExternalForce(*af, Index);
    return std::unique_ptr<TSimExternalGeneralFrc>(dynamic_cast<TSimExternalGeneralFrc*>(e));
  }
};

TEST_F(ExternalForces, MadeOnlyWhereTheLibraryHasTheRoutine) {
  EXPECT_EQ(Make(1), nullptr);
  ss->ssAllProc.DoExtFrc = &TestExtFrc;
  auto e = Make(2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ExtFrcIndex, 2);
  // Numeric equations have no library routine.
  ss->SetNumericEquations(true);
  EXPECT_EQ(Make(1), nullptr);
  // Only applied forces become external forces.
  ss->SetNumericEquations(false);
  model::TBiLinkElement other(&input);
  EXPECT_EQ(RegisterForceElementClasses().ExternalForce(other, 1), nullptr);
}

// In the reference body's axes: F = R_ref f on body 2 at its point, -F on
// body 1; the torque R_ref t in body 2's axes on body 2, its opposite on
// body 1.
TEST_F(ExternalForces, TurnedByTheReferenceBody) {
  ss->ssAllProc.DoExtFrc = &TestExtFrc;
  af->SetBodyRef(b1);
  auto e = Make(2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->iBodyRef, 1);
  e->RefreshExpressions(false);
  e->Compute();
  EXPECT_EQ(AskedIndex, 2);
  const Mat3 Rref = E(sb[1]->Ai0).transpose();
  const Vec3 F = Rref * Vec3(6, 1, 0), T = Rref * Vec3(0, 0, 2);
  EXPECT_LT((loads[sb[2]].F - F).norm(), 1e-12);
  EXPECT_LT((loads[sb[1]].F + F).norm(), 1e-12);
  EXPECT_LT((E(e->Moment) - T).norm(), 1e-12);
  const Vec3 point = E(sb[2]->Ri0) + E(sb[2]->Ai0).transpose() * Vec3(0.5, 0, 0);
  EXPECT_LT((E(e->Point) - point).norm(), 1e-12);
  // About the global origin body 2 takes the force at its point and the
  // torque.
  Vec6 expected;
  expected << F, point.cross(F) + T;
  EXPECT_LT((LoadAboutOrigin(2) - expected).norm(), 1e-12);
  // The loads balance about the global origin: body 1 takes the opposite
  // force at the same point and the opposite torque.
  EXPECT_LT((LoadAboutOrigin(1) + LoadAboutOrigin(2)).norm(), 1e-12);
  EXPECT_TRUE(e->ForceComputed);
}

TEST_F(ExternalForces, TurnedByTheSubsystemWithoutReferenceBody) {
  ss->ssAllProc.DoExtFrc = &TestExtFrc;
  ss->OrientationPresented = true;
  const Mat3 S = Rot(0.3, Vec3(0, 0, 1));
  ss->ssOrientation = M(S);
  auto e = Make(1);
  ASSERT_NE(e, nullptr);
  e->RefreshExpressions(false);
  e->Compute();
  EXPECT_LT((loads[sb[2]].F - S * Vec3(3, 1, 0)).norm(), 1e-12);
}

TEST_F(ExternalForces, NothingForAZeroForce) {
  ss->ssAllProc.DoExtFrc = &ZeroExtFrc;
  auto e = Make(1);
  ASSERT_NE(e, nullptr);
  e->RefreshExpressions(false);
  e->Compute();
  EXPECT_FALSE(e->ForceComputed);
  EXPECT_TRUE(loads.empty());
}

// Switched off, an external force asks the routine nothing and loads no
// body; switched on again it does both.
TEST_F(ExternalForces, ASwitchedOffForceAppliesNothing) {
  ss->ssAllProc.DoExtFrc = &TestExtFrc;
  auto e = Make(1);
  ASSERT_NE(e, nullptr);
  e->RefreshExpressions(false);
  e->SetEnabled(false);
  AskedIndex = 0;
  e->Compute();
  EXPECT_EQ(AskedIndex, 0);
  EXPECT_TRUE(loads.empty());
  EXPECT_FALSE(e->ForceComputed);
  EXPECT_EQ(e->Force.abs(), 0.0);
  e->SetEnabled(true);
  e->Compute();
  EXPECT_EQ(AskedIndex, 1);
  EXPECT_LT((loads[sb[2]].F - Vec3(3, 1, 0)).norm(), 1e-12);

  // The joint's external force likewise.
  model::TBiLinkElement joint(&input);
  joint.SetBody1(b1);
  joint.SetBody2(b2);
  const auto savedF = bForce, savedM = bMoment;
  ss->SetTreeCounts(2, 2, 12, 12);
  bForce.assign(2, std::vector<TVector3>(3, TVector3(0.0)));
  bMoment = bForce;
  TSimExternalJointFrc j(&joint);
  j.ExtFrcIndex = 2;
  j.SetEnabled(false);
  AskedIndex = 0;
  j.Compute();
  EXPECT_EQ(AskedIndex, 0);
  for (int b = 1; b <= 2; ++b) {
    EXPECT_EQ(E(bForce[1][size_t(b)]).norm(), 0) << b;
    EXPECT_EQ(E(bMoment[1][size_t(b)]).norm(), 0) << b;
  }
  bForce = savedF;
  bMoment = savedM;
}

// A joint's external force: the fetched force and torque on body 2, the
// opposite force on body 1 with the torque moved to its origin, through the
// body-force tables of the equations interface.
TEST_F(ExternalForces, AJointsExternalForceReachesItsTwoBodies) {
  ss->ssAllProc.DoExtFrc = &TestExtFrc;
  model::TBiLinkElement joint(&input);
  joint.SetBody1(b1);
  joint.SetBody2(b2);
  const auto savedF = bForce, savedM = bMoment;
  // The body-force tables take bodies the subsystem counts.
  ss->SetTreeCounts(2, 2, 12, 12);
  bForce.assign(2, std::vector<TVector3>(3, TVector3(0.0)));
  bMoment = bForce;
  TSimExternalJointFrc e(&joint);
  e.ExtFrcIndex = 1;
  ASSERT_EQ(e.ibody1, 1);
  ASSERT_EQ(e.ibody2, 2);
  e.Compute();
  const Vec3 F(3, 1, 0), T(0, 0, 2);
  EXPECT_LT((E(bForce[1][2]) - F).norm(), 1e-12);
  EXPECT_LT((E(bForce[1][1]) + F).norm(), 1e-12);
  // About the global origin the two bodies' loads balance (moments are
  // kept in body axes).
  const Vec3 r1 = E(sb[1]->Ri0), r2 = E(sb[2]->Ri0);
  const Vec3 m2 = E(sb[2]->Ai0).transpose() * E(bMoment[1][2]), m1 = E(sb[1]->Ai0).transpose() * E(bMoment[1][1]);
  EXPECT_LT((m2 - T).norm(), 1e-12);
  const Vec3 total = r2.cross(F) + m2 + r1.cross(-F) + m1;
  EXPECT_LT(total.norm(), 1e-12);
  // Nothing for a zero force.
  ss->ssAllProc.DoExtFrc = &ZeroExtFrc;
  bForce.assign(2, std::vector<TVector3>(3, TVector3(0.0)));
  e.Compute();
  EXPECT_EQ(E(bForce[1][2]).norm(), 0);
  bForce = savedF;
  bMoment = savedM;
}

}  // namespace
}  // namespace zq::sim::testing
