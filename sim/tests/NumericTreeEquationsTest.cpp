/*
 * Checks the mass matrix and residual forces that a NumericTree computes against closed-form
 * pendulums and an independent reference, then by integrating the motion and watching conserved
 * quantities. A test describes joints and bodies, builds the tree, and calls Evaluate, which
 * overwrites Mass and Bv for the given q and qd. Bv is inertia minus applied force at zero
 * acceleration, so the equation of motion is Mass q'' = -Bv, and expected forces are compared with
 * that sign in mind. Results belong to the latest Evaluate call, so they must be read before the
 * next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/tests/NumericTreeFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Vector3d;

namespace {

// The fixture divides the gravity vector by the same 9.81, so (0, -g, 0) reaches the subsystem as
// (0, -1, 0).
constexpr double g = 9.81;

Eigen::Matrix3d Diag(double a, double b, double c) { return Vector3d(a, b, c).asDiagonal(); }

// A pendulum about z on the base, its centre at distance l below the pivot
// (gravity along -y): M = m l^2 + J_c and the residual m g l sin(theta),
// so that M theta'' = -m g l sin(theta).
TEST(NumericTreeEquations, PendulumPointMassAndBar) {
  struct Case {
    const char* name;
    double m, l, Jc;
  };
  const double L = 1.4;
  // The bar gives M = 3 * 0.7^2 + 0.49 = 1.96, which is m L^2 / 3 about its end; the point mass
  // gives 2 * 0.8^2 = 1.28.
  const Case cases[] = {{"point mass", 2.0, 0.8, 0.0}, {"bar", 3.0, L / 2, 3.0 * L * L / 12}};
  for (const Case& c : cases) {
    TreeBody b;
    b.m = c.m;
    b.rc = {0, -c.l, 0};
    b.J = Diag(c.Jc, 0.0, c.Jc);
    NumericTree t({TreeJoint{}}, {b}, Vector3d(0, -g, 0));
    for (double th : {0.0, 0.7, -2.3})
      for (double thd : {0.0, 1.9}) {
        Eigen::VectorXd q(1), qd(1);
        q << th;
        qd << thd;
        t.Evaluate(q, qd);
        EXPECT_NEAR(t.Mass(0, 0), c.m * c.l * c.l + c.Jc, 1e-12) << c.name;
        // The speed thd is absent from the expected value because the centripetal force passes
        // through the pivot and has no moment about it.
        EXPECT_NEAR(-t.Bv(0), -c.m * g * c.l * std::sin(th), 1e-12) << c.name << " " << th;
      }
  }
}

// Two point masses on massless links with relative angles.
TEST(NumericTreeEquations, DoublePendulumMatchesClosedForm) {
  const double m1 = 1.5, m2 = 0.7, l1 = 1.1, l2 = 0.6;
  TreeBody b1, b2;
  b1.m = m1;
  b1.rc = {0, -l1, 0};
  b2.m = m2;
  b2.rc = {0, -l2, 0};
  TreeJoint j2;
  j2.parent = 1;
  j2.d = {0, -l1, 0};
  // Gravity is left at zero, so Bv holds only the velocity terms checked below.
  NumericTree t({TreeJoint{}, j2}, {b1, b2});
  for (const auto& [a1, a2, w1, w2] : {std::array<double, 4>{0.3, 1.1, 0.8, -1.7}, {-1.2, 2.5, 2.0, 0.4}}) {
    Eigen::VectorXd q(2), qd(2);
    q << a1, a2;
    qd << w1, w2;
    t.Evaluate(q, qd);
    const double c2 = std::cos(a2), s2 = std::sin(a2);
    EXPECT_NEAR(t.Mass(0, 0), (m1 + m2) * l1 * l1 + m2 * l2 * l2 + 2 * m2 * l1 * l2 * c2, 1e-12);
    EXPECT_NEAR(t.Mass(1, 0), m2 * l2 * l2 + m2 * l1 * l2 * c2, 1e-12);
    EXPECT_NEAR(t.Mass(1, 1), m2 * l2 * l2, 1e-12);
    EXPECT_NEAR(t.Bv(0), -m2 * l1 * l2 * s2 * (2 * w1 * w2 + w2 * w2), 1e-12);
    EXPECT_NEAR(t.Bv(1), m2 * l1 * l2 * s2 * w1 * w1, 1e-12);
  }
}

// Random trees of 30 bodies with revolute and prismatic joints in random
// directions, joint offsets, offset centres and full inertia tensors.
TEST(NumericTreeEquations, RandomTreesMatchIndependentComputation) {
  std::mt19937 rng(20261213);
  std::uniform_real_distribution<double> u(-1, 1);
  auto rv = [&] { return Vector3d(u(rng), u(rng), u(rng)); };
  for (int trial = 0; trial < 4; ++trial) {
    const int n = 30;
    std::vector<TreeJoint> joints(n);
    std::vector<TreeBody> bodies(n);
    for (int i = 0; i < n; ++i) {
      // Body i + 1 draws its parent from 0..i, for example 0..3 for body 4. The reference needs
      // parents numbered below their children, since it computes poses in ascending order and
      // passes forces up in descending order.
      joints[size_t(i)].parent = i == 0 ? 0 : int(std::uniform_int_distribution<int>(0, i)(rng));
      joints[size_t(i)].prismatic = u(rng) > 0.4;
      joints[size_t(i)].d = rv() * 0.5;
      joints[size_t(i)].e = rv().normalized();
      bodies[size_t(i)].m = 0.5 + std::fabs(u(rng));
      // The first trial puts every centre at the body origin, so a failure only in later trials
      // points to the centre-offset terms.
      bodies[size_t(i)].rc = trial == 0 ? Vector3d::Zero() : Vector3d(rv() * 0.3);
      const Eigen::Matrix3d R = Eigen::AngleAxisd(3 * u(rng), rv().normalized()).toRotationMatrix();
      bodies[size_t(i)].J = R * Diag(0.2 + std::fabs(u(rng)), 0.2 + std::fabs(u(rng)), 0.3) * R.transpose();
    }
    NumericTree t(joints, bodies, Vector3d(0.3, -g, 0.5));
    Eigen::VectorXd q(n), qd(n);
    for (int i = 0; i < n; ++i) {
      q(i) = u(rng);
      qd(i) = 2 * u(rng);
    }
    t.Evaluate(q, qd);
    const Eigen::MatrixXd Mr = t.ReferenceMass(q);
    const Eigen::VectorXd fr = t.ReferenceForces(q, qd);
    // The mass reference uses central differences with a step of 1e-6 and carries their rounding
    // error, hence the looser bound; the force reference is free of differencing and allows 1e-9.
    EXPECT_LT((t.Mass - Mr).cwiseAbs().maxCoeff(), 1e-6 * Mr.cwiseAbs().maxCoeff()) << trial;
    EXPECT_LT((t.Bv - fr).cwiseAbs().maxCoeff(), 1e-9 * fr.cwiseAbs().maxCoeff()) << trial;
  }
}

// A chain of three fills the whole lower triangle; two bodies on separate
// branches of the base leave their coupling entry as it was.
TEST(NumericTreeEquations, MassMatrixCouplesOnlyAncestors) {
  TreeBody b;
  b.rc = {0.4, 0, 0};
  TreeJoint a, c;
  c.parent = 1;
  c.d = {1, 0, 0};
  NumericTree chain({a, c, TreeJoint{2, false, {1, 0, 0}, {0, 0, 1}}}, {b, b, b});
  chain.Evaluate(Eigen::Vector3d(0.1, 0.2, 0.3), Eigen::Vector3d::Zero());
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= i; ++j) EXPECT_GT(std::fabs(chain.M[i][j]), 1e-3) << i << j;

  // From here the global SimSubsystems refers to this tree, so the chain has to be evaluated
  // before this point.
  NumericTree star({TreeJoint{}, TreeJoint{0, false, {0, 1, 0}, {0, 0, 1}}}, {b, b});
  star.Evaluate(Eigen::Vector2d(0.1, 0.2), Eigen::Vector2d::Zero());
  // Evaluate would zero M first, so the equations are run directly; the planted 7 survives only if
  // the pass never writes this entry.
  star.M[2][1] = 7;
  int isubs = 1;
  star.ss->DoSimbNumeric(false, star.ss->xss[1], star.ss->xss[2], isubs, 0, 0);
  EXPECT_EQ(star.M[2][1], 7);
  // Mass 1 at radius 0.4 gives 0.16, with nothing from the other branch; adding a second pass onto
  // the first would show 0.32.
  EXPECT_NEAR(star.M[1][1], 1 * 0.16, 1e-12);
}

// Undamped 5-link chain under gravity, integrated with classical RK4 on
// M q'' = -B: the total energy stays within 1e-8 relative over 10 s.
TEST(NumericTreeEquations, ChainKeepsEnergyUnderRK4) {
  const int n = 5;
  std::vector<TreeJoint> joints(n);
  std::vector<TreeBody> bodies(n);
  for (int i = 0; i < n; ++i) {
    joints[size_t(i)].parent = i;
    joints[size_t(i)].d = i == 0 ? Vector3d::Zero() : Vector3d(0, -0.5, 0);
    // Alternating joint axes make the motion spatial instead of planar.
    joints[size_t(i)].e = i % 2 ? Vector3d(0, 0, 1) : Vector3d(1, 0, 1).normalized();
    bodies[size_t(i)].m = 1.0 + 0.2 * i;
    bodies[size_t(i)].rc = {0.05, -0.25, 0};
    bodies[size_t(i)].J = Diag(0.02, 0.01, 0.02);
  }
  NumericTree t(joints, bodies, Vector3d(0, -g, 0));
  auto accel = [&](const Eigen::VectorXd& q, const Eigen::VectorXd& qd) {
    t.Evaluate(q, qd);
    // The explicit VectorXd forces the solve to finish here; a returned Eigen expression would
    // refer to temporaries that are already gone.
    return Eigen::VectorXd(t.Mass.ldlt().solve(-t.Bv));
  };
  auto energy = [&](const Eigen::VectorXd& q, const Eigen::VectorXd& qd) {
    // The bodies still hold the state of the last RK4 stage, so they are brought to (q, qd) before
    // their energy is read.
    t.Evaluate(q, qd);
    double E = 0;
    for (int i = 1; i <= n; ++i) {
      const TSimCustomBody* b = t.ss->ArrayOfBody.Get(i);
      const numerics::TVector3 c = b->RCenter0();
      // TVector3 counts from 1, so c[2] is y, the height against gravity.
      E += b->KineticEnergy() + b->FMass * g * c[2];
    }
    return E;
  };
  Eigen::VectorXd q(n), qd(n);
  q << 0.9, -0.4, 0.6, 0.2, -0.8;
  qd << 0.5, 0.0, -1.0, 0.3, 0.7;
  const double E0 = energy(q, qd);
  const double h = 1e-3;
  double worst = 0;
  for (int step = 0; step < 10000; ++step) {
    const Eigen::VectorXd k1q = qd, k1v = accel(q, qd);
    const Eigen::VectorXd k2q = qd + h / 2 * k1v, k2v = accel(q + h / 2 * k1q, k2q);
    const Eigen::VectorXd k3q = qd + h / 2 * k2v, k3v = accel(q + h / 2 * k2q, k3q);
    const Eigen::VectorXd k4q = qd + h * k3v, k4v = accel(q + h * k3q, k4q);
    q += h / 6 * (k1q + 2 * k2q + 2 * k3q + k4q);
    qd += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    // Samples fall on steps 99, 199, ..., 9999, so the last covers the full 10 s.
    if (step % 100 == 99) worst = std::max(worst, std::fabs(energy(q, qd) - E0));
  }
  EXPECT_LT(worst, 1e-8 * std::fabs(E0));
}

// A torque-free body carried by three translations and three rotations (z,
// y, x) over massless intermediate bodies: energy and angular momentum stay
// within 1e-8 relative over 10 s of RK4.
TEST(NumericTreeEquations, FreeBodyKeepsEnergyAndMomentum) {
  std::vector<TreeJoint> joints(6);
  std::vector<TreeBody> bodies(6);
  const Vector3d axes[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    joints[size_t(i)].parent = i;
    joints[size_t(i)].prismatic = i < 3;
    joints[size_t(i)].e = axes[i];
    // Only body 6 has mass, yet each coordinate moves it, so the mass matrix can be solved unless
    // the y rotation reaches 90 degrees, where the z and x axes line up.
    bodies[size_t(i)].m = 0;
  }
  bodies[5].m = 2.0;
  bodies[5].J = Diag(1.0, 2.0, 3.0);
  bodies[5].rc = {0.1, 0.05, -0.2};
  NumericTree t(joints, bodies);
  auto accel = [&](const Eigen::VectorXd& q, const Eigen::VectorXd& qd) {
    t.Evaluate(q, qd);
    return Eigen::VectorXd(t.Mass.ldlt().solve(-t.Bv));
  };
  auto invariants = [&](const Eigen::VectorXd& q, const Eigen::VectorXd& qd, Vector3d& H) {
    t.Evaluate(q, qd);
    const TSimCustomBody* b = t.ss->ArrayOfBody.Get(6);
    Eigen::Matrix3d A;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) A(i, j) = b->GetAi0Body()._[i + 1][j + 1];
    const numerics::TVector3 om = b->GetOmi0Body(), c = b->RCenter0();
    numerics::TVector3 vc;
    b->GetBodyVeloc(b->rc, vc, 0, false);
    const Vector3d w(om[1], om[2], om[3]), C(c[1], c[2], c[3]), V(vc[1], vc[2], vc[3]);
    // A takes global axes to body axes, so A^T J A is the inertia in global axes. Adding m C x V
    // moves the angular momentum to the fixed origin; the 2.0 must equal bodies[5].m.
    H = A.transpose() * bodies[5].J * A * w + 2.0 * C.cross(V);
    return b->KineticEnergy();
  };
  Eigen::VectorXd q(6), qd(6);
  q << 0.1, -0.2, 0.3, 0.2, 0.1, -0.3;
  // The fast spin is about body x, the axis of least inertia, where free rotation is stable, which
  // keeps the y angle far from 90 degrees.
  qd << 0.3, -0.1, 0.2, 0.2, 0.3, 5.0;
  Vector3d H0, H;
  const double E0 = invariants(q, qd, H0);
  const double h = 1e-3;
  double worstE = 0, worstH = 0;
  for (int step = 0; step < 10000; ++step) {
    const Eigen::VectorXd k1q = qd, k1v = accel(q, qd);
    const Eigen::VectorXd k2q = qd + h / 2 * k1v, k2v = accel(q + h / 2 * k1q, k2q);
    const Eigen::VectorXd k3q = qd + h / 2 * k2v, k3v = accel(q + h / 2 * k2q, k3q);
    const Eigen::VectorXd k4q = qd + h * k3v, k4v = accel(q + h * k3q, k4q);
    q += h / 6 * (k1q + 2 * k2q + 2 * k3q + k4q);
    qd += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    if (step % 100 == 99) {
      // This call also refreshes H, which the next line compares with H0.
      worstE = std::max(worstE, std::fabs(invariants(q, qd, H) - E0));
      worstH = std::max(worstH, (H - H0).norm());
    }
  }
  EXPECT_LT(worstE, 1e-8 * E0);
  EXPECT_LT(worstH, 1e-8 * H0.norm());
}

}  // namespace
