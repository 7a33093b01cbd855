// The reduced and fixed P-bodies against closed forms: the planar body's
// orientation, inertia loads and block, the mass point, and a body fixed to
// a moving parent with its velocities, accelerations and inertia loads.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PReducedBody.h"
#include "sim/tests/PElementFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::ptest;
using Eigen::Matrix3d;
using Eigen::Vector3d;

namespace {

constexpr double Tol = 1e-12;

// The planar body's rotation about x by phi as the orientation matrix
// (global to body).
Matrix3d PlanarA(double phi) { return Elementary(1, phi).transpose(); }

TEST(P2DBody, OrientationAndStartAngleFollowTheRotationAboutX) {
  TPZQObject owner(true);
  for (double phi : {0.0, M_PI / 2, -2.5, 3.0}) {
    SCOPED_TRACE(phi);
    TSimRigidBody sb;
    TBodyState s;
    s.R = Elementary(1, phi);
    s.r = Vector3d(0, 0.3, -0.4);
    s.v = Vector3d(0, 1.5, -2);
    s.w = Vector3d(0.7, 0, 0);
    Place(sb, s);
    TP2DBody b(&sb, &owner);
    b.Init();
    b.SimulationStarts();
    EXPECT_NEAR(b.X[0], 0.3, Tol);
    EXPECT_NEAR(b.X[1], -0.4, Tol);
    EXPECT_NEAR(b.X[2], phi, Tol);
    EXPECT_EQ(b.V, (numerics::TDoubleArray{1.5, -2, 0.7}));
    b.X2PX();
    b.ComputeKinematics();
    EXPECT_LE((E3(sb.Ai0) - PlanarA(phi)).norm(), Tol);
  }
  // The quarter turn in numbers.
  TSimRigidBody sb;
  Place(sb, TBodyState{});
  TP2DBody b(&sb, &owner);
  b.PX[2] = M_PI / 2;
  b.ComputeKinematics();
  Matrix3d want;
  want << 1, 0, 0, 0, 0, 1, 0, -1, 0;
  EXPECT_LE((E3(sb.Ai0) - want).norm(), Tol);
}

// The inertia loads are those of the mass centre's acceleration and the
// rotation, taken about the global origin; the block is the planar mass
// matrix about the origin.
TEST(P2DBody, InertiaLoadsAndBlockAreThoseOfThePlanarRigidBody) {
  TPZQObject owner(true);
  struct TCase {
    const char* Name;
    Vector3d c;  // mass centre in body axes
  } cases[] = {{"centre at the reference point", Vector3d::Zero()}, {"offset centre", Vector3d(0, 0.2, -0.1)}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TSimRigidBody sb;
    TBodyState s;
    s.m = 3;
    s.c = k.c;
    s.J = Vector3d(0.5, 0.6, 0.7).asDiagonal();
    Place(sb, s);
    TP2DBody b(&sb, &owner);
    b.Init();
    const double y = 0.8, z = -0.3, phi = 0.6, om = 1.7, ay = 0.4, az = -1.1, eps = 2.3, m = 3;
    b.PX = {y, z, phi};
    b.PV = {0, 0, om};
    b.PA = {ay, az, eps};
    b.ComputeKinematics();
    const Vector3d r(0, y, z), cg = PlanarA(phi).transpose() * k.c, rc = r + cg;
    const Vector3d w(om, 0, 0), e(eps, 0, 0);
    const Vector3d ac = Vector3d(0, ay, az) + e.cross(cg) + w.cross(w.cross(cg));
    const Vector3d F = -m * ac;
    const double Mx = -0.5 * eps + rc.cross(F).x();
    EXPECT_NEAR(b.G[0], F.y(), 1e-12);
    EXPECT_NEAR(b.G[1], F.z(), 1e-12);
    EXPECT_NEAR(b.G[2], Mx, 1e-12);
    EXPECT_NEAR(b.ROcx, rc.y(), Tol);
    EXPECT_NEAR(b.ROcy, rc.z(), Tol);
    const double want[3][3] = {{m, 0, -m * rc.z()}, {0, m, m * rc.y()}, {-m * rc.z(), m * rc.y(), 0.5 + m * (rc.y() * rc.y() + rc.z() * rc.z())}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(b.M[i][j], want[i][j], 1e-12) << i << j;
  }
}

// The correction moves the solved translation of the point at the origin to
// the reference point.
TEST(P2DBody, TheCorrectionMovesTheTranslationToTheReferencePoint) {
  TTreeInfo tree;
  tree.Set_GAlpha(0.1);
  tree.Set_GAlpha2(0.01);
  TPZQObject owner(true);
  owner.pTreeInfo = &tree;
  TSimRigidBody sb;
  Place(sb, TBodyState{});
  TP2DBody b(&sb, &owner);
  b.PX = {2, -1, 0};
  b.ComputeKinematics();
  b.XVect = {1, 2, 3};
  b.DoCorrection(false);
  // A small rotation dphi about x at the origin moves the point (2, -1) by
  // dphi x r = (0, 1, 2) dphi.
  EXPECT_NEAR(b.PX[0], 2 + 0.01 * (1 + 3 * 1), Tol);
  EXPECT_NEAR(b.PX[1], -1 + 0.01 * (2 + 3 * 2), Tol);
  EXPECT_NEAR(b.PX[2], 0.03, Tol);
}

TEST(PMassPoint, LoadsAndBlockOfAPointMass) {
  TPZQObject owner(true);
  TSimRigidBody sb;
  TBodyState s;
  s.m = 2.5;
  s.r = Vector3d(1, 2, 3);
  s.v = Vector3d(-1, 0, 4);
  Place(sb, s);
  TPMassPoint p(&sb, &owner);
  p.Init();
  p.SimulationStarts();
  EXPECT_EQ(p.X, (numerics::TDoubleArray{1, 2, 3}));
  EXPECT_EQ(p.V, (numerics::TDoubleArray{-1, 0, 4}));
  p.X2PX();
  p.PA = {0.5, -2, 1};
  p.ComputeKinematics();
  EXPECT_LE((E3(p.G) - Vector3d(-1.25, 5, -2.5)).norm(), Tol);
  EXPECT_LE((E3(p.M) - 2.5 * Matrix3d::Identity()).norm(), Tol);
  p.StepEnd();
  EXPECT_LE((E3(sb.Acc0) - Vector3d(0.5, -2, 1)).norm(), Tol);
}

// A body fixed to a moving parent follows it rigidly and reports the
// inertia loads of its own motion (its mass centre's acceleration and its
// rotation), step after step without growing.
TEST(PFixedBody, FollowsItsParentAndReportsItsInertiaLoads) {
  TPZQObject owner(true);
  TSimRigidBody parent, child;
  TBodyState ps, cs;
  ps.R = Rot(Vector3d(1, 2, 3), 0.4);
  ps.r = Vector3d(0.5, -1, 2);
  Place(parent, ps);
  cs.R = ps.R * Rot(Vector3d(0, 1, 1), 0.9);
  cs.r = ps.r + ps.R * Vector3d(0.3, 0.1, -0.2);
  cs.m = 4;
  cs.c = Vector3d(0.05, -0.1, 0.2);
  cs.J = Vector3d(0.2, 0.3, 0.4).asDiagonal();
  Place(child, cs);
  TPFixedBody f(&child, &parent, &owner);
  TPFixedBody g(nullptr, nullptr, &owner);
  g.ParentPBody = &f;
  // The relative placement is kept as the parent moves and turns.
  const Matrix3d R2 = Rot(Vector3d(-1, 0.5, 2), 1.3);
  const Vector3d r2(3, 1, -2), v2(0.4, -0.2, 1), w2(0.3, -0.8, 0.5), a2(-1, 2, 0.5), e2(1.5, 0.2, -0.7);
  TBodyState moved;
  moved.R = R2;
  moved.r = r2;
  moved.v = v2;
  moved.w = w2;
  Place(parent, moved);
  parent.Acc0 = T3(a2);
  parent.Eps0 = T3(e2);
  parent.Wi0Presented = parent.Ei0Presented = true;
  parent.Ai0Presented = parent.Ri0Presented = parent.Vi0Presented = parent.Omi0Presented = true;
  f.ComputeKinematics();
  const Vector3d d = R2 * Vector3d(0.3, 0.1, -0.2);
  const Matrix3d Rc = R2 * Rot(Vector3d(0, 1, 1), 0.9);
  EXPECT_LE((E3(child.Ri0) - (r2 + d)).norm(), 1e-12);
  EXPECT_LE((E3(child.Ai0) - Rc.transpose()).norm(), 1e-12);
  EXPECT_LE((E3(child.Vi0) - (v2 + w2.cross(d))).norm(), 1e-12);
  EXPECT_LE((E3(child.Omi0) - w2).norm(), 1e-12);
  for (int step = 0; step < 3; ++step) {
    f.ComputeAccelerations();
    EXPECT_LE((E3(child.Acc0) - (a2 + e2.cross(d) + w2.cross(w2.cross(d)))).norm(), 1e-12);
    EXPECT_LE((E3(child.Eps0) - e2).norm(), 1e-12);
    const Vector3d c = Rc * cs.c + d;
    const Vector3d ac = a2 + e2.cross(c) + w2.cross(w2.cross(c));
    EXPECT_LE((E3(child.IForce) - (-4 * ac)).norm(), 1e-12) << step;
    const Matrix3d Jg = Rc * cs.J * Rc.transpose();
    EXPECT_LE((E3(child.IMoment) - (-(Jg * e2 + w2.cross(Jg * w2)))).norm(), 1e-12);
  }
  // A body fixed to a fixed body is carried by the same body.
  TPBody rigid(&parent, &owner);
  f.ParentPBody = &rigid;
  EXPECT_EQ(g.MainParent(), &rigid);
  EXPECT_EQ(f.MainParent(), &rigid);
  EXPECT_EQ(f.CoordSize, 0);
  EXPECT_EQ(f.KinemSize, 0);
}

// A fixed body of a resting parent gets the parent's orientation times the
// fixed relative orientation, and no velocity.
TEST(PFixedBody, AtRestItKeepsTheRelativeOrientation) {
  TPZQObject owner(true);
  TSimRigidBody parent, child;
  TBodyState ps, cs;
  ps.R = Rot(Vector3d(0, 0, 1), 0.3);
  Place(parent, ps);
  const Matrix3d rel = Rot(Vector3d(1, 0, 0), 0.5);
  cs.R = ps.R * rel;
  cs.r = Vector3d(1, 0, 0);
  Place(child, cs);
  TPFixedBody f(&child, &parent, &owner);
  TBodyState turned = ps;
  turned.R = Rot(Vector3d(0, 1, 0), -0.7);
  Place(parent, turned);
  f.ComputeKinematics();
  EXPECT_LE((E3(child.Ai0) - (turned.R * rel).transpose()).norm(), 1e-12);
  EXPECT_LE(E3(child.Vi0).norm(), 1e-15);
  EXPECT_LE(E3(child.Omi0).norm(), 1e-15);
}

}  // namespace
