// 3-vectors and 3x3 matrices: edge cases of the vector queries, aliasing of
// the in-place forms, and every product against Eigen.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "numerics/VecMat3D.h"
#include "numerics/tests/VecMatTestUtil.h"

using namespace zq::numerics;
using namespace vecmat_test;

namespace {
// A quiet NaN compares unequal even to itself, so results that should be NaN are checked with
// std::isnan or IsNAN, not with EXPECT_EQ.
const double NaN = std::numeric_limits<double>::quiet_NaN();
// +0 and -0 compare equal, so EXPECT_EQ cannot tell them apart; the sign bit has to be read
// directly.
bool SignBit(double x) { return std::signbit(x); }
}  // namespace

// The lengths are chosen so that a plain sqrt(x*x + y*y + z*z) fails: 1e-300 squared underflows to
// 0, and 3e160 squared is about 9e320, above the largest double. The zero vector has no direction
// and must stay zero with length 0 instead of turning into 0/0.
TEST(Vector3, NormalizeEdgeCases) {
  struct Case {
    TVector3 v;
    double length;
    TVector3 unit;
  } cases[] = {
      {TVector3(0, 0, 0), 0, TVector3(0, 0, 0)},
      {TVector3(1e-300, 0, 0), 1e-300, TVector3(1, 0, 0)},
      {TVector3(0, -3e-310, 4e-310), 5e-310, TVector3(0, -0.6, 0.8)},  // subnormal components
      {TVector3(3, 4, 0), 5, TVector3(0.6, 0.8, 0)},
      {TVector3(0, 0, -1e200), 1e200, TVector3(0, 0, -1)},  // squares overflow
      {TVector3(3e160, 4e160, 0), 5e160, TVector3(0.6, 0.8, 0)},
  };
  for (const auto& c : cases) {
    TVector3 v = c.v;
    // Normalized() works on a copy and leaves c.v as it was, so c.v can still give the original
    // length below. Normalize() changes v itself and returns the length v had before.
    const TVector3 n = c.v.Normalized();
    EXPECT_DOUBLE_EQ(v.Normalize(), c.length) << testing::PrintToString(c.v);
    EXPECT_DOUBLE_EQ(c.v.abs(), c.length);
    // Components are numbered from 1 to 3 throughout the vector and matrix interface.
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(v[i], c.unit[i], 1e-15) << testing::PrintToString(c.v);
      EXPECT_NEAR(n[i], c.unit[i], 1e-15) << testing::PrintToString(c.v);
    }
  }
  // A NaN length divides through and returns the NaN.
  TVector3 v(NaN, 1, 0);
  // The NaN must reach the caller through the returned length as well as through the components,
  // so that a bad input is not mistaken for a zero vector.
  EXPECT_TRUE(std::isnan(v.Normalize()));
  EXPECT_TRUE(v.IsNAN());
}

TEST(Vector3, SignsAndQueries) {
  TVector3 a(0, 1, -2), b(0, 1, -2);
  // The two negations differ for zero components only: FastNegativize turns +0 into -0, while
  // Negativize leaves +0. The vector equality below cannot see this, hence the separate sign
  // checks.
  a.FastNegativize();
  b.Negativize();
  EXPECT_TRUE(SignBit(a[1]));  // -0
  EXPECT_FALSE(SignBit(b[1]));  // +0
  EXPECT_EQ(a, TVector3(0, -1, 2));
  EXPECT_EQ(b, TVector3(0, -1, 2));
  EXPECT_FALSE(SignBit((-TVector3(0, 0, 0))[1]));
  TVector3 c;
  // is_negative and the unary minus above follow Negativize, not FastNegativize: a zero component
  // comes out as +0.
  c.is_negative(TVector3(0, 2, 0));
  EXPECT_FALSE(SignBit(c[1]));

  struct Case {
    TVector3 v;
    // maxCoord is the index of the component largest in magnitude, the first one on a tie. axis is
    // the index of the single nonzero component, 0 for the zero vector and -1 when several are
    // nonzero. unitAxis accepts a small deviation, so (1, 1e-9, 0) gives 1 where axis gives -1; it
    // reports 0 for no axis. near is not the largest component: (1, 2, -2) gives 1, and (0.5, 0.5,
    // 0.5) gives -1.
    int maxCoord, axis, unitAxis, near;
  } cases[] = {
      {TVector3(1, -1, 1), 1, -1, 0, 1},  {TVector3(1, 2, -2), 2, -1, 0, 1}, {TVector3(0, 0, 5), 3, 3, 3, 3},
      {TVector3(0, 0, 0), 1, 0, 0, -1},   {TVector3(1, 1, 0), 1, -1, 0, 1},  {TVector3(0, -3, 0), 2, 2, 2, 2},
      {TVector3(0.3, 0.96, 0), 2, -1, 0, 2}, {TVector3(-7, 0, 0), 1, 1, 1, 1}, {TVector3(0.5, 0.5, 0.5), 1, -1, 0, -1},
      {TVector3(1, 1e-9, 0), 1, -1, 1, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.v));
    EXPECT_EQ(k.v.MaxCoord(), k.maxCoord);
    EXPECT_EQ(k.v.is_0xyz(), k.axis);
    EXPECT_EQ(k.v.is_unit(), k.unitAxis);
    EXPECT_EQ(k.v.is_NearXYZ(), k.near);
  }
  // The limit of 1e-12 applies to each component by itself and includes the limit: two components
  // of that size pass although their sum and their length exceed it.
  EXPECT_TRUE(TVector3(1e-12, -1e-12, 0).is_zero_abs());
  EXPECT_FALSE(TVector3(1.1e-12, 0, 0).is_zero_abs());
  // norm1 sums magnitudes (1 + 2 + 3 = 6), norm8 takes the largest magnitude (5), and abs2 is the
  // squared length (1 + 4 + 9 = 14).
  EXPECT_DOUBLE_EQ(TVector3(1, -2, 3).norm1(), 6);
  EXPECT_DOUBLE_EQ(TVector3(1, -5, 3).norm8(), 5);
  EXPECT_DOUBLE_EQ(TVector3(1, -2, 3).abs2(), 14);
  EXPECT_FALSE(TVector3(1, 2, 3).IsNAN());
  TVector3 u;
  // With an argument, is_unit is a setter, unlike the query of the same name above: it fills u
  // with the unit vector of that axis and returns a pointer to u. An index outside 1 to 3, such as
  // 4, gives the zero vector instead of an error.
  EXPECT_EQ(*u.is_unit(2), TVector3(0, 1, 0));
  EXPECT_EQ(*u.is_unit(4), TVector3(0, 0, 0));
}

TEST(Vector3, Comparisons) {
  const TVector3 v(3, 4, 0);
  // Against a number, == and < use the length, here sqrt(9 + 16) = 5. With the vector first, != is
  // not the opposite of ==: both v == 5.0 and v != 5.0 hold.
  EXPECT_TRUE(v == 5.0);
  EXPECT_TRUE(5.0 == v);
  EXPECT_TRUE(v != 5.0);    // vector first: a component differs from 5
  EXPECT_FALSE(5.0 != v);   // number first: the length is 5
  EXPECT_TRUE(v < 5.1);
  EXPECT_FALSE(v < 5.0);
  EXPECT_FALSE(TVector3(0, 0, 0) != 0.0);
  EXPECT_FALSE(0.0 != TVector3(0, 0, 0));
  EXPECT_TRUE(TVector3(1, 1, 1) == TVector3(1.0));
  // Vectors compare by value, so a NaN makes a vector unequal to an identical one. Matrices behave
  // differently when their bit patterns are the same; see EqualityAndTolerances.
  EXPECT_FALSE(TVector3(NaN, 1, 1) == TVector3(NaN, 1, 1));
  EXPECT_TRUE(TVector3(NaN, 1, 1) != TVector3(NaN, 1, 1));
  EXPECT_TRUE(TVector3(0.0, 0, 0) == TVector3(-0.0, 0, 0));
}

TEST(Vector3, ArithmeticAgainstEigen) {
  TRandom rnd;
  for (int n = 0; n < 200; ++n) {
    // e must have length 1, because the expected A - (e.A)e removes the part along e only for a
    // unit vector.
    const TVector3 a = rnd.Vector(), b = rnd.Vector(), e = rnd.Vector().Normalized();
    const double r = rnd.Uniform(-5, 5);
    const Eigen::Vector3d A = ToEigen(a), B = ToEigen(b), Ev = ToEigen(e);
    EXPECT_LT(MaxDiff(a + b, A + B), 1e-14);
    EXPECT_LT(MaxDiff(a - b, A - B), 1e-14);
    EXPECT_LT(MaxDiff(a * r, A * r), 1e-13);
    EXPECT_LT(MaxDiff(r * a, A * r), 1e-13);
    // A small r enlarges the quotient together with its rounding error, so the tolerance is wider
    // than for the product.
    EXPECT_LT(MaxDiff(a / r, A / r), 1e-12);
    EXPECT_NEAR(a * b, A.dot(B), 1e-12);
    EXPECT_LT(MaxDiff(a.x(b), A.cross(B)), 1e-12);
    // >> and ^ are further spellings of the cross product and must agree with x() exactly. In C++
    // both bind more loosely than + and -, and ^ even more loosely than ==, so mixed expressions
    // need parentheses.
    EXPECT_EQ(a.x(b), a >> b);
    EXPECT_EQ(a.x(b), a ^ b);
    EXPECT_LT(MaxDiff(a.extract(e), A - Ev.dot(A) * Ev), 1e-12);
    EXPECT_NEAR(a.extract(e) * e, 0, 1e-12);
    // projection_to is a signed length along b, not a vector: negative when a and b point into
    // opposite half-spaces.
    EXPECT_NEAR(a.projection_to(b), A.dot(B) / B.norm(), 1e-12);
    // The foot of the perpendicular lies in the plane and differs from a
    // along the normal only.
    const TVector3 foot = a.projection_to_plane(b, e * 3);
    // The normal was passed with length 3, so the result must not depend on its length. A zero dot
    // product puts the foot in the plane through b, and a zero cross product makes the offset from
    // a parallel to the normal.
    EXPECT_NEAR((foot - b) * e, 0, 1e-12);
    EXPECT_LT((a - foot).x(e).abs(), 1e-12);
  }
  // A zero b gives no direction to project on; the result is 0, not the NaN of 0/0.
  EXPECT_EQ(TVector3(1, 2, 3).projection_to(TVector3(0, 0, 0)), 0);
  EXPECT_EQ(TVector3::Fill(1, 2, 3), TVector3(1, 2, 3));
  EXPECT_EQ(TVector3::_0(), TVector3(0, 0, 0));
  // A single number fills all three components of a vector, whereas for a matrix it fills the
  // diagonal only.
  EXPECT_EQ(TVector3(2.5), TVector3(2.5, 2.5, 2.5));
}

// Every in-place form of the vector gives the true result when the
// destination is also an argument.
TEST(Vector3, InPlaceFormsUnderAliasing) {
  // (1, 2, 2) has length sqrt(1 + 4 + 4) = 3, so e0 is a unit vector as the extract forms expect.
  const TVector3 a0(1, -2, 3), b0(-4, 5, 0.5), e0 = TVector3(1, 2, 2) / 3;
  struct Case {
    const char* name;
    TVector3 expected;
    // The arguments come by value, so each run overwrites its own copies and a0, b0 and e0 stay
    // intact for the next case. The result is returned by value too, since the pointer from the
    // in-place form refers to a parameter that dies with the call.
    TVector3 (*run)(TVector3 a, TVector3 b, TVector3 e);
  } cases[] = {
      {"is_add(self, b)", a0 + b0, [](TVector3 a, TVector3 b, TVector3) { return *a.is_add(a, b); }},
      {"is_add(a, self)", a0 + b0, [](TVector3 a, TVector3 b, TVector3) { return *b.is_add(a, b); }},
      {"is_sub(a, self)", a0 - b0, [](TVector3 a, TVector3 b, TVector3) { return *b.is_sub(a, b); }},
      {"is_x(self, b)", a0.x(b0), [](TVector3 a, TVector3 b, TVector3) { return *a.is_x(a, b); }},
      {"is_x(a, self)", a0.x(b0), [](TVector3 a, TVector3 b, TVector3) { return *b.is_x(a, b); }},
      {"is_x(self, self)", TVector3(0.0), [](TVector3 a, TVector3, TVector3) { return *a.is_x(a, a); }},
      {"is_mul(self, r)", a0 * 2, [](TVector3 a, TVector3, TVector3) { return *a.is_mul(a, 2); }},
      {"is_negative(self)", -a0, [](TVector3 a, TVector3, TVector3) { return *a.is_negative(a); }},
      {"is_max(self, b)", TVector3(1, 5, 3), [](TVector3 a, TVector3 b, TVector3) { return *a.is_max(a, b); }},
      {"is_min(a, self)", TVector3(-4, -2, 0.5), [](TVector3 a, TVector3 b, TVector3) { return *b.is_min(a, b); }},
      {"is_extract(self, e)", a0.extract(e0), [](TVector3 a, TVector3, TVector3 e) { return *a.is_extract(a, e); }},
      {"is_extract(v, self)", a0.extract(e0), [](TVector3 a, TVector3, TVector3 e) { return *e.is_extract(a, e); }},
      {"is_self_extract", a0.extract(e0), [](TVector3 a, TVector3, TVector3 e) { return *a.is_self_extract(e); }},
      {"is_self_add(self)", a0 * 2, [](TVector3 a, TVector3, TVector3) { return *a.is_self_add(a); }},
      {"is_self_sub(self)", TVector3(0.0), [](TVector3 a, TVector3, TVector3) { return *a.is_self_sub(a); }},
  };
  // For is_x(self, b) the true result is (-16, -12.5, -3). If component 1 were stored before
  // component 2 is computed, component 2 would become 3*(-4) - (-16)*0.5 = -4 instead of -12.5.
  // Anyone changing an in-place form has to read the inputs before overwriting them.
  for (const auto& c : cases) EXPECT_LT(MaxDiff(c.run(a0, b0, e0), c.expected), 1e-15) << c.name;
  // Equal components take b's value: the sign of zero shows which.
  TVector3 m;
  m.is_max(TVector3(0.0, 1, 1), TVector3(-0.0, 1, 1));
  EXPECT_TRUE(SignBit(m[1]));
  m.is_min(TVector3(-0.0, 1, 1), TVector3(0.0, 1, 1));
  EXPECT_FALSE(SignBit(m[1]));
}

TEST(Vector3, SolverPointerAndItems) {
  TVector3 v(1, 2, 3);
  // The solver pointer is a view of v, indexed from 1, and copies nothing: a write through p shows
  // in v and the reverse. It must not be used after v is gone.
  VectRPtr p = v;
  EXPECT_EQ(p[3], 3);
  p[2] = 7;
  EXPECT_EQ(v.GetItem(2), 7);
  v.SetItem(1, -1);
  EXPECT_EQ(v[1], -1);
  EXPECT_EQ(p.data(), &v._[1]);
}

TEST(Matrix3, ProductsAgainstEigen) {
  TRandom rnd;
  for (int n = 0; n < 200; ++n) {
    const TMatrix3 A = rnd.Matrix(), B = rnd.Matrix();
    const TVector3 v = rnd.Vector();
    const double r = rnd.Uniform(-3, 3);
    const Eigen::Matrix3d a = ToEigen(A), b = ToEigen(B);
    const Eigen::Vector3d ev = ToEigen(v);
    EXPECT_LT(MaxDiff(A * B, a * b), 1e-12);
    EXPECT_LT(MaxDiff(A.mul(B), a * b), 1e-12);
    EXPECT_LT(MaxDiff(A.mul_T(B), a * b.transpose()), 1e-12);
    EXPECT_LT(MaxDiff(A.T_mul(B), a.transpose() * b), 1e-12);
    // mulS is tried on factors whose product is symmetric, as A*A^T is. Nothing here promises a
    // right result for a general pair, so keep to mul for those.
    EXPECT_LT(MaxDiff(A.mulS(A.T()), a * a.transpose()), 1e-12);
    EXPECT_LT(MaxDiff(A * v, a * ev), 1e-12);
    // The flag true multiplies by the transposed matrix; mul_v, mul and T_mul must agree on it.
    EXPECT_LT(MaxDiff(A.mul_v(v, true), a.transpose() * ev), 1e-12);
    EXPECT_LT(MaxDiff(A.mul(v, true), a.transpose() * ev), 1e-12);
    EXPECT_LT(MaxDiff(A.T_mul(v), a.transpose() * ev), 1e-12);
    // With the vector on the left it acts as a row, so v * A equals A^T * v.
    EXPECT_LT(MaxDiff(v * A, Eigen::Vector3d(ev.transpose() * a)), 1e-12);
    // The flag picks the side of the skew matrix: true gives ~v * A, false gives A * ~v.
    EXPECT_LT(MaxDiff(A.mul_Tilda(v, true), VectorTilda(v).mul(A)), 1e-12);
    EXPECT_LT(MaxDiff(A.mul_Tilda(v, false), A.mul(VectorTilda(v))), 1e-12);
    EXPECT_LT(MaxDiff(A + B, a + b), 1e-13);
    EXPECT_LT(MaxDiff(A - B, a - b), 1e-13);
    // Negation and transposition do not round, so these are compared with zero difference.
    EXPECT_EQ(MaxDiff(-A, -a), 0);
    EXPECT_LT(MaxDiff(A * r, a * r), 1e-13);
    EXPECT_LT(MaxDiff(r * A, a * r), 1e-13);
    EXPECT_LT(MaxDiff(A / r, a / r), 1e-12);
    EXPECT_EQ(MaxDiff(A.T(), Eigen::Matrix3d(a.transpose())), 0);
    EXPECT_LT(MaxDiff(A.Symmetrized(), Eigen::Matrix3d((a + a.transpose()) / 2)), 1e-14);
    EXPECT_NEAR(A.Det(), a.determinant(), 1e-9);
    EXPECT_NEAR(A.Trace(), a.trace(), 1e-13);
    EXPECT_EQ(A.Trace(), A.Spur());
    EXPECT_NEAR(A.oo(B), a.cwiseProduct(b).sum(), 1e-11);
    // Three different measures: norm sums the magnitudes of the elements, Norm2 is the root of the
    // sum of squares, _abs sums the lengths of the columns. With 3 and 4 as the only nonzero
    // elements, both in one column, they give 7, 5 and 5; with 3 and 4 on the diagonal they give
    // 7, 5 and 7.
    EXPECT_NEAR(A.norm(), a.cwiseAbs().sum(), 1e-12);
    EXPECT_NEAR(A.Norm2(), a.norm(), 1e-12);
    EXPECT_NEAR(A._abs(), a.colwise().norm().sum(), 1e-12);
    // Nearly singular matrices are skipped, and the tolerance grows with the largest element of
    // the inverse, because rounding errors grow with it.
    if (std::fabs(a.determinant()) > 1e-2) {
      const Eigen::Matrix3d inv = a.inverse();
      const double tol = 1e-9 * inv.cwiseAbs().maxCoeff();
      // Invert overwrites the matrix and reports success, so it works on a copy while A serves the
      // division checks.
      TMatrix3 I = A;
      EXPECT_TRUE(I.Invert());
      EXPECT_LT(MaxDiff(I, inv), tol);
      EXPECT_LT(MaxDiff(r / A, Eigen::Matrix3d(r * inv)), tol * 3);
      EXPECT_TRUE(1.0 / A == I);  // the value form is the inverse Invert gives
      // Division by a matrix multiplies by its inverse from the right: B / A is B * A^-1, and v /
      // A treats v as a row.
      EXPECT_LT(MaxDiff(B / A, Eigen::Matrix3d(b * inv)), tol * 30);
      EXPECT_LT(MaxDiff(v / A, Eigen::Vector3d(ev.transpose() * inv)), tol * 30);
    }
  }
}

TEST(Matrix3, ConstructionAndInit) {
  // A number or a vector in parentheses sets the diagonal, while a braced list fills the elements
  // row by row, with zeros for the missing ones and extra ones ignored. The braced matrices need
  // outer parentheses, or the macro would split them at their commas.
  EXPECT_EQ(TMatrix3(2.0), (TMatrix3{2, 0, 0, 0, 2, 0, 0, 0, 2}));
  EXPECT_EQ(TMatrix3(TVector3(1, 2, 3)), (TMatrix3{1, 0, 0, 0, 2, 0, 0, 0, 3}));
  EXPECT_EQ((TMatrix3{1, 2, 3}), (TMatrix3{1, 2, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ((TMatrix3{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), (TMatrix3{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // A matrix compared with a number is compared with that number times the unit matrix.
  EXPECT_EQ(TMatrix3::_0(), 0.0);
  EXPECT_EQ(TMatrix3::_1(), 1.0);
  EXPECT_EQ(TMatrix3::_1(3), 3.0);
  TMatrix3 M;
  EXPECT_EQ(*M.is_diag(1, 2, 3), TMatrix3(TVector3(1, 2, 3)));

  // Init from a list: the element order 11, 22, 33, 23, 13, 12, 32, 31, 21.
  struct Case {
    // Values 4 to 6 go above the diagonal and are mirrored below it until values 7 to 9 replace
    // the mirrored elements one by one. With seven values, 32 becomes 7 while 31 and 21 still
    // repeat 13 = 5 and 12 = 6. A tenth value is ignored.
    std::vector<double> values;
    TMatrix3 expected;
  } cases[] = {
      {{}, TMatrix3{0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{5}, TMatrix3{5, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{1, 2, 3}, TMatrix3{1, 0, 0, 0, 2, 0, 0, 0, 3}},
      {{1, 2, 3, 4}, TMatrix3{1, 0, 0, 0, 2, 4, 0, 4, 3}},
      {{1, 2, 3, 4, 5, 6}, TMatrix3{1, 6, 5, 6, 2, 4, 5, 4, 3}},
      {{1, 2, 3, 4, 5, 6, 7}, TMatrix3{1, 6, 5, 6, 2, 4, 5, 7, 3}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, TMatrix3{1, 6, 5, 6, 2, 4, 8, 7, 3}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, TMatrix3{1, 6, 5, 9, 2, 4, 8, 7, 3}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, TMatrix3{1, 6, 5, 9, 2, 4, 8, 7, 3}},
  };
  for (const auto& c : cases) {
    TMatrix3 m(7.0);  // stale contents must not survive
    EXPECT_EQ(*m.Init(c.values), c.expected) << c.values.size() << " values";
  }
  EXPECT_EQ(*M.Init({1, 2, 3, 4}), (TMatrix3{1, 0, 0, 0, 2, 4, 0, 4, 3}));
  TMatrix3 E;
  E.equalsT(TMatrix3{1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(E, (TMatrix3{1, 4, 7, 2, 5, 8, 3, 6, 9}));
  EXPECT_EQ(*E.equals(TMatrix3(1.0)), 1.0);
}

TEST(Matrix3, EqualityAndTolerances) {
  const TMatrix3 A{1, 2, 3, 4, 5, 6, 7, 8, 9};
  TMatrix3 B = A;
  B._[2][2] = -0.0;
  TMatrix3 C = A;
  C._[2][2] = 0.0;
  EXPECT_TRUE(B == C);  // +0 = -0
  TMatrix3 N = A;
  N._[1][1] = NaN;
  const TMatrix3 N2 = N;
  // Equality holds for equal elements or for identical bytes, so a matrix with a NaN equals its
  // exact copy. Do not use == to detect NaN in matrices.
  EXPECT_TRUE(N == N2);  // the identical bit pattern
  TMatrix3 N3 = N;  // the bytes differ in the sign of a zero, and NaN <> NaN
  N3._[1][2] = 0.0;
  N._[1][2] = -0.0;
  EXPECT_FALSE(N == N3);
  EXPECT_TRUE(A != B);
  EXPECT_TRUE(TMatrix3(2.0) == 2.0);
  EXPECT_TRUE(2.0 == TMatrix3(2.0));
  EXPECT_FALSE(TMatrix3(TVector3(2, 2, 2.5)) == 2.0);
  EXPECT_TRUE(TMatrix3(TVector3(2, 2, 2.5)) != 2.0);
  TMatrix3 U(1.0);
  // The deviations add up: 0.9e-12 passes, but a further 0.2e-12 in another element fails, though
  // each alone is below 1e-12. is_equal below behaves alike on the scale of 1e-10.
  U._[1][2] = 0.9e-12;
  EXPECT_TRUE(U.is_unit());
  U._[2][1] = 0.2e-12;
  EXPECT_FALSE(U.is_unit());
  TMatrix3 D = A;
  D._[3][1] += 0.9e-10;
  EXPECT_TRUE(A.is_equal(D));
  D._[1][3] += 0.2e-10;
  EXPECT_FALSE(A.is_equal(D));
  EXPECT_TRUE((TMatrix3{2, 1, 0, 1, 2, 0, 0, 0, 1}).IsPositiveDefinite());
  // A zero on the diagonal of this diagonal matrix is an eigenvalue 0, which rules out definite
  // but not semidefinite. The semidefinite test also forgives rounding: -1e-11 passes and -1e-9
  // does not.
  EXPECT_FALSE((TMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 0}).IsPositiveDefinite());
  EXPECT_TRUE((TMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 0}).IsPositiveSemiDefinite());
  EXPECT_TRUE((TMatrix3{1, 0, 0, 0, 1, 0, 0, 0, -1e-11}).IsPositiveSemiDefinite());
  EXPECT_FALSE((TMatrix3{1, 0, 0, 0, 1, 0, 0, 0, -1e-9}).IsPositiveSemiDefinite());
  TMatrix3 S{1e-3, -2e-3, 1, 5, -1e-3, 0, 0, 0, 2e-3};
  // Elements whose magnitude is at most the limit become zero, the limit itself included: 1e-3 and
  // -1e-3 vanish, -2e-3 stays.
  S._02Small(1e-3);
  EXPECT_EQ(S, (TMatrix3{0, -2e-3, 1, 5, 0, 0, 0, 0, 2e-3}));
}

TEST(Matrix3, InvertEdgeCases) {
  TMatrix3 Z{1, 2, 3, 0, 0, 0, 4, 5, 6};
  const TMatrix3 Z0 = Z;
  // The zero row makes the determinant exactly 0. Invert then returns false and leaves the matrix
  // unchanged, so callers have to check the result before using it as an inverse.
  EXPECT_FALSE(Z.Invert());
  EXPECT_EQ(Z, Z0);
  TMatrix3 D(TVector3(2, 4, 8));
  EXPECT_TRUE(D.Invert());
  // Reciprocals of powers of two are exact in binary, which allows a comparison without tolerance.
  EXPECT_EQ(D, TMatrix3(TVector3(0.5, 0.25, 0.125)));
}

// Every in-place form of the matrix gives the true result when the
// destination is also an argument.
TEST(Matrix3, InPlaceFormsUnderAliasing) {
  // Neither matrix is symmetric, so a transposition that is lost or done twice changes the result.
  const TMatrix3 A0{1, 2, 3, 4, 5, 6, 7, 8, 10}, B0{-1, 0.5, 2, 3, -4, 1, 0, 2, 5};
  const Eigen::Matrix3d a = ToEigen(A0), b = ToEigen(B0);
  struct Case {
    const char* name;
    Eigen::Matrix3d expected;
    TMatrix3 (*run)(TMatrix3 A, TMatrix3 B);
  } cases[] = {
      {"is_mul(self, B)", a * b, [](TMatrix3 A, TMatrix3 B) { return *A.is_mul(A, B); }},
      {"is_mul(A, self)", a * b, [](TMatrix3 A, TMatrix3 B) { return *B.is_mul(A, B); }},
      {"is_mul(self, self)", a * a, [](TMatrix3 A, TMatrix3) { return *A.is_mul(A, A); }},
      {"is_mulS(self, self^T)", a * a.transpose(),
       [](TMatrix3 A, TMatrix3) {
         // The transpose is stored before the call, since A is the destination and loses its old
         // elements during the product.
         const TMatrix3 At = A.T();
         return *A.is_mulS(A, At);
       }},
      {"is_mulS(A^T, self)", a.transpose() * a,
       [](TMatrix3 A, TMatrix3) {
         TMatrix3 At = A.T();
         return *A.is_mulS(At, A);
       }},
      {"is_T(self)", a.transpose(), [](TMatrix3 A, TMatrix3) { return *A.is_T(A); }},
      {"is_mT(self)", a.transpose(), [](TMatrix3 A, TMatrix3) { return *A.is_mT(A); }},
      {"equalsT(self)", a.transpose(),
       [](TMatrix3 A, TMatrix3) {
         A.equalsT(A);
         return A;
       }},
      {"Transpose", a.transpose(),
       [](TMatrix3 A, TMatrix3) {
         A.Transpose();
         return A;
       }},
      {"is_self_addT(self)", a + a.transpose(), [](TMatrix3 A, TMatrix3) { return *A.is_self_addT(A); }},
      {"is_self_subT(self)", a - a.transpose(), [](TMatrix3 A, TMatrix3) { return *A.is_self_subT(A); }},
      {"is_self_addT(B)", a + b.transpose(), [](TMatrix3 A, TMatrix3 B) { return *A.is_self_addT(B); }},
      {"is_add(self, B)", a + b, [](TMatrix3 A, TMatrix3 B) { return *A.is_add(A, B); }},
      {"is_sub(A, self)", a - b, [](TMatrix3 A, TMatrix3 B) { return *B.is_sub(A, B); }},
      {"is_negative(self)", -a, [](TMatrix3 A, TMatrix3) { return *A.is_negative(A); }},
      {"is_mul(self, r)", a * 3, [](TMatrix3 A, TMatrix3) { return *A.is_mul(A, 3); }},
      {"is_self_mul(r)", a * 3, [](TMatrix3 A, TMatrix3) { return *A.is_self_mul(3); }},
      {"is_self_add(self)", a * 2, [](TMatrix3 A, TMatrix3) { return *A.is_self_add(A); }},
      {"Negativize", -a,
       [](TMatrix3 A, TMatrix3) {
         A.Negativize();
         return A;
       }},
  };
  // For is_self_addT(self), elements 12 and 21 both have to become 2 + 4 = 6. If 12 were stored
  // first and then read for 21, that one would become 4 + 6 = 10.
  for (const auto& c : cases) EXPECT_LT(MaxDiff(c.run(A0, B0), c.expected), 1e-12) << c.name;
}

TEST(Matrix3, TildaAndOuterProducts) {
  TRandom rnd;
  for (int n = 0; n < 50; ++n) {
    const TVector3 a = rnd.Vector(), b = rnd.Vector();
    const TMatrix3 M = rnd.Matrix();
    const TMatrix3 ta = VectorTilda(a), tb = VectorTilda(b);
    // ~a is the skew matrix for which ~a * b = a x b; TildaToVector reads the vector back without
    // rounding.
    EXPECT_LT(MaxDiff(ta * b, a.x(b)), 1e-12);
    EXPECT_EQ(MaxDiff(TildaToVector(ta), a), 0);
    TMatrix3 P;
    EXPECT_LT(MaxDiff(*P.is_tildaA_tildaB(a, b), ta * tb), 1e-12);
    // The forms ending in S get the same vector twice, which makes the product symmetric; for two
    // different vectors the form without S is used.
    EXPECT_LT(MaxDiff(*P.is_tildaA_tildaBS(a, a), ta * ta), 1e-12);
    EXPECT_LT(MaxDiff(OuterProduct(a, b), Eigen::Matrix3d(ToEigen(a) * ToEigen(b).transpose())), 1e-12);
    EXPECT_EQ(MaxDiff(*P.is_v_vT(a, b), OuterProduct(a, b)), 0);
    EXPECT_EQ(MaxDiff(SymOuterProduct(a, a), OuterProduct(a, a)), 0);
    EXPECT_EQ(MaxDiff(*P.is_v_vTS(a, a), OuterProduct(a, a)), 0);
    EXPECT_LT(MaxDiff(SymmetrizedOuterProduct(a, b), (OuterProduct(a, b) + OuterProduct(b, a)) * 0.5), 1e-12);
    // Q is carried through the next three steps: the skew part is added, taken away again, and the
    // diagonal is added to what is then M, so their order matters.
    TMatrix3 Q = M;
    EXPECT_LT(MaxDiff(*Q.is_self_add_tilda(a), M + ta), 1e-14);
    EXPECT_LT(MaxDiff(*Q.is_self_sub_tilda(a), M), 1e-14);
    EXPECT_LT(MaxDiff(*Q.is_self_add_diag(a), M + TMatrix3(a)), 1e-14);
    EXPECT_EQ(MaxDiff(MatrixVectorProduct(M, a, false), M * a), 0);
    EXPECT_LT(MaxDiff(MatrixVectorProduct(M, a, true), M.T() * a), 1e-12);
    EXPECT_LT(MaxDiff(TransposedMatrixVectorProduct(M, a), M.T() * a), 1e-12);
    // The flag has the opposite sense to that of MatrixVectorProduct: here true means M * a and
    // false means M^T * a.
    EXPECT_EQ(MaxDiff(TransformVector(a, M, true), M * a), 0);
    EXPECT_LT(MaxDiff(TransformVector(a, M, false), M.T() * a), 1e-12);
    double x, y, z;
    // The first three vectors form the basis and the fourth is split into x, y and z along them.
    // Random vectors can be nearly dependent, which magnifies rounding; hence the wide tolerance
    // of 1e-8.
    DecomposeByBasis(a, b, M * a, M * b, x, y, z);
    EXPECT_LT(MaxDiff(a * x + b * y + M * a * z, M * b), 1e-8);
  }
  const TMatrix3 M{1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(MatrixColumn(M, 2), TVector3(2, 5, 8));
  // Columns run from 1 to 3, and an index just outside either end throws instead of reading a
  // neighbouring element.
  EXPECT_THROW(MatrixColumn(M, 0), zq::ERangeError);
  EXPECT_THROW(MatrixColumn(M, 4), zq::ERangeError);
  double x, y, z;
  DecomposeByBasis(TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1), TVector3(3, -4, 5), x, y, z);
  EXPECT_EQ(TVector3(x, y, z), TVector3(3, -4, 5));
}
