// Numeric equations of subsystems read from input models made in code: the
// input joints compute their own relative kinematics, the subsystem lays
// out the coordinates and the initial state, and the mass matrix and the
// forces agree with closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "model/joints/FictJoint.h"
#include "sim/tests/InputModelFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Vector3d;

namespace {

constexpr double g = 9.81;

Eigen::Matrix3d Diag(double a, double b, double c) { return Vector3d(a, b, c).asDiagonal(); }

using InputModelEquations = InputModelWorld;

// A pendulum about z on a pivot away from the base origin, its centre l
// below the pivot (gravity along -y): M = m l^2 + J_c and the residual
// m g l sin(theta). The initial angle of 30 degrees is the state's pi/6, and
// the input model gets its 30 back exactly when the subsystem goes.
TEST_F(InputModelEquations, PendulumOnARevoluteJoint) {
  struct Case {
    const char* name;
    double m, l, Jc;
  };
  const double L = 1.4;
  const Case cases[] = {{"point mass", 2.0, 0.8, 0.0}, {"bar", 3.0, L / 2, 3.0 * L * L / 12}};
  int k = 0;
  for (const Case& c : cases) {
    model::TBody* b = Body("P" + std::to_string(k++), c.m, Diag(c.Jc, 0.0, c.Jc), {0, -c.l, 0});
    model::TJoint* j =
        Joint(&Base0, b, {{model::etTC, {0.3, 0.2, -0.1}}, {model::etRV, {0, 0, 2}, 30.0}});
    Build(Vector3d(0, -g, 0));
    ASSERT_EQ(n, 1) << c.name;
    EXPECT_NEAR(ss->xss[1][1], M_PI / 6, 1e-15) << c.name;
    EXPECT_EQ(ss->xss[2][1], 0.0);
    for (double th : {0.0, 0.7, -2.3})
      for (double thd : {0.0, 1.9}) {
        Eigen::VectorXd q(1), qd(1);
        q << th;
        qd << thd;
        Evaluate(q, qd);
        EXPECT_NEAR(Mass(0, 0), c.m * c.l * c.l + c.Jc, 1e-12) << c.name;
        EXPECT_NEAR(-Bv(0), -c.m * g * c.l * std::sin(th), 1e-12) << c.name << " " << th;
        // The body hangs where the chain puts it.
        const TSimCustomBody* body = ss->ArrayOfBody.Get(1);
        EXPECT_NEAR((body->GetRi0Body() - numerics::TVector3(0.3, 0.2, -0.1)).abs(), 0.0, 1e-14);
        EXPECT_NEAR(body->GetOmi0Body()[3], thd, 1e-14);
      }
    Release();
    EXPECT_EQ(j->GeneralizedData()->ETList[1]->Coord(), 30.0) << "the input model's angle comes back exactly";
    Model.JointList.Clear();
    Model.BodyList.Clear();
  }
}

// Two point masses on massless links with relative angles, the second link
// hinged at the end of the first.
TEST_F(InputModelEquations, DoublePendulumMatchesClosedForm) {
  const double m1 = 1.5, m2 = 0.7, l1 = 1.1, l2 = 0.6;
  model::TBody* a = Body("A", m1, Eigen::Matrix3d::Zero(), {0, -l1, 0});
  model::TBody* b = Body("B", m2, Eigen::Matrix3d::Zero(), {0, -l2, 0});
  Joint(&Base0, a, {{model::etRV, {0, 0, 1}}});
  Joint(a, b, {{model::etTC, {0, -l1, 0}}, {model::etRV, {0, 0, 1}}});
  Build(Vector3d(0, -g, 0));
  ASSERT_EQ(n, 2);
  for (const auto& [a1, a2, w1, w2] : {std::array<double, 4>{0.3, 1.1, 0.8, -1.7}, {-1.2, 2.5, 2.0, 0.4}}) {
    Eigen::VectorXd q(2), qd(2);
    q << a1, a2;
    qd << w1, w2;
    Evaluate(q, qd);
    const double c2 = std::cos(a2), s2 = std::sin(a2);
    EXPECT_NEAR(Mass(0, 0), (m1 + m2) * l1 * l1 + m2 * l2 * l2 + 2 * m2 * l1 * l2 * c2, 1e-12);
    EXPECT_NEAR(Mass(1, 0), m2 * l2 * l2 + m2 * l1 * l2 * c2, 1e-12);
    EXPECT_NEAR(Mass(1, 1), m2 * l2 * l2, 1e-12);
    // Velocity terms and weights: M q'' = -B.
    const double G1 = (m1 + m2) * g * l1 * std::sin(a1) + m2 * g * l2 * std::sin(a1 + a2);
    const double G2 = m2 * g * l2 * std::sin(a1 + a2);
    EXPECT_NEAR(Bv(0), -m2 * l1 * l2 * s2 * (2 * w1 * w2 + w2 * w2) + G1, 1e-12);
    EXPECT_NEAR(Bv(1), m2 * l1 * l2 * s2 * w1 * w1 + G2, 1e-12);
  }
}

// The layout of a model with tree joints, a reversed joint, a free joint
// and two cut joints: tree coordinates from 1 in joint order, cut ones after
// SizeCount (moved by the auxiliary variables), the initial state of each
// (rotations in radians, a reversed joint's freedoms from its last
// transformation, a free joint's translations then Euler parameters), the
// hinges and the ways to the base.
TEST_F(InputModelEquations, CoordinateLayoutAndInitialState) {
  model::TBody* a = Body("A", 1, Diag(1, 1, 1), {0, 0, 0});
  model::TBody* b = Body("B", 1, Diag(1, 1, 1), {0, 0, 0});
  model::TBody* c = Body("C", 1, Diag(1, 1, 1), {0, 0, 0});
  using model::etRV;
  using model::etTV;
  Joint(&Base0, a,
        {{etTV, {1, 0, 0}, 0.1}, {etTV, {0, 1, 0}, 0.2}, {etTV, {0, 0, 1}, 0.3}, {etRV, {1, 0, 0}, 10},
         {etRV, {0, 1, 0}, 20}, {etRV, {0, 0, 1}, 30}});
  // Runs from B to A: the tree passes it the other way.
  Joint(b, a, {{etTV, {2, 0, 0}, 0.5}, {etRV, {0, 0, 1}, 40}, {etRV, {1, 0, 0}, 50}, {etTV, {0, 1, 0}, 0.6}});
  model::TJoint* cut6 = Joint(&Base0, b,
                              {{etTV, {1, 0, 0}}, {etTV, {0, 1, 0}}, {etTV, {0, 0, 1}}, {etRV, {1, 0, 0}},
                               {etRV, {0, 1, 0}}, {etRV, {0, 0, 1}}});
  model::TJoint* cut1 = Joint(a, b, {{etRV, {0, 0, 1}, 45}});
  cut6->UserWeight = cut1->UserWeight = 900;
  model::TJoint* free = Model.AddJoint("F");
  free->SetBody1(&Base0);
  free->SetBody2(c);
  free->SetElementType(model::jtFictitious);
  auto* fict = dynamic_cast<model::TFictJoint*>(free->JointData());
  ASSERT_NE(fict, nullptr);
  fict->angle = 90;
  fict->SimEVector = numerics::TVector3(0, 0, 3);
  fict->Coordinates = numerics::TVector3(1, 2, 3);
  fict->TranslationsEnabled = {true, false, true};
  // The model's tree counts a free joint while it is still marked cut, so
  // it would get no coordinates; it has its translations and four
  // parameters.
  AfterTree = [&] { free->gen_var = fict->CoordNumber(); };
  Build();

  ASSERT_EQ(ss->SizeCount(), 16);
  ASSERT_EQ(ss->VarCount(), 23);
  const TSimJointList& J = ss->SimJointList;
  EXPECT_EQ(J.Get(0)->sCoorIndex, 0);
  EXPECT_EQ(J.Get(1)->sCoorIndex, 6);
  EXPECT_EQ(J.Get(4)->sCoorIndex, 10);
  EXPECT_EQ(J.Get(2)->sCoorIndex, 16);
  EXPECT_EQ(J.Get(3)->sCoorIndex, 22);
  EXPECT_TRUE(J.Get(2)->sJointCut && J.Get(3)->sJointCut);
  EXPECT_EQ(ss->InternalCutCount, 2);
  // The reversed joint: parent A, child B.
  EXPECT_EQ(J.Get(1)->jDirection, -1);
  EXPECT_EQ(J.Get(1)->jBody1, 1);
  EXPECT_EQ(J.Get(1)->jBody2, 2);
  EXPECT_EQ(J.Get(4)->fsNDOF, 6);
  EXPECT_EQ(J.Get(4)->p_ind[1], 10);
  EXPECT_EQ(J.Get(4)->p_ind[2], 12);

  const double d = M_PI / 180;
  const double expected[] = {0.1, 0.2, 0.3, 10 * d, 20 * d, 30 * d,  // the first joint
                             0.6, 50 * d, 40 * d, 0.5,               // reversed: from the last
                             1, 3, std::sqrt(0.5), 0, 0, std::sqrt(0.5)};  // x, z, then q0..q3
  for (int i = 1; i <= 16; ++i) {
    // The Euler parameters come as square roots of the rotation's diagonal,
    // which lifts its round-off to about 1e-8.
    EXPECT_NEAR(ss->xss[1][i], expected[i - 1], i > 12 ? 1e-8 : 1e-15) << i;
    EXPECT_EQ(ss->xss[2][i], 0.0) << i;
  }
  EXPECT_NEAR(ss->xss[1][23], 45 * d, 1e-15) << "the cut joint's own freedom";

  EXPECT_EQ(ss->Body_hinge[1], 1);
  EXPECT_EQ(ss->Body_hinge[2], 2);
  EXPECT_EQ(ss->Body_hinge[3], 5);
  const int ways[3][5] = {{6, 0, 0, 0, 0}, {6, 4, 0, 0, 0}, {0, 0, 0, 0, 6}};
  for (int body = 1; body <= 3; ++body)
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(ss->Way_i[body][j], ways[body - 1][j - 1]) << body << " " << j;
  EXPECT_EQ(ss->MassIndxVert[1], 16);
  EXPECT_EQ(ss->MassIndxHor[16], 1);

  // The input joints read the state from the subsystem's vectors.
  EXPECT_EQ(J.Get(1)->jdata->SLocalCoordArray, &ss->xss[1][7]);
  EXPECT_EQ(J.Get(3)->jdata->SLocalVelocArray, &ss->xss[2][23]);

  // Auxiliary variables move only the cut joints.
  ss->SetNAuxVariables(3);
  ss->NewSizes();
  EXPECT_EQ(J.Get(2)->sCoorIndex, 19);
  EXPECT_EQ(J.Get(3)->sCoorIndex, 25);
  EXPECT_EQ(J.Get(4)->sCoorIndex, 10);
}

}  // namespace

