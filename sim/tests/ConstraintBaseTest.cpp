#include <gtest/gtest.h>

#include <cmath>

#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/core/joints/SimCutPointPoint.h"
#include "sim/tests/CutJointFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// Re-dimensioning to the current count keeps the arrays and their content;
// another count gives fresh, zeroed arrays of that many rows.
TEST(ConstraintBaseTest, ReSetNConstraintWithTheSameCountKeepsTheArrays) {
  TCutWorld W({12});
  TSimCutPointPoint j;
  j.SimBody1 = W.FreeBody(1, 1);
  j.ibody1 = 1;
  j.Init();
  const double* residuals = j.LocalConstraints[1].data();
  const double* row = j.LocalDeriv1[1].data();
  j.LocalConstraints[1][2] = 4.5;
  j.ReSetNConstraint(3);
  EXPECT_EQ(j.LocalConstraints[1].data(), residuals);
  EXPECT_EQ(j.LocalDeriv1[1].data(), row);
  EXPECT_EQ(j.LocalConstraints[1][2], 4.5);
  j.ReSetNConstraint(5);
  EXPECT_EQ(j.NMaxConstraints, 5);
  EXPECT_EQ(j.ReactionGeometry.size(), 5u);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(j.LocalConstraints[1][i], 0);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(j.LocalDeriv1[5][k], 0);
}

// Compliance: the joint's own stiffness when it has one; otherwise the
// stiffness m (2 pi f)^2 and damping 2 beta sqrt(k m) of a mass m chosen
// from the bodies (body 2's when body 1 is the base or weighs nothing, the
// lighter one otherwise, the mass of the body a side is fixed to first).
TEST(ConstraintBaseTest, ComplianceFromTheMasses) {
  TCutWorld W({12});
  TSimRigidBody* b1 = W.FreeBody(1, 1);
  TSimRigidBody* b2 = W.FreeBody(1, 7);
  struct TCase {
    bool Base1;
    double m1, m2, Fixed1, Fixed2, Expected;
  };
  const TCase cases[] = {{true, 0, 4, 0, 0, 4},  {true, 0, 4, 0, 10, 10}, {false, 0, 3, 0, 0, 3},
                         {false, 5, 2, 0, 0, 2}, {false, 1, 2, 0, 0, 1},  {false, 1, 2, 7, 0, 2}};
  for (const TCase& c : cases) {
    TSimCutPointPoint j;
    j.SimBody1 = c.Base1 ? nullptr : b1;
    j.ibody1 = c.Base1 ? 0 : 1;
    j.SimBody2 = b2;
    j.ibody2 = 2;
    b1->FMass = c.m1;
    b2->FMass = c.m2;
    j.FixedMass1 = c.Fixed1;
    j.FixedMass2 = c.Fixed2;
    j.SetcFrequency(50);
    const double k = c.Expected * std::pow(2 * M_PI * 50, 2);
    EXPECT_NEAR(j.cStiffness, k, 1e-9 * k);
    EXPECT_NEAR(j.cDamping, 2 * 0.3 * std::sqrt(k * c.Expected), 1e-9 * k);
  }
  TSimJoint own;
  TSimCutPointPoint j;
  j.SimBody2 = b2;
  j.ibody2 = 2;
  j.SetSimJoint(&own);
  j.ppStiffness = 2e5;
  j.ppDamping = 30;
  j.SetcFrequency(10);
  j.SetcBeta(0.9);
  EXPECT_EQ(j.cStiffness, 2e5);
  EXPECT_EQ(j.cDamping, 30);
}

// The initial compliant load: at t = 0 the force of a compliant point joint
// at zero residuals is the projection of (Force0, Moment0) on the joint's
// reaction directions; half of it halfway to 150 / cFrequency; nothing
// afterwards.
TEST(ConstraintBaseTest, InitialLoadFadesOut) {
  TCutWorld W({6});
  TSimRigidBody* b2 = W.FreeBody(1, 1);
  TSimCutPointPoint j;
  j.SimBody2 = b2;
  j.ibody2 = 1;
  // Compliant in prediction (a joint made CompliantOnly carries no initial
  // load).
  j.Compliant = true;
  const Vector3d ro(0.4, -0.3, 0.8);
  j.LocalPoints = {Z3(ro), Z3(ro)};
  j.Init();
  j.cStiffness = 1000;
  j.cDamping = 1;
  j.Force0 = numerics::TVector3(1, 2, 3);
  j.Moment0 = numerics::TVector3(0.5, -1, 2);
  W.Set(b2, TBodyState{});
  MatrixXd R = MatrixXd::Zero(3, 6);
  R.leftCols(3) = -Matrix3d::Identity();
  // The moment columns of row j: row j of the skew matrix of ro.
  Matrix3d skew;
  skew << 0, -ro.z(), ro.y(), ro.z(), 0, -ro.x(), -ro.y(), ro.x(), 0;
  R.rightCols(3) = skew;
  Eigen::Matrix<double, 6, 1> Wl;
  Wl << 1, 2, 3, 0.5, -1, 2;
  const VectorXd projected = R.transpose() * (R * R.transpose()).ldlt().solve(R * Wl);
  const double T = 150.0 / 1000;
  for (double t : {0.0, T / 2, T, 2 * T}) {
    W.Tree->SetTime(t);
    j.CalcConstraints(true);
    const double share = t < T ? (T - t) / T : 0;
    Eigen::Matrix<double, 6, 1> got;
    got << E3(j.Force), E3(j.Moments[2]);
    EXPECT_LT((got - share * projected).norm(), 1e-12) << "t = " << t;
  }
  j.CompliantOnly = true;
  W.Tree->SetTime(0);
  j.CalcConstraints(true);
  EXPECT_LT(E3(j.Force).norm(), 1e-15);
}

// Without a user-constraint routine the residuals stay zero; with one, its
// equations fill the block and enter the norms.
TEST(ConstraintBaseTest, UserConstraintThroughTheRoutine) {
  TCutWorld W({3});
  TSimUserConstraint u(nullptr, 1);
  u.SetNConstraints(2);
  u.Init();
  W.Tree->SetNRightEquations(2);
  u.CalcConstraints(false);
  EXPECT_EQ(u.NLocalEquations, 2);
  for (int l = 1; l <= 3; ++l) EXPECT_EQ(Residuals(u, l, 2).norm(), 0);
  int calls = 0;
  CutJointServices.UserConCalc = [&](numerics::VectRPtr, numerics::VectRPtr, numerics::MatrRPtr D, numerics::VectRPtr r1,
                                     numerics::VectRPtr r2, numerics::VectRPtr, int isubs, int Eq, bool, int NRight) {
    ++calls;
    EXPECT_EQ(isubs, 1);
    EXPECT_EQ(NRight, 2);
    r1[Eq + 1] = 0.5 * (Eq + 1);
    r2[Eq + 1] = -1.0;
    D[Eq + 1][Eq + 1] = 1;
  };
  W.Tree->ConstraintNorm = {0, 0, 0};
  u.CalcConstraints(false);
  EXPECT_EQ(calls, 2);
  EXPECT_NEAR(W.Tree->ConstraintNorm[1], 0.25 + 1, 1e-15);
  EXPECT_NEAR(W.Tree->ConstraintNorm[2], 2, 1e-15);
  EXPECT_EQ(u.LocalDeriv1[2][2], 1);
}

// A generalized joint used only as a compliant force keeps all six rows,
// computes levels 1 and 2 only, and pulls body 2 with k (p1 - p2) + c (v1 -
// v2), its translational residuals not referred to the origin.
TEST(ConstraintBaseTest, CompliantGeneralizedJoint) {
  TCutWorld W({12});
  TSimRigidBody* b1 = W.FreeBody(1, 1);
  TSimRigidBody* b2 = W.FreeBody(1, 7);
  TSimJoint joint;
  TSimCutGeneralized cut;
  cut.SimBody1 = b1;
  cut.SimBody2 = b2;
  cut.ibody1 = 1;
  cut.ibody2 = 2;
  cut.CompliantOnly = true;
  cut.RoFict1 = numerics::TVector3(0.2, 0, 0.1);
  cut.RoFict2 = numerics::TVector3(0, -0.3, 0);
  cut.SetSimJoint(&joint);
  cut.Init();
  cut.GenerJoint.aij = numerics::TMatrix3(1.0)._;
  cut.cStiffness = 500;
  cut.cDamping = 7;
  W.Tree->SetTime(1);
  TBodyState s1, s2;
  s1.R = Vector3d(1, 2, 3);
  s1.V = Vector3d(0.1, 0, 0);
  s1.Om = Vector3d(0, 0.2, 0);
  s2.R = Vector3d(1.1, 2.4, 2.9);
  s2.V = Vector3d(0, 0.3, 0);
  W.Set(b1, s1);
  W.Set(b2, s2);
  for (int i = 1; i <= 6; ++i) cut.LocalConstraints[3][i] = 7;
  cut.CalcConstraints(false);
  EXPECT_EQ(cut.NLocalEquations, 6);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(cut.LocalConstraints[3][i], 7);
  const Vector3d c1 = E3(cut.RoFict1), c2 = E3(cut.RoFict2);
  const Vector3d p1 = s1.R + c1, p2 = s2.R + c2;
  const Vector3d v1 = s1.V + s1.Om.cross(c1), v2 = s2.V;
  EXPECT_LT((E3(cut.Force) - (500 * (p1 - p2) + 7 * (v1 - v2))).norm(), 1e-12);
}

// The scalar forces on the joint's own coordinates act along the reaction
// rows of the auxiliary coordinates; with the joint's direction -1 the
// force of coordinate index 0 acts along the last of them.
TEST(ConstraintBaseTest, JointForcesAlongTheAuxiliaryRows) {
  TCutWorld W({8});
  TSimJoint joint;
  joint.fsNDOF = 2;
  joint.sCoorIndex = 6;
  TSimCutGeneralized cut;
  cut.SimBody1 = W.FreeBody(1, 1);
  cut.ibody1 = 1;
  cut.SetSimJoint(&joint);
  cut.Init();
  cut.ReactionGeometry[0] = {1, 0, 0, 0, 0, 2};
  cut.ReactionGeometry[1] = {0, 1, 0, 3, 0, 0};
  cut.JointForces = {{0, 4.0, false, 0}};
  for (int direction : {1, -1}) {
    cut.direction = direction;
    cut.ComputeJointForces(false);
    const auto& R = cut.ReactionGeometry[direction == 1 ? 0 : 1];
    EXPECT_EQ(E3(cut.Force), Vector3d(-R[0], -R[1], -R[2]) * 4) << direction;
    EXPECT_EQ(E3(cut.Moments[2]), Vector3d(-R[3], -R[4], -R[5]) * 4) << direction;
    EXPECT_TRUE(cut.ForceComputed);
  }
}

// Each force pass starts the joint's loads and Jacobian block afresh: a
// stiff joint force gives the same block on every pass, e·s·eᵀ, m·s·mᵀ and
// e·s·mᵀ, however often the pass runs.
TEST(ConstraintBaseTest, StiffJointForceBlockIsNotCarriedOver) {
  TCutWorld W({8});
  TSimJoint joint;
  joint.fsNDOF = 1;
  joint.sCoorIndex = 6;
  TSimCutGeneralized cut;
  cut.SimBody1 = W.FreeBody(1, 1);
  cut.ibody1 = 1;
  cut.SetSimJoint(&joint);
  cut.Init();
  cut.ReactionGeometry[0] = {1, -2, 0.5, 0, 3, -1};
  cut.JointForces = {{0, 4.0, true, 2.5}};
  const bool saved = UseJacobians;
  UseJacobians = true;
  for (int pass = 0; pass < 3; ++pass) cut.ComputeJointForces(false);
  UseJacobians = saved;
  const Vector3d e(-1, 2, -0.5), m(0, -3, 1);
  const Eigen::Matrix3d ee = 2.5 * e * e.transpose(), mm = 2.5 * m * m.transpose(), em = 2.5 * e * m.transpose();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_DOUBLE_EQ(cut.J11[1][1][i][j], ee(i - 1, j - 1));
      EXPECT_DOUBLE_EQ(cut.J11[2][2][i][j], mm(i - 1, j - 1));
      EXPECT_DOUBLE_EQ(cut.J11[1][2][i][j], em(i - 1, j - 1));
      EXPECT_DOUBLE_EQ(cut.J11[2][1][i][j], em(j - 1, i - 1));
    }
  EXPECT_TRUE(cut.Stiff());
  EXPECT_LT((E3(cut.Force) - 4 * e).norm(), 1e-15);
}
