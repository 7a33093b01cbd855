#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>

#include "model/joints/Joint.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

TMatrix3 BodyM3(const Eigen::Matrix3d& m) {
  TMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r._[i + 1][j + 1] = m(i, j);
  return r;
}

// The centre counts as offset only beyond 1e-12; the tensor about the
// origin follows the parallel-axis theorem J + m (|c|^2 E - c c^T).
TEST(SimBody, InertiaAboutCentreAndOrigin) {
  struct Case {
    TVector3 c;
    bool offset;
  };
  const Case cases[] = {{TVector3(0, 0, 0), false}, {TVector3(5e-13, 0, 0), false}, {TVector3(0, -2e-12, 0), true},
                        {TVector3(0.3, -0.2, 0.5), true}};
  Eigen::Matrix3d J;
  J << 2, 0.1, -0.2, 0.1, 3, 0.3, -0.2, 0.3, 4;
  TMatrix3 upper = BodyM3(J);
  upper._[2][1] = upper._[3][1] = upper._[3][2] = 99;  // only the upper triangle is read
  for (const Case& k : cases) {
    TSimRigidBody b;
    b.SetInertia(1.5, upper, k.c, true);
    EXPECT_EQ(b.rcPresented, k.offset);
    const Eigen::Vector3d c(k.c[1], k.c[2], k.c[3]);
    const Eigen::Matrix3d JO = k.offset ? Eigen::Matrix3d(J + 1.5 * (c.squaredNorm() * Eigen::Matrix3d::Identity() - c * c.transpose())) : J;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(b.FInertiaTensor._[i][j], J(i - 1, j - 1), 1e-15);
        EXPECT_NEAR(b.FInertiaTensorO._[i][j], JO(i - 1, j - 1), 1e-13);
      }
    EXPECT_EQ(b.GetNumericInertia(4), 0.1);
    EXPECT_EQ(b.GetNumericInertia(6), 0.3);
    EXPECT_EQ(b.GetNumericInertia(10), 0);
    EXPECT_EQ(b.GetNumericInertia(0), 1.5);
  }
  // Without numeric equations the tensor about the origin is the tensor.
  TSimRigidBody b;
  b.SetInertia(1.5, upper, TVector3(1, 2, 3), false);
  EXPECT_NEAR(b.FInertiaTensorO._[1][1], 2, 1e-15);
}

// T = (m |v_c|^2 + w_b . J w_b) / 2 against the velocity of the centre and
// the angular velocity in body axes formed with Eigen.
TEST(SimBody, KineticEnergyAndPointQueries) {
  TSimRigidBody b;
  Eigen::Matrix3d J;
  J << 2, 0.1, 0, 0.1, 3, 0.2, 0, 0.2, 1;
  const Eigen::Vector3d c(0.2, -0.1, 0.4), w(0.3, -1.2, 0.8), v(1, 2, -0.5), R(3, 1, 2);
  const Eigen::Matrix3d Q = Eigen::AngleAxisd(0.9, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
  b.SetInertia(2.5, BodyM3(J), TVector3(c(0), c(1), c(2)), true);
  b.Ai0 = BodyM3(Q.transpose());
  b.Omi0 = TVector3(w(0), w(1), w(2));
  b.Vi0 = TVector3(v(0), v(1), v(2));
  b.Ri0 = TVector3(R(0), R(1), R(2));
  const Eigen::Vector3d vc = v + w.cross(Q * c), wb = Q.transpose() * w;
  EXPECT_NEAR(b.KineticEnergy(), (2.5 * vc.squaredNorm() + wb.dot(J * wb)) / 2, 1e-13);
  const TVector3 rc = b.RCenter0();
  const Eigen::Vector3d rce = R + Q * c;
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(rc[i], rce(i - 1), 1e-14);
  const TVector3 back = b.R0ToLocal(rc);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back[i], c(i - 1), 1e-14);
  TVector3 p;
  b.GetBodyPoint(TVector3(1, 0, 0), p, 0, true);
  EXPECT_NEAR(p[1], R(0) + 1, 1e-15);
}

// The composite matrices of a single body in global axes against Eigen:
// the tensor A^T J A (A = Ai0 = Q^T, so Q J Q^T) for a diagonal, a full
// symmetric and a tensor that is not symmetric (set directly), the tensor
// about the global origin, and the inertial force and moment of the turning
// body.
TEST(SimBody, CompositeMatricesOfOneBodyInGlobalAxes) {
  Eigen::Matrix3d diagonal = Eigen::Vector3d(2, 3, 4).asDiagonal(), full, skewed;
  full << 2, 0.1, -0.2, 0.1, 3, 0.3, -0.2, 0.3, 4;
  skewed << 2, 0.1, -0.2, 0.4, 3, 0.3, 0.5, -0.7, 4;
  const Eigen::Matrix3d Q = Eigen::AngleAxisd(0.9, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
  const Eigen::Vector3d rc(0.2, -0.1, 0.4), R(3, 1, 2), w(0.3, -1.2, 0.8), e(-0.5, 0.4, 1.1), a(0.7, -2, 0.1);
  const double m = 2.5;
  for (const Eigen::Matrix3d* J : {&diagonal, &full, &skewed}) {
    TSimRigidBody b;
    b.bodyIndex = 1;
    b.subsIndex = -1;  // no applied loads
    b.SetInertia(m, BodyM3(*J), TVector3(rc(0), rc(1), rc(2)), false);
    b.FInertiaTensor = BodyM3(*J);
    b.Ai0 = BodyM3(Q.transpose());
    b.Ri0 = TVector3(R(0), R(1), R(2));
    b.Omi0 = TVector3(w(0), w(1), w(2));
    b.Eps0 = TVector3(e(0), e(1), e(2));
    b.Acc0 = TVector3(a(0), a(1), a(2));
    b.OwnCompositeBodyMatrices();
    const Eigen::Matrix3d Jc = Q * *J * Q.transpose();
    const Eigen::Vector3d r = Q * rc, c = R + r;
    const Eigen::Matrix3d JO = Jc + m * (c.squaredNorm() * Eigen::Matrix3d::Identity() - c * c.transpose());
    const Eigen::Vector3d F = m * (a + w.cross(w.cross(r)) + e.cross(r));
    const Eigen::Vector3d M = Jc * e + w.cross(Jc * w) + r.cross(F);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(b.InertiaTensor0._[i][j], Jc(i - 1, j - 1), 1e-14) << i << j;
        EXPECT_NEAR(b.InertiaComposite._[i][j], JO(i - 1, j - 1), 1e-13) << i << j;
      }
      EXPECT_NEAR(b.AForce[i], F(i - 1), 1e-13);
      EXPECT_NEAR(b.IMoment[i], M(i - 1), 1e-13);
      EXPECT_NEAR(b.AMoment[i], (M + R.cross(F))(i - 1), 1e-13);
      EXPECT_NEAR(b.mrComposite[i], m * c(i - 1), 1e-14);
    }
  }
}

// On saves once; off restores exactly the saved values.
TEST(SimBody, FictPositionSavesAndRestores) {
  TSimRigidBody b;
  b.Ri0 = TVector3(1, 2, 3);
  b.Vi0 = TVector3(4, 5, 6);
  b.SetFictPosition(true);
  b.Ri0 = TVector3(9, 9, 9);
  b.SetFictPosition(true);  // no second save
  b.Vi0 = TVector3(0, 0, 0);
  b.SetFictPosition(false);
  EXPECT_EQ(b.Ri0[1], 1);
  EXPECT_EQ(b.Vi0[3], 6);
  EXPECT_FALSE(b.FictPosition());
}

TEST(SimBody, CoordinateRangeUsesTheSubsystemShift) {
  TSimSubsystem ss;
  ss.SizeShift = 10;
  SimSubsystems = {nullptr, &ss};
  TSimRigidBody b;
  b.subsIndex = 1;
  EXPECT_EQ(b.UpperCoordinate(), 10000000);
  EXPECT_EQ(b.LowerCoordinate(), 0);
  b.CoordArray = {3, 1, 4};
  EXPECT_EQ(b.UpperCoordinate(), 11);
  EXPECT_EQ(b.LowerCoordinate(), 14);
  SimSubsystems = {nullptr};
}

// Blocks of one (index, subsystem) accumulate; a NaN in any of the four
// matrices is refused, for a new entry as well as an existing one.
TEST(SimBody, JacobianBlocksAccumulateAndRefuseNaN) {
  TSimRigidBody b;
  TJacobiBlock blk{};
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) blk[i][j] = TMatrix3(double(i + 2 * j));
  b.SetBodyJacobianBlock(5, 1, blk);
  b.SetBodyJacobianBlock(5, 2, blk);
  b.SetBodyJacobianBlock(5, 1, blk);
  ASSERT_EQ(b.JArrayCount, 2);
  int index = 5;
  ASSERT_TRUE(b.GetBodyJacobianIndex(index, 1));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(b.JArray[0][2][1]._[2][2], 2.0 * 4);
  EXPECT_EQ(b.JArray[1][2][1]._[2][2], 4.0);
  index = 6;
  EXPECT_FALSE(b.GetBodyJacobianIndex(index, 1));
  EXPECT_EQ(index, 6);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j)
      for (int target : {5, 7}) {
        SimulationErrorCode = 0;
        SimErrorLog.clear();
        TJacobiBlock bad = blk;
        bad[i][j]._[3][1] = std::numeric_limits<double>::quiet_NaN();
        b.SetBodyJacobianBlock(target, 1, bad);
        EXPECT_EQ(SimulationErrorCode, 1000000) << i << j << target;
        ASSERT_EQ(SimErrorLog.size(), 1u);
        EXPECT_EQ(SimErrorLog[0], "NAN detected in Jacobians");
      }
  EXPECT_EQ(b.JArrayCount, 2);
  EXPECT_EQ(b.JArray[0][1][2]._[3][3], 2.0 * 5);
  EXPECT_EQ(b.JArray[0][1][2]._[3][1], 0);
  SimulationErrorCode = 0;
  SimErrorLog.clear();
}

// Forces in body axes are turned into global axes, moments in global axes
// into body axes; a bad number gives error 1002 and the run's code 1000.
TEST(SimulationServices, BodyForceTables) {
  TSimSubsystem ss;
  ss.ArrayOfBody.Add(new TSimRigidBody());
  auto* b = new TSimRigidBody();
  const Eigen::Matrix3d Q = Eigen::AngleAxisd(0.5, Eigen::Vector3d(0, 0, 1)).toRotationMatrix();
  b->Ai0 = BodyM3(Q.transpose());
  b->Ri0 = TVector3(1, 0, 0);
  ss.ArrayOfBody.Add(b);
  ss.SetTreeCounts(1, 1, 1, 1);
  SimSubsystems = {nullptr, &ss};
  SizeBodyForceTables();
  SimulationErrorCode = 0;
  SimErrorLog.clear();
  EXPECT_EQ(AddForceToBody(1, 1, TVector3(1, 0, 0), 0), 0);
  EXPECT_EQ(AddForceToBody(1, 1, TVector3(0, 0, 2), 1), 0);
  const TVector3 f = bForce[1][1];
  EXPECT_NEAR(f[1], std::cos(0.5), 1e-15);
  EXPECT_NEAR(f[2], std::sin(0.5), 1e-15);
  EXPECT_NEAR(f[3], 2, 1e-15);
  EXPECT_EQ(AddMomentToBody(1, 1, TVector3(1, 0, 0), 1), 0);
  EXPECT_NEAR(bMoment[1][1][1], std::cos(0.5), 1e-15);
  EXPECT_NEAR(bMoment[1][1][2], -std::sin(0.5), 1e-15);
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(AddForceToBody(2, 1, TVector3(1, 0, 0), 1), -1);
  EXPECT_EQ(SimulationErrorCode, 1000);
  EXPECT_EQ(SimErrorLog.size(), 1u);
  EXPECT_EQ(AddForceToBody(1, 3, TVector3(1, 0, 0), 1), -1);
  EXPECT_EQ(bForce[1][1][3], 2);
  const TVector3 p = GetPoint(1, 1, TVector3(1, 0, 0));
  EXPECT_NEAR(p[1], 1 + std::cos(0.5), 1e-15);
  SimulationErrorCode = 0;
  SimErrorLog.clear();
  SimSubsystems = {nullptr};
  bForce.clear();
  bMoment.clear();
}

// Rows 1..6 of a generalized cut joint copy, subtract or negate the motion
// columns of the body's coordinates; the rod's one row projects them.
TEST(NumericEquations, CutJointRowsFromTheJointMatrix) {
  TSimSubsystem ss;
  ss.SJointMatrix.assign(3, numerics::TVector6(0.0));
  for (int c = 0; c < 3; ++c)
    for (int k = 1; k <= 6; ++k) ss.SJointMatrix[size_t(c)][k] = 10 * (c + 1) + k;
  TSimRigidBody b;
  b.CoordArray = {1, 3};
  numerics::MatrRPtr L = numerics::NewRealMatrix(6, 3);
  ss.FormJacobianMatrixForGeneralized(b, L, 1, false);
  EXPECT_EQ(L[4][3], 34);
  EXPECT_EQ(L[2][2], 0);
  ss.FormJacobianMatrixForGeneralized(b, L, 2, true);
  EXPECT_EQ(L[4][3], 0);
  ss.FormJacobianMatrixForGeneralized(b, L, 2, false);
  EXPECT_EQ(L[6][1], -16);
  const TVector3 et(1, 0, 0), er(0, 0, 1);
  ss.FormJacobianMatrixForRod(b, L, 2, false, et, er);
  EXPECT_EQ(L[1][1], -(11 + 16));
  ss.FormJacobianMatrixForRod(b, L, 1, true, et, er);
  EXPECT_EQ(L[1][3], -(31 + 36) + (31 + 36));
  numerics::DisposeRealMatrix(L, 6);
}

// The joint record: A12 transposed row by row, then r12, v12, om12, w12,
// e12; joints outside the generalized kinds leave it as it was.
TEST(NumericEquations, JointConstraintRecord) {
  TSimSubsystem ss;
  model::TJoint J(nullptr);
  J.SetElementType(model::jtGeneral);
  TMatrix3 A;
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) A._[i][k] = 10 * i + k;
  J.SetA12(A);
  J.r12 = TVector3(1, 2, 3);
  J.e12 = TVector3(7, 8, 9);
  TSimJoint sj;
  sj.jdata = &J;
  double rec[24];
  for (double& d : rec) d = -1;
  ss.DoConstrNumeric(rec, &sj);
  EXPECT_EQ(rec[1], 21);  // row 1 of A^T: A(1,1), A(2,1), A(3,1)
  EXPECT_EQ(rec[3], 12);
  EXPECT_EQ(rec[9], 1);
  EXPECT_EQ(rec[23], 9);
  model::TJoint R(nullptr);
  R.SetElementType(model::jtRod);
  sj.jdata = &R;
  for (double& d : rec) d = -1;
  ss.DoConstrNumeric(rec, &sj);
  EXPECT_EQ(rec[0], -1);
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

// The Euler parameters equal Eigen's quaternion of the same rotation.
TEST(NumericEquations, FreeJointEulerParametersMatchEigen) {
  double q[4];
  FreeJointEulerParameters(0, TVector3(0, 0, 1), q);
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(q[3], 0);
  FreeJointEulerParameters(90, TVector3(0, 0, 1), q);
  EXPECT_NEAR(q[0], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(q[3], std::sqrt(0.5), 1e-15);
  // The square roots of the diagonal terms magnify their rounding: 1e-8.
  EXPECT_NEAR(q[1], 0, 1e-8);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int k = 0; k < 200; ++k) {
    const Eigen::Vector3d e(u(rng), u(rng), u(rng));
    const double deg = 179 * u(rng);
    FreeJointEulerParameters(deg, TVector3(e(0), e(1), e(2)), q);
    const Eigen::Quaterniond r(Eigen::AngleAxisd(deg * M_PI / 180, e.normalized()));
    EXPECT_NEAR(q[0], r.w(), 1e-7) << k;
    EXPECT_NEAR(q[1], r.x(), 1e-7) << k;
    EXPECT_NEAR(q[2], r.y(), 1e-7) << k;
    EXPECT_NEAR(q[3], r.z(), 1e-7) << k;
  }
}

// The profile file is taken only when it fits; a missing, short,
// non-numeric or inconsistent file gives the full profile.
TEST(NumericEquations, MassProfileFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zq_massindx_test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    const char* text;  // null: no file
    bool numeric;
    bool taken;
    bool warned;
  };
  const Case cases[] = {
      {"valid", "2\n2 9\n3\n1\n1\n2\n", false, true, false},
      {"missing", nullptr, false, false, false},
      {"numeric equations", "2\n2\n3\n1\n1\n2\n", true, false, false},
      {"short", "2\n2\n3\n1\n", false, false, true},
      {"not a number", "2\nx\n3\n1\n1\n2\n", false, false, true},
      {"horizontal beyond the row", "2\n2\n3\n1\n3\n2\n", false, false, true},
      {"vertical beyond the size", "2\n2\n4\n1\n1\n2\n", false, false, true},
      {"vertical above the row", "2\n1\n3\n1\n1\n2\n", false, false, true},
      {"zero", "2\n2\n3\n0\n1\n2\n", false, false, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "MassIndx.txt");
    if (c.text) std::ofstream(dir / "MassIndx.txt") << c.text;
    TSimSubsystem ss;
    ss.SetTreeCounts(0, 0, 3, 3);
    ss.SubsInitialAllocMem();
    ss.FullPath = dir.string();
    ss.SetNumericEquations(c.numeric);
    SimErrorLog.clear();
    EXPECT_EQ(ss.ReadMassProfile(), c.taken) << c.name;
    EXPECT_EQ(!SimErrorLog.empty(), c.warned) << c.name;
    const int vert[3] = {2, 2, 3}, hor[3] = {1, 1, 2};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(ss.MassIndxVert[i], c.taken ? vert[i - 1] : 3) << c.name << i;
      EXPECT_EQ(ss.MassIndxHor[i], c.taken ? hor[i - 1] : 1) << c.name << i;
    }
  }
  SimErrorLog.clear();
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The weight uses the gravity direction of subsystem 1 whatever the body's
// own subsystem says; an offset centre adds rc x (A W) in body axes.
TEST(SimulationServices, GravityOfSubsystemOne) {
  TSimSubsystem s1, s2;
  s1.IGravitation = TVector3(0, 0, -1);
  s2.IGravitation = TVector3(1, 0, 0);
  s2.ssIndex = 2;
  s2.SetTreeCounts(1, 1, 1, 1);
  s2.ArrayOfBody.Add(new TSimRigidBody());
  auto* b = new TSimRigidBody();
  b->SetInertia(2, TMatrix3(0.0), TVector3(0.5, 0, 0), true);
  const Eigen::Matrix3d Q = Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d(0, 1, 0)).toRotationMatrix();
  b->Ai0 = BodyM3(Q.transpose());
  s2.ArrayOfBody.Add(b);
  SimSubsystems = {nullptr, &s1, &s2};
  SizeBodyForceTables();
  s2.ComputeGravity();
  EXPECT_NEAR(bForce[2][1][3], -19.62, 1e-12);
  EXPECT_NEAR(bForce[2][1][1], 0, 1e-12);
  // Moment in body axes: rc x (A W).
  const Eigen::Vector3d m = Eigen::Vector3d(0.5, 0, 0).cross(Q.transpose() * Eigen::Vector3d(0, 0, -19.62));
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(bMoment[2][1][i], m(i - 1), 1e-12);
  // A body without entries in the tables: its force and its moment are
  // refused and reported one by one, and the run gets its error code.
  bForce.resize(2);
  bMoment.resize(2);
  SimulationErrorCode = 0;
  SimErrorLog.clear();
  s2.ComputeGravity();
  EXPECT_EQ(SimulationErrorCode, 1000);
  EXPECT_EQ(SimErrorLog, (std::vector<std::string>{"1002: AddForceToBody (subsystem 2)",
                                                   "1002: AddMomentToBody (subsystem 2)"}));
  SimulationErrorCode = 0;
  SimErrorLog.clear();
  SimSubsystems = {nullptr};
  bForce.clear();
  bMoment.clear();
}

}  // namespace
