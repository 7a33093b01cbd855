/*
 * Compares the free functions for 3x3 rotations with the operators of TMatrix3 and TVector3, and
 * checks each conversion by going there and back. Matrices are built from known angles, axes or
 * Euler parameters, taken apart again, and compared either with the inputs or, where several
 * inputs describe one rotation, through the rebuilt matrix. Random inputs come from fixed seeds,
 * so a failure repeats. Degenerate inputs such as the identity, half turns and zero vectors have
 * results of their own.
 */
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <random>

#include "numerics/Orientation.h"

using namespace zq::numerics;

namespace {
void ExpectNear(const TMatrix3& a, const TMatrix3& b, double tol) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a._[i][j], b._[i][j], tol) << i << "," << j;
}
void ExpectNear(const TVector3& a, const TVector3& b, double tol) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a._[i], b._[i], tol) << i;
}
TMatrix3 RandomMatrix(std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-2, 2);
  TMatrix3 m;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m._[i][j] = u(gen);
  return m;
}
// The product runs from left to right: rot(i) * rot(j) * rot(k).
TMatrix3 Sequence(int i, int j, int k, double ai, double aj, double ak) {
  return TMatrix3::rot(i, ai).mul(TMatrix3::rot(j, aj)).mul(TMatrix3::rot(k, ak));
}
}  // namespace

TEST(Orientation, ProductsAgreeWithTheRecordOperators) {
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int t = 0; t < 20; ++t) {
    const TMatrix3 a = RandomMatrix(gen), b = RandomMatrix(gen);
    const TVector3 v(u(gen), u(gen), u(gen)), w(u(gen), u(gen), u(gen));
    TMatrix3 c;
    Mult_m_m(a, b, c);
    // Matrix products are compared exactly, so both routes must round alike; the cross and scalar
    // products below are allowed 1e-15.
    EXPECT_EQ(c, a.mul(b));
    Mult_m_mT(a, b, c);
    EXPECT_EQ(c, a.mul(b.T()));
    Mult_mT_m(a, b, c);
    EXPECT_EQ(c, a.T().mul(b));
    Mult_mT_mT(a, b, c);
    EXPECT_EQ(c, a.T().mul(b.T()));
    TVector3 r;
    // The first argument picks the operand: 0 uses the matrix as it is, 7 its transpose.
    Mult_m_v_3x1(0, a, v, r);
    EXPECT_EQ(r, a.mul_v(v));
    Mult_m_v_3x1(7, a, v, r);
    EXPECT_EQ(r, a.T().mul_v(v));
    Mult_vect(v, w, r);
    ExpectNear(r, v ^ w, 1e-15);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(CrossProductComponent(v, w, k), (v ^ w)._[k], 1e-15);
    EXPECT_NEAR(ScalarMult(v, w), v * w, 1e-15);
    EXPECT_NEAR(Vect_Len(v), v.abs(), 1e-15);
    MultVecScalar(v, 2.5, r);
    EXPECT_EQ(r, v * 2.5);
    TMatrix3 tr = a;
    Transpose(tr);
    EXPECT_EQ(tr, a.T());
  }
  // A result may be an operand.
  std::mt19937 g2(3);
  TMatrix3 a = RandomMatrix(g2), b = RandomMatrix(g2);
  const TMatrix3 ab = a.mul(b);
  // The target is also the left factor, so no element of a may be overwritten while it is still
  // needed.
  Mult_m_m(a, b, a);
  EXPECT_EQ(a, ab);
  TVector3 v(1, 2, 3);
  Mult_vect(v, TVector3(0, 0, 1), v);
  EXPECT_EQ(v, TVector3(2, -1, 0));
}

TEST(Orientation, TurningAndItsInverse) {
  TMatrix3 a10;
  // The axis has length 2, but only its direction counts: the result is a pure quarter turn.
  Turning(M_PI / 2, TVector3(0, 0, 2), a10);
  ExpectNear(a10, TMatrix3({0, 1, 0, -1, 0, 0, 0, 0, 1}), 1e-15);
  double angle = 0;
  TVector3 axis;
  MkVectAng(angle, axis, a10);
  EXPECT_NEAR(angle, M_PI / 2, 1e-12);
  ExpectNear(axis, TVector3(0, 0, 1), 1e-12);
  // Turning is the transpose of the active rotation about the axis.
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int t = 0; t < 50; ++t) {
    TVector3 e(u(gen), u(gen), u(gen));
    // The range is 0.05 to 3.05. Near 0 or pi the axis is poorly determined, and beyond pi the
    // same matrix would be read as a smaller angle about the opposite axis.
    const double phi = 0.05 + 3.0 * (u(gen) + 1) / 2;  // inside (0, pi)
    Turning(phi, e, a10);
    ExpectNear(a10, AxisAngleMatrix(e, phi).T(), 1e-14);
    MkVectAng(angle, axis, a10);
    EXPECT_NEAR(angle, phi, 1e-9);
    ExpectNear(axis, e / e.abs(), 1e-8);
  }
  // The identity has no axis of its own; the x axis is returned with angle 0.
  MkVectAng(angle, axis, TMatrix3(1.0));
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(axis, TVector3(1, 0, 0));
  // The matrix of a half turn is symmetric, so the difference of mirrored elements, which normally
  // gives the axis, is zero here.
  MkVectAng(angle, axis, TMatrix3(TVector3(1, -1, -1)));
  EXPECT_NEAR(angle, M_PI, 1e-15);
  EXPECT_EQ(axis, TVector3(1, 0, 0));
  // Half turns about other axes keep the axis up to its sign; the angle
  // comes from sqrt(1 - cos^2), good to about the root of the rounding.
  for (const TVector3& e : {TVector3(1, 1, 0), TVector3(0, 1, -1), TVector3(1, -2, 2)}) {
    Turning(M_PI, e, a10);
    MkVectAng(angle, axis, a10);
    EXPECT_NEAR(angle, M_PI, 1e-7);
    EXPECT_NEAR(std::fabs(axis * (e / e.abs())), 1, 1e-9);
  }
  // An axis this short counts as no axis and yields the identity.
  Turning(1, TVector3(0, 0, 1e-13), a10);
  EXPECT_EQ(a10, TMatrix3(1.0));
}

TEST(Orientation, RotationAngles) {
  double ai, aj, ak;
  GetRotAngles(Sequence(1, 2, 3, 0.1, 0.2, 0.3), 1, 2, 3, ai, aj, ak);
  EXPECT_NEAR(ai, 0.1, 1e-14);
  EXPECT_NEAR(aj, 0.2, 1e-14);
  EXPECT_NEAR(ak, 0.3, 1e-14);
  // Every sequence round-trips (angles inside the principal ranges).
  const int sequences[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                                {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};
  std::mt19937 gen(6);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const auto& s : sequences) {
    for (int t = 0; t < 20; ++t) {
      const bool repeated = s[0] == s[2];
      // Outer angles stay within 3 of zero, inside (-pi, pi). The middle one lies in 0.1 to 3.0
      // when the first and last axes are equal, and within 1.4, below pi/2, when all three differ.
      // Outside these ranges a second triple gives the same matrix, and the check of aj against y
      // would fail.
      const double x = 3 * u(gen), y = repeated ? 0.1 + 2.9 * (u(gen) + 1) / 2 : 1.4 * u(gen), z = 3 * u(gen);
      const TMatrix3 R = Sequence(s[0], s[1], s[2], x, y, z);
      GetRotAngles(R, s[0], s[1], s[2], ai, aj, ak);
      ExpectNear(Sequence(s[0], s[1], s[2], ai, aj, ak), R, 1e-12);
      EXPECT_NEAR(aj, y, 1e-9);
    }
  }
  // An element slightly beyond 1 is clamped: aj = pi/2.
  TMatrix3 g = Sequence(1, 2, 3, 0.3, M_PI / 2, 0);
  // The arcsine of a value above 1 is NaN, so rounding in this element must not get through.
  g._[1][3] = 1 + 1e-12;
  GetRotAngles(g, 1, 2, 3, ai, aj, ak);
  EXPECT_EQ(aj, M_PI / 2);
  // At aj = pi/2 the first and third rotations share an axis and only a combination of ai and ak
  // is fixed, so the test asks just for finite values.
  EXPECT_TRUE(std::isfinite(ai) && std::isfinite(ak));
  GetRotAngles(g, 0, 2, 9, ai, aj, ak);  // axes outside 1..3
  EXPECT_EQ(ai, 0);
  EXPECT_EQ(ak, 0);
}

TEST(Orientation, RotationAnglesOfNoSequence) {
  // Equal neighbouring axes name no sequence: zero angles, and nothing read
  // outside the matrix (the matrix sits between guard values).
  struct {
    double before[9];
    TMatrix3 R;
    double after[9];
  } guarded;
  // A stray read into the guards would bring NaN into the computation.
  std::fill(std::begin(guarded.before), std::end(guarded.before), std::nan(""));
  std::fill(std::begin(guarded.after), std::end(guarded.after), std::nan(""));
  guarded.R = Sequence(1, 2, 3, 0.4, 0.5, 0.6);
  const int cases[][3] = {{1, 1, 2}, {3, 3, 1}, {2, 2, 2}, {3, 3, 3}, {1, 1, 1}, {1, 2, 2}, {3, 1, 1}};
  for (const auto& c : cases) {
    // Starting from 7 shows that the zeros are written and not left over.
    double ai = 7, aj = 7, ak = 7;
    GetRotAngles(guarded.R, c[0], c[1], c[2], ai, aj, ak);
    EXPECT_EQ(ai, 0) << c[0] << c[1] << c[2];
    EXPECT_EQ(aj, 0) << c[0] << c[1] << c[2];
    EXPECT_EQ(ak, 0) << c[0] << c[1] << c[2];
    EXPECT_FALSE(IsRotationSequence(c[0], c[1], c[2]));
  }
  for (const auto& c : {std::array{1, 2, 3}, std::array{3, 1, 3}, std::array{2, 1, 2}})
    EXPECT_TRUE(IsRotationSequence(c[0], c[1], c[2]));

  double a1, a2, a3;
  EXPECT_EQ(MatrixToCardanAngles(Sequence(1, 2, 3, 0.4, -0.5, 0.6), a1, a2, a3), 0);
  EXPECT_NEAR(a1, 0.4, 1e-14);
  EXPECT_NEAR(a2, -0.5, 1e-14);
  EXPECT_NEAR(a3, 0.6, 1e-14);
  const TMatrix3 steep = Sequence(1, 2, 1, 0.4, 1.3, 0.2);
  // In a 1-2-1 sequence this element has the size sin(1.3) * cos(0.2), about 0.944. The assertion
  // makes sure that the matrix really takes the branch that returns 1.
  ASSERT_GE(std::fabs(steep._[1][3]), 0.866);
  EXPECT_EQ(MatrixToCardanAngles(steep, a1, a2, a3), 1);
  ExpectNear(Sequence(1, 2, 1, a1, a2, a3), steep, 1e-12);
}

TEST(Orientation, EulerParametersAndElementaryRotations) {
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int t = 0; t < 50; ++t) {
    double q[4] = {u(gen), u(gen), u(gen), u(gen)};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Only unit parameters describe a rotation.
    for (double& v : q) v /= n;
    const TMatrix3 R = EulerParamsToMatrix(q[0], q[1], q[2], q[3]);
    TMatrix3 ref;
    ref.InitFromQuaternion(q[0], q[1], q[2], q[3]);
    ExpectNear(R, ref, 1e-15);
    EXPECT_EQ(EulerParamsToMatrixT(q[0], q[1], q[2], q[3]), R.T());
    double p[4];
    MatrixToEulerParams(R, p[0], p[1], p[2], p[3]);
    // q and -q give the same matrix, so the sign is matched through the scalar product before
    // comparing.
    const double sign = p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3] < 0 ? -1 : 1;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p[k], sign * q[k], 1e-9);
  }
  double q0, q1, q2, q3;
  // A half turn about y has trace -1, hence q0 = 0 and the whole unit length in q2.
  MatrixToEulerParams(TMatrix3(TVector3(-1, 1, -1)), q0, q1, q2, q3);
  EXPECT_EQ(q0, 0);
  EXPECT_EQ(q1, 0);
  EXPECT_EQ(q2, 1);
  EXPECT_EQ(q3, 0);
  // A half turn whose trace rounds below -1 still gives unit parameters.
  TMatrix3 h = TMatrix3(TVector3(-1, -1, 1));
  h._[1][1] -= 1e-15;
  MatrixToEulerParams(h, q0, q1, q2, q3);
  EXPECT_NEAR(std::fabs(q3), 1, 1e-12);
  EXPECT_FALSE(std::isnan(q0));

  TMatrix3 M = RandomMatrix(gen), N = M;
  // True multiplies the elementary rotation from the right, false from the left; an axis outside
  // 1..3 leaves the matrix alone.
  ApplyElementaryRotation(0.7, 2, N, true);
  EXPECT_EQ(N, M.mul(TMatrix3::rot(2, 0.7)));
  N = M;
  ApplyElementaryRotation(0.7, 3, N, false);
  EXPECT_EQ(N, TMatrix3::rot(3, 0.7).mul(M));
  N = M;
  ApplyElementaryRotation(0.7, 4, N, false);
  EXPECT_EQ(N, M);

  TMatrix3 T;
  RotationBetweenVectors(TVector3(1, 0, 0), TVector3(2, 0, 0), T);
  EXPECT_EQ(T, TMatrix3(1.0));
  // A zero vector has no direction to turn, so the identity results.
  RotationBetweenVectors(TVector3(0, 0, 0), TVector3(0, 1, 0), T);
  EXPECT_EQ(T, TMatrix3(1.0));
  const TVector3 a(1, 2, 0.5), b(-0.3, 1, 2);
  RotationBetweenVectors(a, b, T);
  // A transformation matrix: its transpose turns a's direction into b's.
  ExpectNear(T.T().mul_v(a / a.abs()), b / b.abs(), 1e-14);
}
