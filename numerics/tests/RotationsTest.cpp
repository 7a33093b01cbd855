// Rotation matrices, the twelve angle sequences, their derivatives and
// B-matrix, Euler parameters and frames, checked against Eigen and against
// finite differences.

#include <gtest/gtest.h>

#include <cmath>

#include "numerics/VecMat3D.h"
#include "numerics/tests/VecMatTestUtil.h"

using namespace zq::numerics;
using namespace vecmat_test;

namespace {

Eigen::Matrix3d Elementary(int axis, double angle) {
  return Eigen::AngleAxisd(angle, Eigen::Vector3d::Unit(axis - 1)).toRotationMatrix();
}

// The sequence's product of elementary rotations, built by Eigen.
Eigen::Matrix3d EigenSequence(int aIndex, double ai, double aj, double ak) {
  const int* axes = RotationSequenceAxes[aIndex];
  return Elementary(axes[0], ai) * Elementary(axes[1], aj) * Elementary(axes[2], ak);
}

bool IsRepeated(int aIndex) { return RotationSequenceAxes[aIndex][0] == RotationSequenceAxes[aIndex][2]; }

// Random angles of a sequence: the middle angle inside its principal range,
// away from the gimbal positions by at least Margin.
TVector3 RandomAngles(TRandom& rnd, int aIndex, double Margin) {
  const double ai = rnd.Uniform(-M_PI, M_PI), ak = rnd.Uniform(-M_PI, M_PI);
  const double aj = IsRepeated(aIndex) ? rnd.Uniform(Margin, M_PI - Margin)
                                       : rnd.Uniform(-M_PI / 2 + Margin, M_PI / 2 - Margin);
  return TVector3(ai, aj, ak);
}

double AngleDiff(double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)); }

}  // namespace

TEST(Rotations, TablesAndElementaryRotations) {
  const int axes[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                           {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};
  const int joint[12] = {0, 3, 6, 1, 5, 4, 2, 7, 8, 9, 10, 11};
  for (int n = 0; n < 12; ++n) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(RotationSequenceAxes[n][c], axes[n][c]);
    EXPECT_EQ(JointSequenceIndex[n], joint[n]);
  }
  TMatrix3 M;
  for (int axis = 1; axis <= 3; ++axis) {
    EXPECT_LT(MaxDiff(*M.is_rot(axis, 0.7), Elementary(axis, 0.7)), 1e-15);
    EXPECT_LT(MaxDiff(TMatrix3::rot(axis, -2.1), Elementary(axis, -2.1)), 1e-15);
    TMatrix3 E(5.0);
    ElementaryRotation(E, axis, 1.3);
    EXPECT_LT(MaxDiff(E, Elementary(axis, 1.3)), 1e-15);
  }
  EXPECT_EQ(*M.is_rot(0, 0.5), 0.0);
  EXPECT_EQ(TMatrix3::rot(4, 0.5), 0.0);
  TMatrix3 Keep(5.0);
  ElementaryRotation(Keep, 4, 0.5);
  EXPECT_EQ(Keep, 5.0);
}

TEST(Rotations, AxisAngleForms) {
  TRandom rnd;
  TMatrix3 M;
  for (int n = 0; n < 50; ++n) {
    const TVector3 axis = rnd.Vector();
    const double angle = rnd.Uniform(-4, 4);
    const Eigen::Matrix3d ref = Eigen::AngleAxisd(angle, ToEigen(axis).normalized()).toRotationMatrix();
    EXPECT_LT(MaxDiff(TMatrix3::rot(axis, angle), ref), 1e-14);
    EXPECT_LT(MaxDiff(AxisAngleMatrix(axis, angle), ref), 1e-14);
    EXPECT_LT(MaxDiff(*M.is_rot(axis.Normalized(), angle), ref), 1e-14);
    EXPECT_LT(MaxDiff(*M.is_rot(axis.Normalized() * angle), ref), 1e-14);
  }
  // is_rot(e, angle) uses e as given: e*e^T*(1 - c) + E*c + ~e*s.
  const TVector3 e(0, 0, 2);
  EXPECT_LT(MaxDiff(*M.is_rot(e, M_PI / 2), TMatrix3{0, -2, 0, 2, 0, 0, 0, 0, 4}), 1e-15);
  EXPECT_EQ(TMatrix3::rot(TVector3(0.0), 0.3), std::cos(0.3));
  EXPECT_EQ(*M.is_rot(TVector3(0, 0, 0)), 1.0);
  EXPECT_EQ(*M.is_rot(TVector3(1e-16, 0, 0)), 1.0);
  EXPECT_LT(MaxDiff(*M.is_rot(TVector3(1e-14, 0, 0)), Elementary(1, 1e-14)), 1e-30);
}

TEST(Rotations, SequencesAgreeWithEigen) {
  TRandom rnd;
  TMatrix3 M;
  for (int s = 0; s < 12; ++s) {
    SCOPED_TRACE(s);
    for (int n = 0; n < 100; ++n) {
      const double ai = rnd.Uniform(-7, 7), aj = rnd.Uniform(-7, 7), ak = rnd.Uniform(-7, 7);
      const Eigen::Matrix3d ref = EigenSequence(s, ai, aj, ak);
      EXPECT_LT(MaxDiff(*M.is_rot3(s, ai, aj, ak), ref), 1e-14);
      EXPECT_LT(MaxDiff(*M.is_rot3(s, TVector3(ai, aj, ak)), ref), 1e-14);
      EXPECT_LT(MaxDiff(*M.is_rot3(s, ai, aj, ak, 7), ref), 1e-14);  // any other DerivIndex: the rotation
      EXPECT_LT(MaxDiff(*M.is_rot3(s, ai, aj, ak, -1), ref), 1e-14);
    }
  }
  EXPECT_THROW(M.is_rot3(12, 0, 0, 0), zq::ERangeError);
  EXPECT_THROW(M.is_rot3(-1, 0, 0, 0), zq::ERangeError);
}

// Every partial derivative of every sequence, the repeated-axis ones included,
// against a central difference of the rotation matrix.
TEST(Rotations, SequenceDerivativesAgreeWithFiniteDifferences) {
  TRandom rnd;
  const double h = 1e-6;
  for (int s = 0; s < 12; ++s)
    for (int n = 0; n < 20; ++n) {
      const TVector3 a(rnd.Uniform(-4, 4), rnd.Uniform(-4, 4), rnd.Uniform(-4, 4));
      for (int d = 1; d <= 3; ++d) {
        TVector3 ap = a, am = a;
        ap[d] += h;
        am[d] -= h;
        TMatrix3 Rp, Rm, D;
        Rp.is_rot3(s, ap);
        Rm.is_rot3(s, am);
        D.is_rot3(s, a, d);
        EXPECT_LT(MaxDiff(D, (Rp - Rm) / (2 * h)), 1e-8) << "sequence " << s << " angle " << d;
      }
    }
}

TEST(Rotations, AnglesRoundTrip) {
  TRandom rnd;
  TMatrix3 M;
  for (int s = 0; s < 12; ++s) {
    SCOPED_TRACE(s);
    // Well inside the principal ranges the angles come back.
    for (int n = 0; n < 200; ++n) {
      const TVector3 a = RandomAngles(rnd, s, 1e-3);
      M.is_rot3(s, a);
      double ai, aj, ak;
      M.GetAngles(s, ai, aj, ak);
      EXPECT_NEAR(AngleDiff(ai, a[1]), 0, 1e-9);
      EXPECT_NEAR(aj, a[2], 1e-9);
      EXPECT_NEAR(AngleDiff(ak, a[3]), 0, 1e-9);
      EXPECT_EQ(M.GetAnglesVector(s), TVector3(ai, aj, ak));
      double bi, bj, bk;
      MatrixToAngles(M, s, bi, bj, bk);
      EXPECT_EQ(TVector3(bi, bj, bk), TVector3(ai, aj, ak));
      // A matrix from Eigen's product, not from our formulas, gives the same.
      EXPECT_LT(MaxDiff(FromEigen(EigenSequence(s, a[1], a[2], a[3])).GetAnglesVector(s), TVector3(ai, aj, ak)),
                1e-9);
    }
    // Near and at the gimbal positions the angles reproduce the matrix.
    const double gimbal = IsRepeated(s) ? 0 : M_PI / 2;
    for (double offset : {0.0, 1e-15, 1e-13, 1e-10, 1e-7, 1e-4}) {
      for (double sign : {1.0, -1.0}) {
        for (int n = 0; n < 10; ++n) {
          const double aj = IsRepeated(s) ? (sign > 0 ? offset : M_PI - offset) : sign * (gimbal - offset);
          const double ai = rnd.Uniform(-M_PI, M_PI), ak = rnd.Uniform(-M_PI, M_PI);
          const Eigen::Matrix3d ref = EigenSequence(s, ai, aj, ak);
          const TVector3 back = FromEigen(ref).GetAnglesVector(s);
          EXPECT_LT(MaxDiff(*M.is_rot3(s, back), ref), 1e-12) << "aj " << aj;
          EXPECT_FALSE(back.IsNAN());
        }
      }
    }
  }
  double ai, aj, ak;
  EXPECT_THROW(M.GetAngles(12, ai, aj, ak), zq::ERangeError);
  EXPECT_THROW(MatrixToAngles(M, -1, ai, aj, ak), zq::ERangeError);
  EXPECT_THROW(M.GetAnglesVector(12), zq::ERangeError);
}

TEST(Rotations, AngleEdgeCases) {
  double ai, aj, ak;
  TMatrix3::rot(2, M_PI / 2).GetAngles(1, ai, aj, ak);
  EXPECT_DOUBLE_EQ(aj, M_PI / 2);
  EXPECT_EQ(ak, 0);
  EXPECT_NEAR(ai, 0, 1e-15);
  TMatrix3(1.0).GetAngles(0, ai, aj, ak);
  EXPECT_EQ(TVector3(ai, aj, ak), TVector3(0, 0, 0));
  TMatrix3::rot(3, 0.3).GetAngles(0, ai, aj, ak);
  EXPECT_DOUBLE_EQ(ai, 0.3);
  EXPECT_EQ(aj, 0);
  EXPECT_EQ(ak, 0);
  // A slightly non-orthogonal matrix still gives finite angles.
  TMatrix3 M = TMatrix3::rot(2, M_PI / 2) * 1.0000001;
  M.GetAngles(1, ai, aj, ak);
  EXPECT_DOUBLE_EQ(aj, M_PI / 2);
  M = TMatrix3(1.0000001);
  M.GetAngles(7, ai, aj, ak);
  EXPECT_EQ(aj, 0);
}

TEST(Rotations, BMatrixAgreesWithFiniteDifferences) {
  TRandom rnd;
  const double h = 1e-6;
  for (int n = 0; n < 50; ++n) {
    const TVector3 a = RandomAngles(rnd, 1, 0.1), rate = rnd.Vector(1);
    // omega~ = R' * R^T with R' the derivative of R along the angle rates.
    TMatrix3 Rp, Rm, R, B;
    Rp.is_rot3(1, a + rate * h);
    Rm.is_rot3(1, a - rate * h);
    R.is_rot3(1, a);
    const TVector3 omega = TildaToVector(((Rp - Rm) / (2 * h)).mul_T(R));
    EXPECT_LT(MaxDiff(*B.is_Bmatr(1, a) * rate, omega), 1e-8);
    EXPECT_LT(MaxDiff(*B.is_Bmatr(1, a[1], a[2], a[3]) * rate, omega), 1e-8);
    for (int d = 1; d <= 2; ++d) {
      TVector3 ap = a, am = a;
      ap[d] += h;
      am[d] -= h;
      TMatrix3 Bp, Bm, D;
      Bp.is_Bmatr(1, ap);
      Bm.is_Bmatr(1, am);
      EXPECT_LT(MaxDiff(*D.is_Bmatr(1, a, d), (Bp - Bm) / (2 * h)), 1e-8) << d;
    }
    EXPECT_EQ(*B.is_Bmatr(1, a, 3), 0.0);
  }
  TMatrix3 B;
  EXPECT_EQ(*B.is_Bmatr(3, 0.1, 0.2, 0.3), 1.0);
  EXPECT_EQ(*B.is_Bmatr(0, 0.1, 0.2, 0.3, 2), 1.0);
}

TEST(Rotations, QuaternionsBothWays) {
  TRandom rnd;
  for (int n = 0; n < 300; ++n) {
    // Random rotations, with half turns and near-half turns among them.
    TVector3 axis = rnd.Vector().Normalized();
    double angle = rnd.Uniform(-M_PI, M_PI);
    if (n % 10 == 0) angle = M_PI - n * 1e-5;
    const Eigen::Quaterniond q(Eigen::AngleAxisd(angle, ToEigen(axis)));
    TMatrix3 M;
    M.InitFromQuaternion(q.w(), q.x(), q.y(), q.z());
    EXPECT_LT(MaxDiff(M, q.toRotationMatrix()), 1e-14);
    TQuaternion Q;
    M.GetQuaternion(&Q);
    // The sign is free: compare up to it, then rebuild the matrix.
    const double sign = Q.q0 * q.w() + Q.q1 * q.x() + Q.q2 * q.y() + Q.q3 * q.z() < 0 ? -1 : 1;
    EXPECT_NEAR(Q.q0, sign * q.w(), 1e-12);
    EXPECT_NEAR(Q.q1, sign * q.x(), 1e-12);
    EXPECT_NEAR(Q.q2, sign * q.y(), 1e-12);
    EXPECT_NEAR(Q.q3, sign * q.z(), 1e-12);
    EXPECT_NEAR(Q.q0 * Q.q0 + Q.q1 * Q.q1 + Q.q2 * Q.q2 + Q.q3 * Q.q3, 1, 1e-15);
    TMatrix3 Back;
    Back.InitFromQuaternion(Q);
    EXPECT_LT(MaxDiff(Back, M), 1e-14);
    // Matrices built by our own sequences convert as well.
    const TVector3 a = RandomAngles(rnd, n % 12, 0);
    M.is_rot3(n % 12, a);
    double q0, q1, q2, q3;
    M.GetQuaternion(q0, q1, q2, q3);
    Back.InitFromQuaternion(q0, q1, q2, q3);
    EXPECT_LT(MaxDiff(Back, M), 1e-14);
  }
}

TEST(Rotations, QuaternionEdgeCases) {
  double q0, q1, q2, q3;
  TMatrix3::rot(1, M_PI).GetQuaternion(q0, q1, q2, q3);
  EXPECT_NEAR(q0, 0, 1e-15);
  EXPECT_DOUBLE_EQ(q1, 1);
  EXPECT_NEAR(q2, 0, 1e-15);
  EXPECT_NEAR(q3, 0, 1e-15);
  TMatrix3(1.0).GetQuaternion(q0, q1, q2, q3);
  EXPECT_EQ(TQuaternion({q0, q1, q2, q3}), TQuaternion({1, 0, 0, 0}));
  // Half turns about y and z go through the q2 and q3 branches.
  TMatrix3(TVector3(-1, 1, -1)).GetQuaternion(q0, q1, q2, q3);
  EXPECT_EQ(TQuaternion({q0, q1, q2, q3}), TQuaternion({0, 0, 1, 0}));
  TMatrix3(TVector3(-1, -1, 1)).GetQuaternion(q0, q1, q2, q3);
  EXPECT_EQ(TQuaternion({q0, q1, q2, q3}), TQuaternion({0, 0, 0, 1}));
  // The zero matrix has no rotation: the identity parameters come back.
  TMatrix3(0.0).GetQuaternion(q0, q1, q2, q3);
  EXPECT_TRUE(std::isfinite(q0) && std::isfinite(q1) && std::isfinite(q2) && std::isfinite(q3));
  const double t = 0.8;
  TMatrix3 M;
  M.InitFromQuaternion(std::cos(t / 2), 0, 0, std::sin(t / 2));
  EXPECT_LT(MaxDiff(M, TMatrix3::rot(3, t)), 1e-15);

  TQuaternion Q{0.1, 0.2, 0.3, 0.4};
  EXPECT_EQ(*Q.is_E(), TQuaternion({1, 0, 0, 0}));
  Q = {0.1, 0.2, 0.3, 0.4};
  EXPECT_EQ(*Q.Init(), TQuaternion({1, 0, 0, 0}));
  Q = {0.1, 0.2, 0.3, 0.4};
  Q.GetQuaternion(q0, q1, q2, q3);
  EXPECT_EQ(TQuaternion({q0, q1, q2, q3}), Q);
  VecMat3D::TQuaternion Same = Q;  // the unit's own name for the record
  EXPECT_EQ(Same, Q);
}

TEST(Rotations, QuaternionOfADirection) {
  TRandom rnd;
  double q0, q1, q2, q3;
  for (int n = 0; n < 100; ++n) {
    const TVector3 d = rnd.Vector().Normalized();
    d.GetQuaternion(q0, q1, q2, q3);
    TMatrix3 M;
    M.InitFromQuaternion(q0, q1, q2, q3);
    EXPECT_LT(MaxDiff(M * TVector3(0, 1, 0), d), 1e-14);
    EXPECT_NEAR(q2, 0, 0);
    EXPECT_NEAR(q0 * q0 + q1 * q1 + q3 * q3, 1, 1e-14);
  }
  TVector3(0, -1, 0).GetQuaternion(q0, q1, q2, q3);
  EXPECT_EQ(TQuaternion({q0, q1, q2, q3}), TQuaternion({0, 1, 0, 0}));
  TVector3(0, 1, 0).GetQuaternion(q0, q1, q2, q3);
  EXPECT_EQ(TQuaternion({q0, q1, q2, q3}), TQuaternion({1, 0, 0, 0}));
  // A unit vector whose y lies a rounding below -1 is still the half turn.
  TVector3(0, std::nextafter(-1.0, -2.0), 0).GetQuaternion(q0, q1, q2, q3);
  EXPECT_EQ(TQuaternion({q0, q1, q2, q3}), TQuaternion({0, 1, 0, 0}));
}

TEST(Rotations, DirectionsAndFrames) {
  TRandom rnd;
  for (int n = 0; n < 100; ++n) {
    const TVector3 a = rnd.Vector(), b = rnd.Vector(), c = rnd.Vector();
    TMatrix3 M;
    M.InitToRotateV1toV2(a, b);
    EXPECT_LT(MaxDiff(M * a.Normalized(), b.Normalized()), 1e-14);
    EXPECT_LT(MaxDiff(M * a.x(b), a.x(b)), 1e-12);  // about the common normal
    EXPECT_NEAR(M.Det(), 1, 1e-14);
    // Gram-Schmidt: orthonormal columns, the first along a, the second in
    // the plane of a and b, and the handedness of the input.
    M.GramSchmidt(a, b, c);
    EXPECT_TRUE(M.T_mul(M).is_equal(TMatrix3(1.0)));
    EXPECT_LT(MaxDiff(MatrixColumn(M, 1), a.Normalized()), 1e-14);
    EXPECT_NEAR(MatrixColumn(M, 2) * a.x(b), 0, 1e-12);
    EXPECT_EQ(M.Det() > 0, a.x(b) * c > 0);
    // Frames from one axis are right-handed rotations.
    const TMatrix3 Fz = FrameFromZAxis(a), Fy = FrameFromYAxis(a);
    EXPECT_LT(MaxDiff(MatrixColumn(Fz, 3), a.Normalized()), 1e-15);
    EXPECT_LT(MaxDiff(MatrixColumn(Fy, 2), a.Normalized()), 1e-15);
    EXPECT_TRUE(Fz.T_mul(Fz).is_equal(TMatrix3(1.0)));
    EXPECT_TRUE(Fy.T_mul(Fy).is_equal(TMatrix3(1.0)));
    EXPECT_NEAR(Fz.Det(), 1, 1e-14);
    EXPECT_NEAR(Fy.Det(), 1, 1e-14);
    // The rotation vector of two unit vectors.
    const TVector3 ua = a.Normalized(), ub = b.Normalized();
    double angle;
    const TVector3 w = ua.RotationVector(ub, angle);
    EXPECT_NEAR(angle, std::asin(ua.x(ub).abs()), 1e-15);
    EXPECT_LT(MaxDiff(w, ua.x(ub).Normalized()), 1e-15);
  }
  TMatrix3 M;
  M.InitToRotateV1toV2(TVector3(1, 0, 0), TVector3(-2, 0, 0));
  EXPECT_EQ(M, -1.0);
  M.InitToRotateV1toV2(TVector3(0, 3, 0), TVector3(0, 1, 0));
  EXPECT_EQ(M, 1.0);
  M.InitToRotateV1toV2(TVector3(0.0), TVector3(0, 1, 0));  // degenerate but finite
  EXPECT_EQ(M, 0.0);

  // Parallel unit vectors have no rotation vector; perpendicular ones whose
  // cross product rounds above length 1 still give a right angle.
  double angle;
  EXPECT_EQ(TVector3(0, 0, 1).RotationVector(TVector3(0, 0, 1), angle), TVector3(0.0));
  EXPECT_EQ(angle, 0);
  const TVector3 p(std::nextafter(1.0, 2.0), 0, 0);
  p.RotationVector(TVector3(0, std::nextafter(1.0, 2.0), 0), angle);
  EXPECT_DOUBLE_EQ(angle, M_PI / 2);

  TVector3 small;
  (TMatrix3(1.0) + VectorTilda(TVector3(1e-3, -2e-3, 3e-3))).SmallAngles(small);
  EXPECT_LT(MaxDiff(small, TVector3(1e-3, -2e-3, 3e-3)), 1e-18);

  // The frame of the z axis falls back to the y axis: a half turn about z.
  EXPECT_EQ(MaxDiff(FrameFromZAxis(TVector3(0, 0, 5)), TMatrix3(TVector3(-1, -1, 1))), 0);
  EXPECT_EQ(MaxDiff(MatrixColumn(FrameFromYAxis(TVector3(-3, 0, 0)), 2), TVector3(-1, 0, 0)), 0);
  EXPECT_EQ(FrameFromZAxis(TVector3(0.0)), 0.0);
}

// Two unit vectors orthogonal to the direction for any direction, the
// directions along and near -x included.
TEST(Rotations, TwoOrthoVectors) {
  TRandom rnd;
  std::vector<TVector3> dirs = {TVector3(-1, 0, 0), TVector3(-1, 1e-9, -1e-9), TVector3(1, 0, 0),
                                TVector3(0, -1, 0), TVector3(0, 0, 1),         TVector3(-0.3, 0, 0),
                                TVector3(0.0),      TVector3(-5, 0.1, 0.1)};
  for (int n = 0; n < 200; ++n) dirs.push_back(rnd.Vector());
  for (const TVector3& d : dirs) {
    SCOPED_TRACE(testing::PrintToString(d));
    TVector3 First, Second;
    d.GetTwoOrthoVectors(First, Second);
    const TVector3 n = d.abs() < 0.5 ? TVector3(1, 0, 0) : d.Normalized();
    EXPECT_NEAR(First.abs(), 1, 1e-15);
    EXPECT_NEAR(Second.abs(), 1, 1e-15);
    EXPECT_NEAR(First * n, 0, 1e-15);
    EXPECT_NEAR(Second * n, 0, 1e-15);
    EXPECT_NEAR(First * Second, 0, 1e-15);
    // First x Second = n: the triple (First, Second, n) is right-handed.
    EXPECT_LT(MaxDiff(First.x(Second), n), 1e-15);
  }
}

namespace {
// The Euler parameters of a matrix written out step by step: q0 from the
// trace, the others over 4*q0, then normalised (the branch q0 > 0.1).
void PlainQuaternion(const TMatrix3& M, double q[4]) {
  const double t = M[1][1] + M[2][2] + M[3][3];
  q[0] = 0.5 * std::sqrt(std::fabs(t + 1));
  q[1] = (M[3][2] - M[2][3]) / 4 / q[0];
  q[2] = (M[1][3] - M[3][1]) / 4 / q[0];
  q[3] = (M[2][1] - M[1][2]) / 4 / q[0];
  const double d = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int k = 0; k < 4; ++k) q[k] /= d;
}

// The angles with the first angle's cosine and sine from the functions.
TVector3 PlainAngles(const TMatrix3& M, int s) {
  const int i = RotationSequenceAxes[s][0], j = RotationSequenceAxes[s][1], k = RotationSequenceAxes[s][2];
  const double h = (j - i + 3) % 3 == 1 ? 1.0 : -1.0;
  double ai, aj, ak;
  if (k != i) {
    aj = std::atan2(h * M[i][k], std::hypot(M[i][i], M[i][j]));
    ai = std::atan2(-h * M[j][k], M[k][k]);
    const double c1 = std::cos(ai), s1 = std::sin(ai);
    ak = std::atan2(h * (c1 * M[j][i] + h * s1 * M[k][i]), c1 * M[j][j] + h * s1 * M[k][j]);
  } else {
    const int m = 6 - i - j;
    aj = std::atan2(std::hypot(M[i][j], M[i][m]), M[i][i]);
    ai = std::atan2(M[j][i], -h * M[m][i]);
    const double c1 = std::cos(ai), s1 = std::sin(ai);
    ak = std::atan2(-h * (c1 * M[j][m] + h * s1 * M[m][m]), c1 * M[j][j] + h * s1 * M[m][j]);
  }
  return TVector3(ai, aj, ak);
}
}  // namespace

TEST(Rotations, MatrixReadingsOfSlightlySkewedMatrices) {
  // Matrices a little off orthogonal, as integration leaves them: the
  // Euler parameters and the angles of every sequence are those of the
  // formulas written out plainly, to rounding.
  TRandom rnd;
  for (int n = 0; n < 400; ++n) {
    const int s = n % 12;
    TMatrix3 M;
    M.is_rot3(s, RandomAngles(rnd, s, 1e-2));
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) M[i][j] += 1e-6 * rnd.Uniform(-1, 1);
    double q[4], p[4];
    M.GetQuaternion(q[0], q[1], q[2], q[3]);
    PlainQuaternion(M, p);
    if (p[0] > 0.1 * 1.01)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], p[k], 4e-16) << n << " " << k;
    const TVector3 a = M.GetAnglesVector(s), b = PlainAngles(M, s);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(AngleDiff(a[k], b[k]), 0, 2e-15) << n << " " << k;
  }
}
