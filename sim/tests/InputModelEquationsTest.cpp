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

}  // namespace
