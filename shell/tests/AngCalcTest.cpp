// The orientation calculator's conversions, checked against Eigen's
// quaternions, angle-axis and elementary rotations.

#include "shell/tools/AngCalc.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

namespace zq::shell {
namespace {

using Eigen::AngleAxisd;
using Eigen::Matrix3d;
using Eigen::Quaterniond;
using Eigen::Vector3d;

TMatrix3 FromEigen(const Matrix3d& M) {
  TMatrix3 R;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) R[i][j] = M(i - 1, j - 1);
  return R;
}
TVector3 FromEigen(const Vector3d& v) { return TVector3(v(0), v(1), v(2)); }
Vector3d ToEigen(const TVector3& v) { return Vector3d(v[1], v[2], v[3]); }

double MaxDiff(const TMatrix3& A, const Matrix3d& B) {
  double d = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) d = std::max(d, std::fabs(A[i][j] - B(i - 1, j - 1)));
  return d;
}
double MaxDiff(const TVector3& a, const Vector3d& b) { return (ToEigen(a) - b).cwiseAbs().maxCoeff(); }

Vector3d Axis(int i) { return Vector3d::Unit(i - 1); }

// Eigen's rotation of a sequence: Ri(a1) Rj(a2) Rk(a3).
Matrix3d SequenceMatrix(int Sequence, double a1, double a2, double a3) {
  const int* x = numerics::RotationSequenceAxes[Sequence];
  return (AngleAxisd(a1, Axis(x[0])) * AngleAxisd(a2, Axis(x[1])) * AngleAxisd(a3, Axis(x[2]))).toRotationMatrix();
}

// omega of the sequence's rates: each rate about its axis as it stands after
// the rotations before it.
Vector3d SequenceOmega(int Sequence, double a1, double a2, double da1, double da2, double da3) {
  const int* x = numerics::RotationSequenceAxes[Sequence];
  const Matrix3d R1 = AngleAxisd(a1, Axis(x[0])).toRotationMatrix();
  const Matrix3d R12 = R1 * AngleAxisd(a2, Axis(x[1])).toRotationMatrix();
  return da1 * Axis(x[0]) + da2 * (R1 * Axis(x[1])) + da3 * (R12 * Axis(x[2]));
}

// The quaternion rates of omega (global axes): dq = 1/2 (0, omega) q.
Quaterniond Rates(const Quaterniond& q, const Vector3d& w) {
  Quaterniond d = Quaterniond(0, w(0), w(1), w(2)) * q;
  d.coeffs() *= 0.5;
  return d;
}

TEST(AngCalc, TenThousandOrientationsTravelThroughEveryFormAndBack) {
  std::mt19937_64 rng(20260214);
  std::normal_distribution<double> n01;
  int sequenceChecks = 0;
  for (int sample = 0; sample < 10000; ++sample) {
    Quaterniond q(n01(rng), n01(rng), n01(rng), n01(rng));
    q.normalize();
    if (q.w() < 0) q.coeffs() = -q.coeffs();
    const Vector3d w(n01(rng), n01(rng), n01(rng));
    const Matrix3d M = q.toRotationMatrix();
    const TMatrix3 R = FromEigen(M);
    const TVector3 omega = FromEigen(w);

    // Matrix -> quaternion with rates, and back.
    TQuaternion Q = MatrixToQuaternion(R, omega);
    const Quaterniond dq = Rates(q, w);
    ASSERT_NEAR(Q.q0, q.w(), 1e-12) << sample;
    ASSERT_NEAR(Q.q1, q.x(), 1e-12);
    ASSERT_NEAR(Q.q2, q.y(), 1e-12);
    ASSERT_NEAR(Q.q3, q.z(), 1e-12);
    ASSERT_NEAR(Q.dq0, dq.w(), 1e-12);
    ASSERT_NEAR(Q.dq1, dq.x(), 1e-12);
    ASSERT_NEAR(Q.dq2, dq.y(), 1e-12);
    ASSERT_NEAR(Q.dq3, dq.z(), 1e-12);
    TMatrix3 R2;
    TVector3 w2;
    QuaternionToMatrix(Q, R2, w2);
    ASSERT_LT(MaxDiff(R2, M), 1e-12) << sample;
    ASSERT_LT(MaxDiff(w2, w), 1e-12) << sample;

    // Matrix -> axis and angle, and back.
    TVectorAngleOrientation V = MatrixToVectorAngle(R, omega);
    const AngleAxisd aa(q);
    ASSERT_NEAR(V.Angle, aa.angle(), 1e-12) << sample;
    ASSERT_LT(MaxDiff(V.e * V.Angle, aa.axis() * aa.angle()), 1e-12) << sample;
    ASSERT_EQ(MaxDiff(V.Omega, w), 0.0);  // copied
    TMatrix3 R3;
    VectorAngleToMatrix(V, R3);
    ASSERT_LT(MaxDiff(R3, M), 1e-12) << sample;

    // Matrix -> angles of each sequence, and back, away from the singular
    // positions.
    for (int s = 0; s < 12; ++s) {
      TOrientationAngles A;
      A.Sequence = s;
      MatrixToAngles(R, omega, A);
      const bool repeated = s == 0 || s >= 7;
      const double distance = repeated ? std::fabs(std::sin(A.a2)) : std::fabs(std::cos(A.a2));
      if (distance < 0.05) continue;
      ++sequenceChecks;
      ASSERT_LT(MaxDiff(R, SequenceMatrix(s, A.a1, A.a2, A.a3)), 1e-9) << sample << " sequence " << s;
      ASSERT_LT(MaxDiff(omega, SequenceOmega(s, A.a1, A.a2, A.da1, A.da2, A.da3)), 1e-9) << sample << " " << s;
      TMatrix3 R4;
      TVector3 w4;
      AnglesToMatrix(A, R4, w4);
      ASSERT_LT(MaxDiff(R4, M), 1e-9);
      ASSERT_LT(MaxDiff(w4, w), 1e-9);
    }
  }
  EXPECT_GT(sequenceChecks, 100000);
}

TEST(AngCalc, HalfTurnKeepsItsAxis) {
  // 180 degrees about (1, -1, 0)/sqrt(2): the off-diagonal differences all
  // vanish, the axis comes from the diagonal and the sums.
  const Vector3d axis = Vector3d(1, -1, 0).normalized();
  const Matrix3d M = AngleAxisd(M_PI, axis).toRotationMatrix();
  const TQuaternion Q = MatrixToQuaternion(FromEigen(M), TVector3(0.0));
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(Q.q0, 0, 1e-15);
  // The sign of a half turn's axis is free; the two components differ in sign.
  EXPECT_NEAR(std::fabs(Q.q1), h, 1e-15);
  EXPECT_NEAR(Q.q2, -Q.q1, 1e-15);
  EXPECT_NEAR(Q.q3, 0, 1e-15);
  TVectorAngleOrientation V = MatrixToVectorAngle(FromEigen(M), TVector3(0.0));
  EXPECT_NEAR(V.Angle, M_PI, 1e-12);
  EXPECT_NEAR(std::fabs(ToEigen(V.e).dot(axis)), 1, 1e-12);
  TMatrix3 R;
  VectorAngleToMatrix(V, R);
  EXPECT_LT(MaxDiff(R, M), 1e-12);
  // Every half turn about a random axis.
  std::mt19937_64 rng(7);
  std::normal_distribution<double> n01;
  for (int i = 0; i < 1000; ++i) {
    const Vector3d a = Vector3d(n01(rng), n01(rng), n01(rng)).normalized();
    const Matrix3d H = AngleAxisd(M_PI, a).toRotationMatrix();
    TQuaternion P = MatrixToQuaternion(FromEigen(H), TVector3(0.0));
    TMatrix3 back;
    TVector3 w;
    QuaternionToMatrix(P, back, w);
    ASSERT_LT(MaxDiff(back, H), 1e-12) << i;
  }
}

TEST(AngCalc, NegativeScalarPartTurnsTheRatesWithTheComponents) {
  // q and -q are one orientation; the rates of -q are -dq, so omega stays.
  Quaterniond q(-0.5, 0.5, -0.5, 0.5);
  const Vector3d w(0.3, -1.2, 2.0);
  const Quaterniond dq = Rates(q, w);
  TQuaternion Q;
  Q.InitQuaternionWithRates(q.w(), q.x(), q.y(), q.z(), dq.w(), dq.x(), dq.y(), dq.z());
  EXPECT_NEAR(Q.q0, 0.5, 1e-15);
  TMatrix3 R;
  TVector3 omega;
  QuaternionToMatrix(Q, R, omega);
  EXPECT_LT(MaxDiff(omega, w), 1e-14);
  EXPECT_LT(MaxDiff(R, q.toRotationMatrix()), 1e-14);
}

TEST(AngCalc, DegenerateInputGivesTheIdentityOrAZeroThirdRate) {
  TQuaternion zero;
  zero.q0 = 0;
  TMatrix3 R;
  TVector3 w;
  QuaternionToMatrix(zero, R, w);
  EXPECT_TRUE(R.is_unit());
  EXPECT_EQ(zero.q0, 1);

  TVectorAngleOrientation V;
  V.e = TVector3(0.0);
  V.Angle = 1;
  VectorAngleToMatrix(V, R);
  EXPECT_TRUE(R.is_unit());

  // Euler 3-1-3 at a2 = 0 is singular for any rates: da3 = 0 exactly.
  TOrientationAngles E;
  E.Sequence = 0;
  MatrixToAngles(FromEigen(Matrix3d(Matrix3d::Identity())), TVector3(0.1, 0.2, 0.3), E);
  EXPECT_EQ(E.da3, 0);
  EXPECT_NEAR(E.da1, 0.3, 1e-15);
}

TEST(AngCalc, CalculatorOpensAtTheIdentityInCardanAngles) {
  TAngCalculator c;
  EXPECT_EQ(c.OrientationAngles.Sequence, 1);
  EXPECT_EQ(c.OrientationAngles.a1, 0);
  EXPECT_EQ(c.OrientationAngles.a2, 0);
  EXPECT_EQ(c.OrientationAngles.a3, 0);
  EXPECT_EQ(c.Quaternion.q0, 1);
  EXPECT_EQ(c.Quaternion.q1, 0);
  EXPECT_EQ(c.VectorAngle.e[1], -1);
  EXPECT_EQ(c.VectorAngle.e[2], 0);
  EXPECT_EQ(c.VectorAngle.e[3], 0);
  EXPECT_EQ(c.VectorAngle.Angle, 0);
  EXPECT_TRUE(c.RotationMatrix.is_unit());
  EXPECT_EQ(c.AngleFactor, DegreeFactor);
}

TEST(AngCalc, EditsOfTheFourForms) {
  {
    // a1 = 90 degrees in 3-2-1: a quarter turn about z.
    TAngCalculator c;
    c.ChangeSequence(3);
    c.SetAngleValue(1, 90);
    EXPECT_NEAR(c.Quaternion.q0, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(c.Quaternion.q3, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(c.VectorAngle.e[3], 1, 1e-15);
    EXPECT_NEAR(c.VectorAngle.Angle * c.AngleFactor, 90, 1e-12);
  }
  {
    // Another sequence keeps the matrix and omega.
    TAngCalculator c;
    c.SetAngleValue(1, 20);
    c.SetAngleValue(2, -35);
    c.SetAngleValue(3, 50);
    c.SetAngleValue(4, 0.7);
    c.SetAngleValue(6, -0.2);
    const TMatrix3 R = c.RotationMatrix;
    const TVector3 w = c.Omega;
    c.ChangeSequence(0);
    EXPECT_EQ(c.OrientationAngles.Sequence, 0);
    EXPECT_TRUE(c.RotationMatrix.is_equal(R));
    EXPECT_LT((c.Omega - w).abs(), 1e-12);
    TMatrix3 R0;
    TVector3 w0;
    AnglesToMatrix(c.OrientationAngles, R0, w0);
    EXPECT_TRUE(R0.is_equal(R));
    EXPECT_LT((w0 - w).abs(), 1e-12);
  }
  {
    // An edited quaternion component stays; the others are rescaled.
    TAngCalculator c;
    c.SetAngleValue(1, 40);
    c.SetAngleValue(2, 10);
    c.SetQuaternionValue(1, 1);
    EXPECT_NEAR(c.Quaternion.q0, 0, 1e-15);
    EXPECT_NEAR(c.Quaternion.q1, 1, 1e-15);
    EXPECT_NEAR(c.Quaternion.q2, 0, 1e-15);
    EXPECT_NEAR(c.Quaternion.q3, 0, 1e-15);
    TAngCalculator d;  // q0 = 1
    d.SetQuaternionValue(1, 0.6);
    EXPECT_NEAR(d.Quaternion.q0, 0.8, 1e-15);
    EXPECT_NEAR(d.Quaternion.q1, 0.6, 1e-15);
  }
  {
    // Radians: the same orientation, angles without the degree factor.
    TAngCalculator c;
    c.SetAngleValue(2, 30);
    c.SetAnglesInRadian(true);
    EXPECT_EQ(c.AngleFactor, 1);
    EXPECT_NEAR(c.OrientationAngles.a2, 30 / DegreeFactor, 1e-15);
    c.SetAngleValue(2, 0.25);
    EXPECT_NEAR(c.OrientationAngles.a2, 0.25, 1e-15);
  }
  {
    // An axis along negative z keeps its sign and angle, so entering it
    // again keeps the orientation.
    TAngCalculator c;
    c.SetVectorValue(0, 90);  // about the opening axis (-1, 0, 0)
    c.SetVectorValue(3, -1);
    EXPECT_NEAR(c.VectorAngle.e[3], -1, 1e-15);
    EXPECT_NEAR(c.VectorAngle.Angle * c.AngleFactor, 90, 1e-12);
    EXPECT_NEAR(c.Quaternion.q3, -std::sqrt(0.5), 1e-15);
    const TMatrix3 R = c.RotationMatrix;
    c.SetVectorValue(3, c.VectorAngle.e[3]);
    c.SetVectorValue(0, c.VectorAngle.Angle * c.AngleFactor);
    EXPECT_TRUE(c.RotationMatrix.is_equal(R));
    // An edited axis component stays, the others become a unit axis.
    c.SetVectorValue(1, 0.6);
    EXPECT_NEAR(c.VectorAngle.e[1], 0.6, 1e-14);
    EXPECT_NEAR(c.VectorAngle.e[3], -0.8, 1e-14);
    // Angular velocity components go straight to omega.
    c.SetVectorValue(5, 2.5);
    EXPECT_EQ(c.Omega[2], 2.5);
  }
}

}  // namespace
}  // namespace zq::shell
