// What cut joints take from their input joints: the attachment-point texts
// of the joint data, the point provider of a rod, the sides of a mate put in
// order together with the joint's bodies, the shaft axes of a
// constant-velocity joint, automatic detection of the attachment points,
// and the frames of a joint placed in a nested model object.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <string>

#include "model/joints/FictJoint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/RodJoint.h"
#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/core/joints/SimCutPointPoint.h"
#include "sim/core/joints/SimCutRod.h"
#include "sim/core/joints/SimMate.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/tests/CutJointFixtures.h"
#include "sim/tests/SubsystemModelFixtures.h"

namespace zq::sim {
namespace {

using testing::E3;
using testing::OrientationOf;
using testing::Rot;
using testing::Z3;
using Eigen::Matrix3d;
using Eigen::Vector3d;

std::string Num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

class CutJointInput : public fixtures::ThreeBodySubsystem {
 protected:
  model::TJoint* Joint(const std::string& Name, int Kind, model::TBody* B1, model::TBody* B2) {
    model::TJoint* j = Model.AddJoint(Name);
    j->SetBody1(B1);
    j->SetBody2(B2);
    j->SetElementType(Kind);
    return j;
  }
  // Texts on the joint data only, so that the joint keeps its own.
  static void SetDataPoint(model::TJoint* j, int Side, const Vector3d& p) {
    for (int k = 1; k <= 3; ++k) j->JointData()->model::TBiLinkElement::SetAttachmentPoint(Side, k, Num(p(k - 1)));
  }
  static void SetJointPoint(model::TJoint* j, int Side, const Vector3d& p) {
    for (int k = 1; k <= 3; ++k) j->SetAttachmentPoint(Side, k, Num(p(k - 1)));
  }
  static void Place(TSimCustomBody* b, const Vector3d& R, const Matrix3d& Rg) {
    auto* r = static_cast<TSimRigidBody*>(b);
    r->Ri0 = Z3(R);
    r->Ai0 = OrientationOf(Rg);
  }
  TSimCustomBody* Body(int i) { return Subsystem->ArrayOfBody.GetItem(i); }
};

// Rod and point-point joints take the attachment-point texts of their joint
// data onto the joint; the rod data asks the element for its points, and no
// longer once the element is gone.
TEST_F(CutJointInput, RodAndPointPointTakeTheDataPoints) {
  model::TJoint* rodJoint = Joint("rod", model::jtRod, Bodies[0], Bodies[1]);
  model::TJoint* fict = Joint("pp", model::jtFictitious, Bodies[0], Bodies[1]);
  const Vector3d a(0.25, -1, 2), b(3, 0.5, -0.125);
  for (model::TJoint* j : {rodJoint, fict}) {
    SetJointPoint(j, 1, Vector3d(9, 9, 9));
    SetDataPoint(j, 1, a);
    SetDataPoint(j, 2, b);
    ASSERT_NE(j->GetAttachmentPoint(1, 1), Num(a(0)));
  }
  auto* data = dynamic_cast<model::TRodJoint*>(rodJoint->JointData());
  ASSERT_NE(data, nullptr);
  NewSubsystem();
  {
    TSimCutRod rod(rodJoint);
    TSimCutPointPoint pp(fict);
    for (model::TJoint* j : {rodJoint, fict})
      for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(j->GetAttachmentPoint(1, k), Num(a(k - 1))) << j->Name();
        EXPECT_EQ(j->GetAttachmentPoint(2, k), Num(b(k - 1))) << j->Name();
      }
    ASSERT_TRUE(data->GetPointFromSimulation);
    rod.LocalPoints[1] = numerics::TVector3(1, 2, 3);
    rod.LocalPoints[2] = numerics::TVector3(4, 5, 6);
    EXPECT_EQ(E3(data->GetPointFromSimulation(1)), Vector3d(1, 2, 3));
    EXPECT_EQ(E3(data->GetPointFromSimulation(2)), Vector3d(4, 5, 6));
  }
  EXPECT_FALSE(data->GetPointFromSimulation);
}

// A mate whose first side has the lower entity kind is turned round: the
// input joint's bodies and points change sides with the entity data, and
// the element takes the bodies in the new order.
TEST_F(CutJointInput, MateSidesAreSwappedWithTheJointsBodiesAndPoints) {
  model::TJoint* j = Joint("mate", 6, Bodies[0], Bodies[1]);
  auto* data = dynamic_cast<model::TMateJoint*>(j->JointData());
  ASSERT_NE(data, nullptr);
  data->SetManifoldType(1, 1);  // point
  data->SetManifoldType(2, 3);  // plane
  data->SetMateType(model::mtCoincident);
  data->JointVectors = {numerics::TVector3(0.0), numerics::TVector3(0, 0, 1)};
  const Vector3d p1(0.5, 0, 0), p2(0, -0.25, 1);
  SetJointPoint(j, 1, p1);
  SetJointPoint(j, 2, p2);
  NewSubsystem();
  TMateData d;
  d.fMateType = data->MateType();
  d.Kinds = {data->GetManifoldType(1), data->GetManifoldType(2)};
  d.JointVectors = data->JointVectors;
  TSimMate mate(d, j);
  EXPECT_TRUE(mate.SidesSwapped);
  EXPECT_EQ(mate.LocalMateType, 7);  // plane-point
  EXPECT_EQ(j->Body1(), Bodies[1]);
  EXPECT_EQ(j->Body2(), Bodies[0]);
  EXPECT_EQ(data->GetManifoldType(1), 3);
  EXPECT_EQ(mate.SimBody1, Body(2));
  EXPECT_EQ(mate.SimBody2, Body(1));
  EXPECT_EQ(mate.ibody1, 2);
  EXPECT_EQ(mate.ibody2, 1);
  mate.Init();
  EXPECT_EQ(E3(mate.LocalPoints[1]), p2);
  EXPECT_EQ(E3(mate.LocalPoints[2]), p1);
  EXPECT_EQ(mate.NLocalEquations, 1);
}

// A cut joint to the external body of a subsystem numbered 2 counts its rows
// in that subsystem: no second Jacobian block for another one.
TEST_F(CutJointInput, JointToTheExternalBodyStaysInItsSubsystem) {
  model::TJoint* j = Joint("ext", model::jtFictitious, Bodies[0], &External);
  TSimSubsystem& ss = NewSubsystem();
  Model.SetSimGlobalIndex(2);
  ss.ssIndex = 2;
  SimSubsystems = {nullptr, nullptr, &ss};
  TSimCutPointPoint cut(j);
  cut.Init();
  EXPECT_EQ(cut.SimBody1, Body(1));
  EXPECT_EQ(cut.isubs1, 2);
  EXPECT_EQ(cut.ibody2, -1);
  EXPECT_EQ(cut.isubs2, 2);
  EXPECT_EQ(cut.SimBody2, nullptr);
  EXPECT_FALSE(cut.LocalDeriv2);
  ASSERT_TRUE(cut.LocalDeriv1);
}

// The compliance mass of a joint whose body 1 is rigidly fixed to another
// input body is that body's mass (from its mass text), unless body 2 is
// lighter; a body fixed to "Base0" counts with its own mass. A positive
// point-point stiffness of the simulation joint wins over both.
TEST_F(CutJointInput, ComplianceMassFromTheBodyCarryingBodyOne) {
  model::TJoint* fix = AddGeneralizedJoint("fix", {model::etTC});  // A to B, nothing free
  ASSERT_TRUE(fix->IsFixedJoint());
  Bodies[0]->SetMassBody("7.5");
  model::TJoint* j = Joint("rod", model::jtRod, Bodies[1], Bodies[2]);
  NewSubsystem();
  static_cast<TSimRigidBody*>(Body(2))->FMass = 3;
  const double w2 = std::pow(2 * M_PI * 1000, 2);
  struct Case {
    model::TBody* FixedTo;  // the body B is fixed to (null: free)
    double MassC, Expected;
  };
  const Case cases[] = {{Bodies[0], 20, 7.5}, {Bodies[0], 5, 5}, {nullptr, 20, 3}, {&Base0, 20, 3}};
  for (const Case& c : cases) {
    fix->SetBody1(c.FixedTo ? c.FixedTo : Bodies[0]);
    Bodies[1]->AdjustedJoint = c.FixedTo ? fix : nullptr;
    static_cast<TSimRigidBody*>(Body(3))->FMass = c.MassC;
    TSimCutRod rod(j);
    ASSERT_EQ(rod.SimBody1, Body(2));
    rod.RefreshCompliant();
    EXPECT_NEAR(rod.cStiffness, c.Expected * w2, 1e-6 * w2) << c.MassC << " " << (c.FixedTo != nullptr);
  }
  TSimJoint J;
  J.ppStiffness = 2e5;
  J.ppDamping = 30;
  TSimCutRod rod(j);
  rod.SetSimJoint(&J);
  rod.RefreshCompliant();
  EXPECT_EQ(rod.cStiffness, 2e5);
  EXPECT_EQ(rod.cDamping, 30);
  Bodies[1]->AdjustedJoint = nullptr;
}

// Without forces listed by the binding, the single-joint forces registered
// on the input joint act along the reaction rows of their coordinates; with
// the input joint's direction -1 coordinate index 0 is the last row.
TEST_F(CutJointInput, SingleJointForcesOfTheInputJoint) {
  model::TJoint* j = AddGeneralizedJoint("g", {model::etRV, model::etTV});
  NewSubsystem();
  double value = 4;
  bool stiff = false;
  double factor = 0;
  auto* f = new model::TSingleJointForce;
  f->lCoorIndex = 0;
  f->ForceValue = &value;
  f->frcStiff = &stiff;
  f->JacobianFactor = &factor;
  j->SingleJointForceList = std::make_unique<numerics::TOOListOf<model::TSingleJointForce>>();
  j->SingleJointForceList->Add(f);
  TSimJoint J;
  J.fsNDOF = 2;
  TSimCutGeneralized cut(j);
  cut.SetSimJoint(&J);
  cut.Init();
  cut.ReactionGeometry[0] = {1, 0, 0, 0, 0, 2};
  cut.ReactionGeometry[1] = {0, 1, 0, 3, 0, 0};
  for (int direction : {1, -1}) {
    j->direction = direction;
    cut.ComputeJointForces(false);
    EXPECT_TRUE(cut.ForceComputed) << direction;
    EXPECT_EQ(E3(cut.Force), direction == 1 ? Vector3d(-4, 0, 0) : Vector3d(0, -4, 0)) << direction;
  }
  j->SingleJointForceList.reset();
}

// User constraints belong to the subsystem of their model object and have
// no bodies.
TEST_F(CutJointInput, UserConstraintsOfTheModelObjectsSubsystem) {
  Model.SetSimGlobalIndex(2);
  TSimUserConstraint u(&Model);
  EXPECT_EQ(u.isubs1, 2);
  EXPECT_EQ(u.isubs2, 2);
  EXPECT_EQ(u.SimBody1, nullptr);
  EXPECT_EQ(u.SimBody2, nullptr);
  EXPECT_EQ(u.NAuxiliary, 0);
  Model.SetSimGlobalIndex(1);
}

// The constant-velocity joint takes its shaft axes from the joint data.
TEST_F(CutJointInput, ConstantVelocityShaftsFromTheData) {
  model::TJoint* j = Joint("cv", 7, Bodies[0], Bodies[1]);
  auto* data = dynamic_cast<model::TConVelJoint*>(j->JointData());
  ASSERT_NE(data, nullptr);
  data->JointVectors = {numerics::TVector3(1, 0, 0), numerics::TVector3(0, 0.6, 0.8)};
  TSimConVel cv(j);
  EXPECT_EQ(E3(cv.k1), Vector3d(1, 0, 0));
  EXPECT_EQ(E3(cv.k2), Vector3d(0, 0.6, 0.8));
}

// Automatic detection of a rod: point 1 given in the frame of the base body
// (its reference placement, the model's base frame), point 2 in body A's
// frame while the rod joins body B; AijAdditional the relative orientation.
TEST_F(CutJointInput, AutoDetectedPointsAreCarriedIntoTheBodies) {
  model::TJoint* j = Joint("rod", model::jtRod, Bodies[0], Bodies[1]);
  const Matrix3d Ob = Rot(Vector3d(0, 0, 1), 0.4) * Rot(Vector3d(1, 0, 0), -0.3);
  const Vector3d Op(5, -1, 2);
  Model.baseOrientation = testing::OrientationOf(Ob).T();  // placement: base components to global
  Model.basePosition = Z3(Op);
  NewSubsystem();
  const Matrix3d RA = Rot(Vector3d(1, 2, 3), 0.7), RB = Rot(Vector3d(0, 1, -1), -1.1);
  const Vector3d rA(1, 2, -0.5), rB(-2, 0.5, 1);
  Place(Body(1), rA, RA);
  Place(Body(2), rB, RB);
  // Body A's reference placement differs from its current one.
  const Matrix3d RA0 = Rot(Vector3d(1, 0, 0), 0.2);
  const Vector3d rA0(0.5, 0.5, 0);
  Body(1)->Ai0Body0 = OrientationOf(RA0);
  Body(1)->Ri0Body0 = Z3(rA0);
  const Vector3d q1(0.5, -1, 2), q2(1, 1.5, -0.25);
  SetJointPoint(j, 1, q1);
  SetJointPoint(j, 2, q2);
  j->SetAutoDetection(true);
  j->SetAutoDetectionRefBody1(&Base0);
  j->SetAutoDetectionRefBody2(Bodies[0]);
  TSimCutRod rod(j);
  ASSERT_EQ(rod.SimBody1, Body(1));
  ASSERT_EQ(rod.SimBody2, Body(2));
  ASSERT_EQ(rod.SimBodyRef1, Body(0));
  ASSERT_EQ(rod.SimBodyRef2, Body(1));
  rod.ComputeAutoDetection();
  // Point 1: the model's base frame -> global -> body A's reference frame.
  const Vector3d g1 = Ob * q1 + Op;
  EXPECT_LT((E3(rod.LocalPoints[1]) - RA0.transpose() * (g1 - rA0)).norm(), 1e-12);
  // Point 2: body A's current frame -> global -> body B's current frame.
  const Vector3d g2 = RA * q2 + rA;
  EXPECT_LT((E3(rod.LocalPoints[2]) - RB.transpose() * (g2 - rB)).norm(), 1e-12);
  const Matrix3d Aij = testing::RotationOf(rod.AijAdditional);
  // A1·A2ᵀ = RAᵀ·RB, read back transposed.
  EXPECT_LT((Aij - RB.transpose() * RA).norm(), 1e-12);
  // Without automatic detection nothing moves.
  j->SetAutoDetection(false);
  rod.LocalPoints[1] = numerics::TVector3(7.0);
  rod.ComputeAutoDetection();
  EXPECT_EQ(E3(rod.LocalPoints[1]), Vector3d(7, 7, 7));
}

// A generalized joint with automatic detection takes body 2's point and the
// additional orientation from its relative transform at the current state.
TEST_F(CutJointInput, GeneralizedAutoDetectionFromTheRelativeTransform) {
  model::TJoint* j = AddGeneralizedJoint("g", {model::etRV});
  NewSubsystem();
  const Matrix3d RA = Rot(Vector3d(1, 2, 3), 0.7), RB = Rot(Vector3d(0, 1, -1), -1.1);
  const Vector3d rA(1, 2, -0.5), rB(-2, 0.5, 1);
  Place(Body(1), rA, RA);
  Place(Body(2), rB, RB);
  const Matrix3d Arel = Rot(Vector3d(0, 0, 1), 0.3);  // the routine's rotation, row by row
  const Vector3d r12(0.2, -0.4, 1.5);
  int calls = 0;
  CutJointServices.ConstrCalc = [&](void* Block, numerics::VectRPtr, numerics::VectRPtr, int, int) {
    ++calls;
    NormRec& rec = *static_cast<NormRec*>(Block);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) rec.aij[i + 1][k + 1] = Arel(i, k);
    for (int i = 0; i < 3; ++i) rec.rij[i + 1] = r12(i);
  };
  j->SetAutoDetection(true);
  TSimCutGeneralized cut(j);
  ASSERT_EQ(cut.SimBody2, Body(2));
  cut.ComputeAutoDetection();
  CutJointServices = TCutJointServices{};
  EXPECT_EQ(calls, 1);
  const Matrix3d A1 = RA.transpose(), A2 = RB.transpose();
  const Vector3d p = rA + A1.transpose() * r12;
  EXPECT_LT((E3(cut.LocalPoints[2]) - A2 * (p - rB)).norm(), 1e-12);
  Matrix3d Aij;
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) Aij(i - 1, k - 1) = cut.AijAdditional[i][k];
  EXPECT_LT((Aij - Arel * A1 * A2.transpose()).norm(), 1e-12);
}

// A joint of a model object placed in another one, from "Base0" to body 2:
// its relative transform is given in the object's frame. Body 2 placed by
// the placement (origin M·r12 + b, axes M·A12) meets every equation; taken
// as if unplaced it does not.
TEST(CutJointNesting, NumericOnlyJointFromTheBaseOfANestedObject) {
  testing::TCutWorld W({6});
  TSimJoint joint;
  joint.fsNDOF = 0;
  TSimCutGeneralized cut;
  TSimRigidBody* b2 = W.FreeBody(1, 1);
  cut.SimBody2 = b2;
  cut.ibody1 = 0;
  cut.ibody2 = 1;
  cut.NumericOnly = true;
  cut.SetSimJoint(&joint);
  const Matrix3d M = Rot(Vector3d(1, -1, 2), 0.9);
  const Vector3d b(0.5, -2, 1.25);
  const Matrix3d R12 = Rot(Vector3d(0, 1, 0), -0.6);  // the joint's relative rotation, child to parent
  const Vector3d r12(0.3, 0.1, -0.7);
  cut.InputJointKinematics = [&](bool, TInputJointKinematics& K) {
    K.A12 = OrientationOf(R12).T();
    K.r12 = Z3(r12);
  };
  cut.Nested = true;
  cut.InputBody1Base0 = true;
  cut.NestOrientation = OrientationOf(M).T();
  cut.NestPosition = Z3(b);
  cut.Init();
  testing::TBodyState s2;
  s2.R = M * r12 + b;
  s2.Rg = M * R12;
  W.Set(b2, s2);
  W.Tree->SetNRightEquations(1);
  cut.CalcConstraints(false);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(cut.LocalConstraints[1][i], 0, 1e-12) << i;
  cut.Nested = false;
  cut.CalcConstraints(false);
  double off = 0;
  for (int i = 1; i <= 6; ++i) off += std::fabs(cut.LocalConstraints[1][i]);
  EXPECT_GT(off, 0.1);
}

// The equations routines ask for the point of input joint J of a subsystem
// (SubsJointPtCalc): the model joint behind the subsystem's J-th
// simulation joint gives its stored point and, for a rod or fictitious
// joint, its first attachment point; a number without a joint gives none.
TEST_F(CutJointInput, TheInputJointOfASubsystemIsTheModelJointBehindItsSimulationJoint) {
  const Vector3d a(0.25, -1, 2);
  model::TJoint* hinge = Joint("hinge", model::jtFictitious, Bodies[0], Bodies[1]);
  model::TJoint* rodJoint = Joint("rod", model::jtRod, Bodies[1], Bodies[2]);
  SetDataPoint(rodJoint, 1, a);
  SetDataPoint(hinge, 1, a);
  AddGeneralizedJoint("slide", {model::etTC});
  NewSubsystem();
  struct TCase {
    int J;
    bool Found, RodOrFree;
  };
  for (const TCase& c : {TCase{1, true, true}, TCase{2, true, true}, TCase{3, true, false}, TCase{0, false, false},
                         TCase{4, false, false}}) {
    TInputJointPoint p;
    ASSERT_EQ(InputJointPoint(1, c.J, p), c.Found) << c.J;
    if (!c.Found) continue;
    const model::TJoint* j = Subsystem->SimJointList.Get(c.J - 1)->jdata;
    ASSERT_NE(j, nullptr) << c.J;
    EXPECT_EQ(p.RodOrFree, c.RodOrFree) << c.J;
    EXPECT_EQ(E3(p.JointPoint), E3(j->JointPoint())) << c.J;
    if (c.RodOrFree) EXPECT_LT((E3(p.FirstPoint) - a).norm(), 1e-15) << c.J;
  }
  TInputJointPoint none;
  EXPECT_FALSE(InputJointPoint(2, 1, none)) << "no subsystem 2";
}

}  // namespace
}  // namespace zq::sim
