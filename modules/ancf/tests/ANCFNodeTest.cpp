// The nodes of a flexible body: angle sequences, kinematics of free and
// attached nodes against central differences, the angle rates.

#include <gtest/gtest.h>

#include <cmath>

#include "modules/ancf/ANCFNode.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "sim/core/tree/SimBody.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// A smooth trajectory of the six coordinates, with its first and second
// derivatives.
struct TTrajectory {
  double c0[6] = {0.3, -1.2, 0.7, 0.4, -0.6, 1.1};
  double c1[6] = {0.5, 0.2, -0.8, 1.3, 0.9, -0.7};
  double f[6] = {1.1, 0.7, 1.9, 1.3, 2.1, 0.8};
  double x(int k, double t) const { return c0[k] + c1[k] * std::sin(f[k] * t); }
  double v(int k, double t) const { return c1[k] * f[k] * std::cos(f[k] * t); }
  double a(int k, double t) const { return -c1[k] * f[k] * f[k] * std::sin(f[k] * t); }
};

struct TNodeState {
  double X[6], V[6], A[6];
  TANCFNode N;
  TNodeState(int Sequence, const TTrajectory& tr, double t) {
    N.SetAnglesType(Sequence);
    for (int k = 0; k < 6; ++k) X[k] = tr.x(k, t), V[k] = tr.v(k, t), A[k] = tr.a(k, t);
    N.X = X, N.V = V, N.A = A;
    N.LocalPosition = TVector3(0.2, -0.1, 0.05);
    N.ComputeKinematics();
  }
};

TEST(ANCFNode, AnglesOutsideOneToSixBecomeSequenceFive) {
  struct TCase {
    int Given, Kept;
    int I1, I2, I3;
  };
  const TCase cases[] = {{1, 1, 1, 2, 3}, {2, 2, 1, 3, 2}, {3, 3, 3, 2, 1}, {4, 4, 3, 1, 2}, {5, 5, 2, 1, 3},
                         {6, 6, 2, 3, 1}, {0, 5, 2, 1, 3}, {7, 5, 2, 1, 3}, {11, 5, 2, 1, 3}, {-3, 5, 2, 1, 3}};
  for (const TCase& c : cases) {
    TANCFNode n;
    n.SetAnglesType(c.Given);
    EXPECT_EQ(n.AnglesType, c.Kept) << c.Given;
    EXPECT_EQ(n.I1, c.I1) << c.Given;
    EXPECT_EQ(n.I2, c.I2) << c.Given;
    EXPECT_EQ(n.I3, c.I3) << c.Given;
    // The first axis is the unit vector of I1 and row 1 of B.
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(n.Axis1._[j], j == c.I1 ? 1.0 : 0.0);
      EXPECT_EQ(n.B._[1][j], n.Axis1._[j]);
    }
  }
}

TEST(ANCFNode, KinematicsOfEverySequenceMatchCentralDifferences) {
  const TTrajectory tr;
  const double h = 1e-4;
  for (int seq = 1; seq <= 6; ++seq)
    for (double t : {0.0, 0.37, 1.4}) {
      SCOPED_TRACE(::testing::Message() << "sequence " << seq << " t " << t);
      TNodeState now(seq, tr, t), ahead(seq, tr, t + h), back(seq, tr, t - h);
      const TANCFNode& n = now.N;
      // The orientation is the product of the three elementary rotations.
      TMatrix3 R = TMatrix3::rot(n.I1, now.X[3]) * TMatrix3::rot(n.I2, now.X[4]) * TMatrix3::rot(n.I3, now.X[5]);
      EXPECT_LT(MaxAbsDiff(n.Orientation, R), 1e-15);
      EXPECT_LT(MaxAbsDiff(n.Position, TVector3(now.X[0], now.X[1], now.X[2])), 1e-15);
      EXPECT_LT(MaxAbsDiff(n.RotatedLocalPosition, R * n.LocalPosition), 1e-15);
      // Velocity and acceleration.
      const TVector3 dv = (ahead.N.Position - back.N.Position) * (1 / (2 * h));
      const TVector3 da = (ahead.N.Velocity - back.N.Velocity) * (1 / (2 * h));
      EXPECT_LT(MaxAbsDiff(n.Velocity, dv), 1e-7);
      EXPECT_LT(MaxAbsDiff(n.Acceleration, da), 1e-7);
      // Angular velocity: the axial vector of dR/dt * R^T.
      const TMatrix3 dR = (ahead.N.Orientation - back.N.Orientation) * (1 / (2 * h));
      const TVector3 w = numerics::TildaToVector(dR * n.Orientation.T());
      EXPECT_LT(MaxAbsDiff(n.AngularVelocity, w), 1e-7);
      // Angular acceleration: the rate of the angular velocity.
      const TVector3 dw = (ahead.N.AngularVelocity - back.N.AngularVelocity) * (1 / (2 * h));
      EXPECT_LT(MaxAbsDiff(n.AngularAcceleration, dw), 1e-7);
      // omega = B^T * rates.
      EXPECT_LT(MaxAbsDiff(n.B.T() * TVector3(now.V[3], now.V[4], now.V[5]), n.AngularVelocity), 1e-14);
      // GetAngleRates inverts B^T.
      const TVector3 any(0.7, -1.9, 0.4);
      double a1, a2, a3;
      n.GetAngleRates(any, a1, a2, a3);
      EXPECT_LT(MaxAbsDiff(n.B.T() * TVector3(a1, a2, a3), any), 1e-13);
    }
}

TEST(ANCFNode, AnAttachedNodeFollowsItsRigidBody) {
  sim::TSimRigidBody rb;
  rb.Ri0 = TVector3(1, 2, 3);
  rb.Ai0 = AxisRotation(TVector3(1, 1, 0), 0.8).T();  // global = Ai0^T * local
  rb.Vi0 = TVector3(0.1, -0.3, 0.2);
  rb.Omi0 = TVector3(0.5, 0.4, -1.2);
  rb.Acc0 = TVector3(-1, 0.5, 2);
  rb.Eps0 = TVector3(0.3, -0.2, 0.9);
  rb.Ai0Presented = rb.Ri0Presented = rb.Omi0Presented = rb.Vi0Presented = rb.Wi0Presented = rb.Ei0Presented = true;
  TANCFNode n;
  n.RigidBody = &rb;
  n.LocalPosition = TVector3(0.4, -0.2, 0.3);
  n.ComputeKinematics();
  const TVector3 r = AxisRotation(TVector3(1, 1, 0), 0.8) * n.LocalPosition;
  EXPECT_LT(MaxAbsDiff(n.Orientation, AxisRotation(TVector3(1, 1, 0), 0.8)), 1e-15);
  EXPECT_LT(MaxAbsDiff(n.Position, rb.Ri0 + r), 1e-15);
  EXPECT_LT(MaxAbsDiff(n.Velocity, rb.Vi0 + rb.Omi0.x(r)), 1e-15);
  EXPECT_LT(MaxAbsDiff(n.Acceleration, rb.Acc0 + rb.Omi0.x(rb.Omi0.x(r)) + rb.Eps0.x(r)), 1e-14);
  EXPECT_LT(MaxAbsDiff(n.AngularVelocity, rb.Omi0), 1e-15);
  EXPECT_LT(MaxAbsDiff(n.AngularAcceleration, rb.Eps0), 1e-15);
}

TEST(ANCFNode, AnInactiveNodeOnlyClearsItsLoadsAndAHookRunsLast) {
  double X[6] = {1, 2, 3, 0.1, 0.2, 0.3}, V[6] = {}, A[6] = {};
  TANCFNode n;
  n.SetAnglesType(1);
  n.X = X, n.V = V, n.A = A;
  n.Force = n.Torque = TVector3(5.0);
  n.Active = false;
  n.ComputeKinematics();
  EXPECT_EQ(n.Force, TVector3(0.0));
  EXPECT_EQ(n.Position, TVector3(0.0));
  n.Active = true;
  TVector3 seen(0.0);
  n.OnAdditionalKinematics = [&](TANCFNode* s) { seen = s->Position; };
  n.ComputeKinematics();
  EXPECT_EQ(seen, TVector3(1, 2, 3));
}

}  // namespace

// A node whose middle angle nears the right angle takes the sequence whose
// middle angle is smallest for its orientation: the same orientation,
// angular velocity and angular acceleration (which the kinematics of the
// old sequence give), from angles that lie far from their lock; asked back
// into the old sequence it has its old angles again. A node far from the
// lock keeps its sequence and its coordinates.
TEST(ANCFNode, AnglesNearTheirLockTakeAnotherSequenceOfTheSameMotion) {
  for (int seq = 1; seq <= 6; ++seq) {
    for (double middle : {1.40, -1.45, 1.57, 1.0472 + 1e-3}) {
      TTrajectory tr;
      tr.c0[4] = middle;  // sin(f t) = 0 at t = 0: the middle angle is c0
      TNodeState s(seq, tr, 0.0);
      const TMatrix3 R = s.N.Orientation;
      const TVector3 w = s.N.AngularVelocity, e = s.N.AngularAcceleration, p = s.N.Position;
      ASSERT_TRUE(s.N.RebaseAngles()) << seq << " " << middle;
      EXPECT_NE(s.N.AnglesType, seq);
      EXPECT_LE(std::fabs(s.X[4]), 0.7854 + 1e-9) << seq << " " << middle;
      for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(s.N.Position._[i], p._[i], 1e-15);
        EXPECT_NEAR(s.N.AngularVelocity._[i], w._[i], 1e-9) << seq << " " << middle;
        EXPECT_NEAR(s.N.AngularAcceleration._[i], e._[i], 1e-8) << seq << " " << middle;
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(s.N.Orientation._[i][j], R._[i][j], 1e-12);
      }
      // Back: the old angles (the middle one at most a right angle, so the
      // sequence's own angles of that orientation are the old ones).
      if (std::fabs(middle) < 1.5707963267948966) {
        ASSERT_TRUE(s.N.RebaseAngles(seq));
        EXPECT_EQ(s.N.AnglesType, seq);
        for (int k = 3; k < 6; ++k) EXPECT_NEAR(std::remainder(s.X[k] - tr.x(k, 0), 2 * M_PI), 0, 1e-9);
        const double lock = std::fabs(std::cos(middle));
        for (int k = 3; k < 6; ++k) EXPECT_NEAR(s.V[k], tr.v(k, 0), 1e-9 / lock) << seq << " " << middle;
      }
    }
    TTrajectory tr;
    tr.c0[4] = 0.9;  // 51.6 degrees: inside the margin
    TNodeState s(seq, tr, 0.0);
    const double x4 = s.X[4], v3 = s.V[3];
    EXPECT_FALSE(s.N.RebaseAngles());
    EXPECT_EQ(s.N.AnglesType, seq);
    EXPECT_EQ(s.X[4], x4);
    EXPECT_EQ(s.V[3], v3);
  }
}
