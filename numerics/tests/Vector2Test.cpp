// Plane vectors, 2x2 matrices and the 2x2 eigen problem.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include "numerics/Vector2.h"
#include "platform/rtl/Numbers.h"

using namespace zq::numerics;

namespace zq::numerics {
inline void PrintTo(const TVector2& v, std::ostream* os) {
  *os << "(" << FloatToStr(v._[1]) << ", " << FloatToStr(v._[2]) << ")";
}
inline void PrintTo(const TMatrix2& M, std::ostream* os) {
  *os << "[" << FloatToStr(M._[1][1]) << ", " << FloatToStr(M._[1][2]) << "; " << FloatToStr(M._[2][1]) << ", "
      << FloatToStr(M._[2][2]) << "]";
}
}  // namespace zq::numerics

namespace {

Eigen::Matrix2d ToEigen(const TMatrix2& M) {
  Eigen::Matrix2d e;
  // Eigen's comma initializer fills row by row, hence the order of the elements here.
  e << M._[1][1], M._[1][2], M._[2][1], M._[2][2];
  return e;
}
double MaxDiff(const TVector2& a, const Eigen::Vector2d& b) {
  return std::fmax(std::fabs(a[1] - b(0)), std::fabs(a[2] - b(1)));
}
double MaxDiff(const TMatrix2& A, const Eigen::Matrix2d& B) { return (ToEigen(A) - B).cwiseAbs().maxCoeff(); }

}  // namespace

TEST(Vector2, VectorOperations) {
  const TVector2 a(3, -4), b(0.5, 2);
  EXPECT_DOUBLE_EQ(a.abs(), 5);
  // The square of 3e200 is 9e400, beyond the double range of about 1.8e308, so a plain root of the
  // sum of squares would give infinity.
  EXPECT_DOUBLE_EQ(TVector2(3e200, 4e200).abs(), 5e200);  // no overflow
  TVector2 z(0, 0);
  // A zero vector has no direction: the returned length is 0 and the vector stays zero instead of
  // turning into NaN.
  EXPECT_EQ(z.Normalize(), 0);
  EXPECT_EQ(z, TVector2(0, 0));
  EXPECT_EQ(z.Normalized(), TVector2(0, 0));
  TVector2 n = a;
  // Normalize returns the length from before the scaling: the root of 9 + 16 is 5, and (3, -4) / 5
  // is (0.6, -0.8).
  EXPECT_DOUBLE_EQ(n.Normalize(), 5);
  EXPECT_EQ(n, TVector2(0.6, -0.8));
  EXPECT_EQ(a.Normalized(), TVector2(0.6, -0.8));
  EXPECT_EQ(a + b, TVector2(3.5, -2));
  EXPECT_EQ(a - b, TVector2(2.5, -6));
  EXPECT_EQ(a.add(b), a + b);
  EXPECT_EQ(a.sub(b), a - b);
  EXPECT_EQ(-a, TVector2(-3, 4));
  EXPECT_EQ(+a, a);
  EXPECT_EQ(a * 2, TVector2(6, -8));
  EXPECT_EQ(2 * a, a.mul(2));
  EXPECT_EQ(a.mul_r(2), a * 2);
  EXPECT_EQ(a / 2, TVector2(1.5, -2));
  // Between two vectors * is the dot product: 3 * 0.5 + (-4) * 2 = -6.5.
  EXPECT_EQ(a * b, -6.5);
  EXPECT_EQ(a.mul(b), -6.5);
  // The ^ operator gives the one component of the plane's cross product, here 6 + 2 = 8.
  EXPECT_EQ(a ^ b, 3 * 2 - (-4) * 0.5);
  EXPECT_EQ(a.x(b), a ^ b);
  // A quarter turn counterclockwise takes (x, y) to (-y, x), so (3, -4) becomes (4, 3).
  EXPECT_EQ(a.rot(), TVector2(4, 3));
  EXPECT_EQ(TVector2(2.5), TVector2(2.5, 2.5));
  EXPECT_TRUE(TVector2(2, 2) == 2.0);
  EXPECT_TRUE(2.0 == TVector2(2, 2));
  EXPECT_TRUE(TVector2(2, 1) != 2.0);
  EXPECT_TRUE(2.0 != TVector2(1, 2));
  TVector2 v = a;
  v.Negativize();
  EXPECT_EQ(v, -a);
  // These three lines build on each other: v starts as -a, becomes 0, then -a again, and times -2
  // gives 2a. The methods return a pointer to the changed vector, hence the dereference.
  EXPECT_EQ(*v.is_self_add(a), TVector2(0, 0));
  EXPECT_EQ(*v.is_self_sub(a), -a);
  EXPECT_EQ(*v.is_self_mul_r(-2), a * 2);
  EXPECT_EQ(*v.is_add(a, b), a + b);
  EXPECT_EQ(*v.is_sub(a, b), a - b);
  EXPECT_EQ(*v.is_negative(a), -a);
  EXPECT_EQ(*v.is_mul(a, 3), a * 3);
  EXPECT_EQ(*v.is_0(), TVector2(0, 0));
  EXPECT_EQ(*v.Init(1, 2), TVector2(1, 2));
  const TVector2 e(0.6, 0.8);
  // What is left of a must be perpendicular to the unit vector e. Taking away the projection, a*e
  // = 1.8 - 3.2 = -1.4 times e, leaves (3.84, -2.88), whose dot product with e is 0.
  EXPECT_NEAR(v.is_extract(a, e)->mul(e), 0, 1e-15);
  // The cross product of a number, taken as a vector normal to the plane, with b: (-2 * 2, 2 *
  // 0.5) = (-4, 1). The matrix from is_tilda(2) below must give the same product.
  EXPECT_EQ(*v.is_x(2, b), TVector2(-4, 1));
  TMatrix2 Om;
  Om.is_tilda(2);
  EXPECT_EQ(Om * b, TVector2(-4, 1));
  v.SetItem(2, 7);
  EXPECT_EQ(v.GetItem(2), 7);
  EXPECT_EQ(v[2], 7);
}

TEST(Vector2, RotationByAnOptionalMatrix) {
  // M_PI / 2 is rounded, so the cosine comes out near 6e-17 rather than 0 and the rotated vectors
  // are compared with a tolerance.
  const TMatrix2 R = TMatrix2::Rot(M_PI / 2);
  const TVector2 a(1, 0);
  TVector2 v(5, 5);
  // Without a matrix: the argument's address, Self unchanged.
  EXPECT_EQ(v.is_mul(nullptr, a), &a);
  EXPECT_EQ(v, TVector2(5, 5));
  // With a matrix the result goes into v and v's address comes back, so a caller can read through
  // the returned pointer in both cases.
  const TVector2* p = v.is_mul(&R, a);
  EXPECT_EQ(p, &v);
  EXPECT_LT(MaxDiff(v, Eigen::Vector2d(0, 1)), 1e-16);
  // The last argument selects the transposed matrix, which turns the other way.
  v.is_mul(&R, a, true);
  EXPECT_LT(MaxDiff(v, Eigen::Vector2d(0, -1)), 1e-16);
  // v holds (0, -1) from the step before and turns to (1, 0). Both old components are needed for
  // each new one, so neither may be overwritten too early.
  v.is_mul(&R, v);  // the argument may be Self
  EXPECT_LT(MaxDiff(v, Eigen::Vector2d(1, 0)), 1e-16);
  v = TVector2(1, 0);
  // The rotation comes before the shift: (1, 0) turns to (0, 1) and moves to (10, 21). Shifting
  // first would end at (-20, 11).
  EXPECT_LT(MaxDiff(*v.SelfRotateAndShift(&R, TVector2(10, 20)), Eigen::Vector2d(10, 21)), 1e-15);
  v = TVector2(1, 0);
  EXPECT_EQ(*v.SelfRotateAndShift(nullptr, TVector2(10, 20)), TVector2(11, 20));
}

TEST(Matrix2, ConstructionAndAccess) {
  TMatrix2 M;
  // Init takes the diagonal first, then the off-diagonal elements. A third value alone fills both
  // of those, which makes the matrix symmetric; a fourth sets [2][1] separately. Missing values
  // become 0 and those after the fourth are ignored.
  struct Case {
    std::vector<double> values;
    TMatrix2 expected;
  } cases[] = {
      {{}, TMatrix2::Of(0, 0, 0, 0)},         {{5}, TMatrix2::Of(5, 0, 0, 0)},
      {{1, 2}, TMatrix2::Of(1, 0, 0, 2)},     {{1, 2, 3}, TMatrix2::Of(1, 3, 3, 2)},
      {{1, 2, 3, 4}, TMatrix2::Of(1, 3, 4, 2)}, {{1, 2, 3, 4, 5}, TMatrix2::Of(1, 3, 4, 2)},
  };
  for (const auto& c : cases) {
    // Starting with 7 on the diagonal reveals an element that Init fails to overwrite.
    TMatrix2 m(7.0);
    EXPECT_EQ(*m.Init(c.values), c.expected) << c.values.size() << " values";
  }
  // The conversion from a list reads row order instead.
  EXPECT_EQ((TMatrix2{1, 2, 3}), TMatrix2::Of(1, 2, 3, 0));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((TMatrix2{1, 2, 3, 4, 5}), TMatrix2::Of(1, 2, 3, 4));
  EXPECT_EQ(*M.Init({1, 2, 3}), TMatrix2::Of(1, 3, 3, 2));
  EXPECT_EQ(TMatrix2(3.0), TMatrix2::Of(3, 0, 0, 3));
  EXPECT_EQ(TMatrix2(TVector2(1, 2)), TMatrix2::Of(1, 0, 0, 2));
  // A matrix equals a number when it is exactly that number times the unit matrix, so even an
  // off-diagonal 1e-300 makes them differ.
  EXPECT_EQ(*M.is_0(), 0.0);
  EXPECT_EQ(*M.is_E(), 1.0);
  EXPECT_EQ(*M.is_(4), 4.0);
  EXPECT_TRUE(4.0 == M);
  EXPECT_TRUE(TMatrix2::Of(4, 1, 0, 4) != 4.0);
  EXPECT_TRUE(4.0 != TMatrix2::Of(4, 0, 1e-300, 4));

  M = TMatrix2{1, 2, 3, 4};
  EXPECT_EQ(M.GetItem(2, 1), 3);
  M.SetItem(1, 2, -2);
  EXPECT_EQ(M._[1][2], -2);
  // Line points into the matrix itself, so a row can be used as a vector without copying.
  EXPECT_EQ(M.Line(2), &M._[2]);
  EXPECT_EQ(*M.Line(2), TVector2(3, 4));
  // Both indices run from 1 to 2, and a value on either side raises the range error.
  EXPECT_THROW(M.GetItem(3, 1), zq::ERangeError);
  EXPECT_THROW(M.GetItem(1, 0), zq::ERangeError);
  EXPECT_THROW(M.SetItem(0, 1, 1), zq::ERangeError);
  EXPECT_THROW(M.Line(3), zq::ERangeError);
}

TEST(Matrix2, ArithmeticAgainstEigen) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int n = 0; n < 100; ++n) {
    const TMatrix2 A = TMatrix2::Of(u(gen), u(gen), u(gen), u(gen)), B = TMatrix2::Of(u(gen), u(gen), u(gen), u(gen));
    const TVector2 v(u(gen), u(gen)), w(u(gen), u(gen));
    const double r = u(gen);
    const Eigen::Matrix2d a = ToEigen(A), b = ToEigen(B);
    const Eigen::Vector2d ev(v[1], v[2]);
    EXPECT_LT(MaxDiff(A + B, a + b), 1e-14);
    EXPECT_LT(MaxDiff(A - B, a - b), 1e-14);
    EXPECT_EQ(MaxDiff(-A, -a), 0);
    EXPECT_LT(MaxDiff(A * B, a * b), 1e-13);
    EXPECT_LT(MaxDiff(A * r, a * r), 1e-13);
    EXPECT_LT(MaxDiff(r * A, a * r), 1e-13);
    EXPECT_LT(MaxDiff(A / r, a / r), 1e-12);
    EXPECT_LT(MaxDiff(A * v, a * ev), 1e-13);
    // A vector on the left counts as a row, so this equals the transposed matrix times v.
    EXPECT_LT(MaxDiff(v * A, Eigen::Vector2d(ev.transpose() * a)), 1e-13);
    EXPECT_LT(MaxDiff(A.mul(v), a * ev), 1e-13);
    EXPECT_LT(MaxDiff(A.mul_v(v, true), a.transpose() * ev), 1e-13);
    EXPECT_LT(MaxDiff(A.mul_v(v, false), a * ev), 1e-13);
    EXPECT_LT(MaxDiff(A.T_mul(v), a.transpose() * ev), 1e-13);
    EXPECT_EQ(MaxDiff(A.T(), Eigen::Matrix2d(a.transpose())), 0);
    EXPECT_LT(MaxDiff(A.Symmetrized(), Eigen::Matrix2d((a + a.transpose()) / 2)), 1e-14);
    EXPECT_NEAR(A.Det(), a.determinant(), 1e-12);
    // Near-singular matrices are left out because the inverse magnifies rounding errors beyond the
    // tolerance.
    if (std::fabs(a.determinant()) > 0.1) {
      const Eigen::Matrix2d inv = a.inverse();
      // Division multiplies by the inverse from the right; B / A is B times the inverse of A, not
      // the reverse order.
      EXPECT_LT(MaxDiff(r / A, Eigen::Matrix2d(r * inv)), 1e-10);
      EXPECT_LT(MaxDiff(B / A, Eigen::Matrix2d(b * inv)), 1e-10);
      EXPECT_LT(MaxDiff(v / A, Eigen::Vector2d(ev.transpose() * inv)), 1e-10);
    }
    // In-place forms, the destination also an argument.
    TMatrix2 P = A;
    EXPECT_LT(MaxDiff(*P.is_mul(P, B), a * b), 1e-13);
    P = B;
    EXPECT_LT(MaxDiff(*P.is_mul(A, P), a * b), 1e-13);
    P = A;
    EXPECT_EQ(MaxDiff(*P.is_mT(P), Eigen::Matrix2d(a.transpose())), 0);
    P = A;
    P.Transpose();
    EXPECT_EQ(P, A.T());
    EXPECT_LT(MaxDiff(*P.is_add(A, B), a + b), 1e-14);
    EXPECT_LT(MaxDiff(*P.is_sub(A, B), a - b), 1e-14);
    // P still holds A - B from the line above, so adding B gives A back and subtracting A then
    // leaves zero.
    EXPECT_LT(MaxDiff(*P.is_self_add(B), a), 1e-13);
    EXPECT_LT(MaxDiff(*P.is_self_sub(A), Eigen::Matrix2d::Zero()), 1e-13);
    EXPECT_LT(MaxDiff(*P.is_mul(A, r), a * r), 1e-13);
    // Continues from P = A * r, hence the expected factor of both r and 2.
    EXPECT_LT(MaxDiff(*P.is_self_mul(2), a * r * 2), 1e-12);
    EXPECT_EQ(MaxDiff(*P.is_negative(A), -a), 0);
    P.Negativize();
    EXPECT_EQ(P, A);
    const Eigen::Vector2d e1(v[1], v[2]), e2(w[1], w[2]);
    // Element (i, j) of the outer product is v[i] * w[j]; the symmetric form below averages it
    // with its transpose.
    EXPECT_LT(MaxDiff(*P.is_v_vT(v, w), Eigen::Matrix2d(e1 * e2.transpose())), 1e-14);
    const Eigen::Matrix2d outer = e1 * e2.transpose();
    EXPECT_LT(MaxDiff(*P.is_v_vT_Sym(v, w), Eigen::Matrix2d((outer + outer.transpose()) / 2)), 1e-14);
  }
  EXPECT_LT(MaxDiff(TMatrix2::Rot(0.3) * TVector2(1, 0), Eigen::Vector2d(std::cos(0.3), std::sin(0.3))), 1e-16);
}

TEST(Matrix2, EigenProblem) {
  // The nines are markers: the first matrix has trace 0 and determinant 1, so t * t / 4 - det is
  // -1, there is no real root, and both outputs must keep them.
  TVector2 vals(9, 9);
  TMatrix2 vects(9.0);
  // Complex eigenvalues: nothing written.
  TMatrix2::Of(0, -1, 1, 0).GetEigenValsAndEigenVects(vals, vects);
  EXPECT_EQ(vals, TVector2(9, 9));
  EXPECT_EQ(vects, 9.0);
  // Diagonal: each axis keeps its own eigenvalue.
  TMatrix2::Of(3, 0, 0, 1).GetEigenValsAndEigenVects(vals, vects);
  // The eigenvalues come in ascending order and the eigenvectors are the columns in the same
  // order. Value 1 belongs to the second axis here, so the first column is (0, 1).
  EXPECT_EQ(vals, TVector2(1, 3));
  EXPECT_EQ(vects, TMatrix2::Of(0, 1, 1, 0));
  TMatrix2::Of(1, 0, 0, 3).GetEigenValsAndEigenVects(vals, vects);
  EXPECT_EQ(vals, TVector2(1, 3));
  EXPECT_EQ(vects, 1.0);
  // Random matrices with real eigenvalues (symmetric ones among them, some
  // with nearly equal eigenvalues) against the definition A*e = l*e.
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int n = 0; n < 300; ++n) {
    TMatrix2 A = TMatrix2::Of(u(gen), u(gen), u(gen), u(gen));
    if (n % 3 == 0) A = A.Symmetrized();
    // The diagonal elements differ by at most 5e-10 of their size and the off-diagonal ones stay
    // within 2.5e-9, so the two eigenvalues nearly coincide.
    if (n % 3 == 1) A = TMatrix2::Of(A._[1][1], u(gen) * 1e-9, 0, A._[1][1] * (1 + u(gen) * 1e-10)).Symmetrized();
    // NaN shows afterwards whether the call wrote the eigenvalues.
    vals = TVector2(NAN, NAN);
    A.GetEigenValsAndEigenVects(vals, vects);
    const double t = A._[1][1] + A._[2][2];
    // The eigenvalues are t / 2 plus and minus the root of this expression, so a negative one
    // means a complex pair. For a symmetric matrix it is a sum of squares, and the margin keeps
    // rounding from making it count as complex.
    if (t * t / 4 - A.Det() < -1e-9) {
      EXPECT_TRUE(std::isnan(vals[1]));
      continue;
    }
    SCOPED_TRACE(testing::PrintToString(A));
    ASSERT_FALSE(std::isnan(vals[1]));  // symmetric matrices always have their eigenvalues
    EXPECT_LE(vals[1], vals[2]);
    for (int k = 1; k <= 2; ++k) {
      // Eigenvector k is column k, so the row index varies.
      const TVector2 e(vects._[1][k], vects._[2][k]);
      EXPECT_NEAR(e.abs(), 1, 1e-14);
      // When both off-diagonal elements are at most 1e-12 in size, only the unit length is
      // checked.
      if (std::fabs(A._[2][1]) > 1e-12 || std::fabs(A._[1][2]) > 1e-12) {
        EXPECT_LT(MaxDiff(A * e - e * vals[k], Eigen::Vector2d::Zero()), 1e-12);
      }
    }
  }
}
