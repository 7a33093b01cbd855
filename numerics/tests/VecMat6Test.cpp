// 6-vectors, 6x6 block matrices, shift matrices, strain and stress tensors,
// transfer into row-pointer matrices and grids of blocks.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "numerics/VecMat6.h"
#include "numerics/tests/VecMatTestUtil.h"

using namespace zq::numerics;
using namespace vecmat_test;

namespace {

using Matrix6d = Eigen::Matrix<double, 6, 6>;
using Vector6d = Eigen::Matrix<double, 6, 1>;

// The block arrangement as a 6x6 matrix.
Matrix6d ToEigen6(const TMatrix6x6& M) {
  Matrix6d e;
  // Eigen's comma initializer places the blocks from left to right and then downwards, so m12
  // lands at the upper right and m21 at the lower left.
  e << ToEigen(M.m11), ToEigen(M.m12), ToEigen(M.m21), ToEigen(M.m22);
  return e;
}
Vector6d ToEigen6(const TVector6& v) {
  Vector6d e;
  // The project's vectors count from 1 and Eigen's from 0.
  for (int i = 1; i <= 6; ++i) e(i - 1) = v[i];
  return e;
}
double MaxDiff6(const TMatrix6x6& A, const Matrix6d& B) { return (ToEigen6(A) - B).cwiseAbs().maxCoeff(); }
double MaxDiff6(const TVector6& a, const Vector6d& b) { return (ToEigen6(a) - b).cwiseAbs().maxCoeff(); }

TMatrix6x6 RandomMatrix6(TRandom& rnd) {
  return TMatrix6x6{rnd.Matrix(), rnd.Matrix(), rnd.Matrix(), rnd.Matrix()};
}
TVector6 RandomVector6(TRandom& rnd) { return TVector6(rnd.Vector(), rnd.Vector()); }

// C(ro) = [[E, -~ro], [0, E]].
Matrix6d Shift(const TVector3& ro) {
  Matrix6d C = Matrix6d::Identity();
  // With this block, C * (t, r) gives t - ro x r in the upper half. Eigen's block indices start at
  // 0, so (0, 3) is the upper right corner.
  C.block<3, 3>(0, 3) = -ToEigen(VectorTilda(ro));
  return C;
}

}  // namespace

TEST(Vector6, ViewsInitAndArithmetic) {
  TVector6 v;
  v.Init({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(v.t, TVector3(1, 2, 3));
  EXPECT_EQ(v.r, TVector3(4, 5, 6));
  EXPECT_EQ(TVector3(v.Exx(), v.Eyy(), v.Ezz()), v.t);
  // The strain and stress accessors name the same storage: components 4, 5 and 6 are the xy, yz
  // and xz parts, in that order.
  EXPECT_EQ(TVector3(v.Exy2(), v.Eyz2(), v.Exz2()), v.r);
  EXPECT_EQ(TVector3(v.Sxy(), v.Syz(), v.Sxz()), v.r);
  // The accessor returns a reference, so the assignment changes v itself.
  v.Sxz() = 9;
  EXPECT_EQ(v[6], 9);
  VectRPtr p = v;
  // The pointer runs through both halves, so index 4 is the first component of r.
  p[4] = -4;
  EXPECT_EQ(v.r[1], -4);

  struct Case {
    // A short list sets the remaining components to zero and extra values are ignored; the vector
    // starts at 7 to show leftovers.
    std::vector<double> values;
    TVector6 expected;
  } cases[] = {
      {{1, 2}, TVector6(TVector3(1, 2, 0), TVector3(0.0))},
      {{}, TVector6(0.0)},
      {{1, 2, 3, 4, 5, 6, 7, 8}, TVector6(TVector3(1, 2, 3), TVector3(4, 5, 6))},
  };
  for (const auto& c : cases) {
    TVector6 w(7.0);
    w.Init(c.values);
    EXPECT_EQ(w, c.expected) << c.values.size() << " values";
  }

  TRandom rnd;
  for (int n = 0; n < 50; ++n) {
    const TVector6 a = RandomVector6(rnd), b = RandomVector6(rnd);
    const double f = rnd.Uniform(-3, 3);
    EXPECT_LT(MaxDiff6(a + b, ToEigen6(a) + ToEigen6(b)), 1e-14);
    EXPECT_LT(MaxDiff6(a - b, ToEigen6(a) - ToEigen6(b)), 1e-14);
    EXPECT_LT(MaxDiff6(a * f, ToEigen6(a) * f), 1e-13);
    EXPECT_LT(MaxDiff6(f * a, ToEigen6(a) * f), 1e-13);
    EXPECT_LT(MaxDiff6(a.mul_r(f), ToEigen6(a) * f), 1e-13);
    EXPECT_LT(MaxDiff6(a / f, ToEigen6(a) / f), 1e-12);
    EXPECT_NEAR(a.mul_v(b), ToEigen6(a).dot(ToEigen6(b)), 1e-12);
    EXPECT_NEAR(a.abs(), ToEigen6(a).norm(), 1e-13);
    // add, sub and div_ change the vector itself, unlike add and sub of TMatrix6x6, which return a
    // new matrix.
    TVector6 c = a;
    c.add(b);
    EXPECT_EQ(c, a + b);
    c.Self_add(b);
    c.sub(b);
    EXPECT_LT(MaxDiff6(c, ToEigen6(a) + ToEigen6(b)), 1e-13);
    c.div_(f);
    EXPECT_LT(MaxDiff6(c, (ToEigen6(a) + ToEigen6(b)) / f), 1e-12);
    c = a;
    // is_mul_r scales c in place, while mul_r above returns a new vector and leaves its own
    // unchanged.
    EXPECT_LT(MaxDiff6(*c.is_mul_r(f), ToEigen6(a) * f), 1e-13);
    c.Negativize();
    EXPECT_LT(MaxDiff6(c, -ToEigen6(a) * f), 1e-13);
    // The difference is divided by the length of the argument, so a.RelErrTo(b) and b.RelErrTo(a)
    // generally differ.
    EXPECT_NEAR(a.RelErrTo(b), (ToEigen6(a) - ToEigen6(b)).norm() / ToEigen6(b).norm(), 1e-14);
  }
  TVector6 z(0.0);
  z._0();
  // A zero reference would mean division by zero. The result is then 0 if both vectors are zero
  // and 1 for a nonzero vector, however small.
  EXPECT_EQ(z.RelErrTo(TVector6(0.0)), 0);
  EXPECT_EQ(TVector6(1e-300).RelErrTo(TVector6(0.0)), 1);
  EXPECT_EQ(TVector6(2.0).RelErrTo(TVector6(2.0)), 0);

  TVector6 s(5.0);
  // The vector holds the xx and yy strains and the xy shear. The zz strain follows as -(0.25 *
  // 1e-3) - (0.5 * 2e-3) = -1.25e-3, the shear goes to component 4, and the other two become zero.
  s.SetStrainState(TVector3(1e-3, 2e-3, 3e-3), 0.25, 0.5);
  EXPECT_EQ(s, TVector6(TVector3(1e-3, 2e-3, -0.25e-3 - 1e-3), TVector3(3e-3, 0, 0)));
}

TEST(Vector6, StrainAndStressTensors) {
  TVector6 v;
  v.Init({1, 2, 3, 4, 5, 6});
  TMatrix3 M;
  // Strain shears are stored doubled, so they are halved on the way into the tensor: 4, 5 and 6
  // become 2, 2.5 and 3. Stress shears below are taken as they are.
  M.InitFromStrainVector(v);
  EXPECT_EQ(M, (TMatrix3{1, 2, 3, 2, 2, 2.5, 3, 2.5, 3}));
  // Sxy, Syz, Sxz placed by the cyclic axes a, b, c of the index.
  const TMatrix3 usual{1, 4, 6, 4, 2, 5, 6, 5, 3}, cyclic2{1, 6, 5, 6, 2, 4, 5, 4, 3},
      cyclic3{1, 5, 4, 5, 2, 6, 4, 6, 3};
  struct Case {
    // The sign of the index is dropped and the rest is reduced modulo 3 to an axis: -5 gives 2 and
    // 6 gives 3. For 2 the axes are 2, 3, 1, so Sxy = 4 goes to 23, Syz = 5 to 31 and Sxz = 6 to
    // 12, while the diagonal stays. INT_MIN has no positive int counterpart, yet must give 2^31
    // mod 3 = 2.
    int i;
    TMatrix3 expected;
  } cases[] = {{1, usual},   {2, cyclic2}, {3, cyclic3},   {-1, usual}, {4, usual},
               {-5, cyclic2}, {6, cyclic3}, {INT_MIN, cyclic2}, {INT_MAX, usual}};
  for (const auto& c : cases) {
    TMatrix3 S(7.0);
    S.InitFromStressVector(v, c.i);
    EXPECT_EQ(S, c.expected) << c.i;
  }
  // Zero is refused, although as a multiple of 3 it could pass for axis 3.
  EXPECT_THROW(M.InitFromStressVector(v, 0), zq::ERangeError);
}

TEST(Matrix6x6, BlockProductsAgainstEigen) {
  TRandom rnd;
  for (int n = 0; n < 100; ++n) {
    const TMatrix6x6 A = RandomMatrix6(rnd), B = RandomMatrix6(rnd);
    const TVector6 v = RandomVector6(rnd);
    const TVector3 ro1 = rnd.Vector(), ro2 = rnd.Vector();
    const TMatrix3 A10 = rnd.Matrix(), Br0 = rnd.Matrix(), B0l = rnd.Matrix();
    const double f = rnd.Uniform(-2, 2);
    const Matrix6d a = ToEigen6(A), b = ToEigen6(B);
    EXPECT_LT(MaxDiff6(A.mul(B), a * b), 1e-11);
    TMatrix6x6 P = A;
    P.is_mul(P, B);  // the destination may be an argument
    EXPECT_LT(MaxDiff6(P, a * b), 1e-11);
    P = B;
    P.is_mul(A, P);
    EXPECT_LT(MaxDiff6(P, a * b), 1e-11);
    EXPECT_LT(MaxDiff6(A.MultByVector6(v), a * ToEigen6(v)), 1e-12);
    EXPECT_LT(MaxDiff6(A.mul_v(v), a * ToEigen6(v)), 1e-12);
    EXPECT_EQ(MaxDiff6(A.T(), a.transpose()), 0);
    P = A;
    P.EqualsT(&P);
    EXPECT_EQ(MaxDiff6(P, a.transpose()), 0);
    P.Equals(&B);
    EXPECT_EQ(P, B);
    EXPECT_LT(MaxDiff6(A.add(B), a + b), 1e-14);
    EXPECT_LT(MaxDiff6(A.sub(B), a - b), 1e-14);
    P.is_add(A, B);
    EXPECT_LT(MaxDiff6(P, a + b), 1e-14);
    // P holds a + b here; two subtractions and one addition of b bring it back to a.
    P.is_self_sub(B);
    P.is_self_sub(B);
    P.is_self_add(B);
    EXPECT_LT(MaxDiff6(P, a), 1e-13);
    EXPECT_LT(MaxDiff6(A.mul_r(f), a * f), 1e-13);
    P = A;
    P.MultByR(f);
    EXPECT_LT(MaxDiff6(P, a * f), 1e-13);
    double colSum = 0;
    // abs adds the column lengths of each 3x3 block separately, twelve in total, not the lengths
    // of the six full columns.
    for (int p = 0; p < 2; ++p)
      for (int q = 0; q < 2; ++q) colSum += a.block<3, 3>(3 * p, 3 * q).colwise().norm().sum();
    EXPECT_NEAR(A.abs(), colSum, 1e-12);

    // Shift matrices.
    const Matrix6d C1 = Shift(ro1), C2 = Shift(ro2);
    EXPECT_EQ(MaxDiff6(*P.Is_C(ro1), C1), 0);
    EXPECT_EQ(MaxDiff6(*P.Is_CT(ro1), C1.transpose()), 0);
    EXPECT_LT(MaxDiff6(A.CT_mul_Self(ro1), C1.transpose() * a), 1e-11);
    EXPECT_LT(MaxDiff6(A.mul_C(ro2), a * C2), 1e-11);
    EXPECT_LT(MaxDiff6(A.Self_mul_C(ro2), a * C2), 1e-11);
    EXPECT_LT(MaxDiff6(A.CT_Self_C(ro1, ro2), C1.transpose() * a * C2), 1e-10);
    P = A;
    // P is source and destination at once, so the blocks have to be read before they are
    // overwritten.
    P.Is_CT_M_C(ro1, ro2, P);
    EXPECT_LT(MaxDiff6(P, C1.transpose() * a * C2), 1e-10);
    P = A;
    // The flag chooses the side: true multiplies by C^T from the left, false by C from the right.
    P.MultByTilda(ro1, true);
    EXPECT_LT(MaxDiff6(P, C1.transpose() * a), 1e-11);
    P = A;
    P.MultByTilda(ro2, false);
    EXPECT_LT(MaxDiff6(P, a * C2), 1e-11);
    Matrix6d L = Matrix6d::Zero(), R = Matrix6d::Zero();  // blockdiag(A10^T, B0l), blockdiag(A10, Br0)
    L.block<3, 3>(0, 0) = ToEigen(A10).transpose();
    L.block<3, 3>(3, 3) = ToEigen(B0l);
    R.block<3, 3>(0, 0) = ToEigen(A10);
    R.block<3, 3>(3, 3) = ToEigen(Br0);
    // A10 acts on both sides, transposed on the left, whereas B0l and Br0 are independent and used
    // untransposed.
    EXPECT_LT(MaxDiff6(A.Transform(A10, Br0, B0l), L * a * R), 1e-9);
  }
  // C(ro) turns (t, r) into (t - ro x r, r).
  TMatrix6x6 C;
  C.Is_C(TVector3(1, 2, 3));
  const TVector6 v(TVector3(1, 1, 1), TVector3(0, 0, 1));
  // Here ro x r = (1, 2, 3) x (0, 0, 1) = (2, -1, 0), so t becomes (-1, 2, 1).
  EXPECT_EQ(C.MultByVector6(v), TVector6(TVector3(1, 1, 1) - TVector3(1, 2, 3).x(TVector3(0, 0, 1)), v.r));
}

TEST(Matrix6x6, ElementsAndPlainArrangement) {
  TRandom rnd;
  TMatrix6x6 M = RandomMatrix6(rnd);
  const Matrix6d m = ToEigen6(M);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      // Two numberings of the same storage: Matrix6x6Element goes through the blocks, while
      // Plain(i, j) reads data() as consecutive rows of six, so Plain(2, 1) is data()[6].
      EXPECT_EQ(Matrix6x6Element(M, i, j), m(i - 1, j - 1));
      EXPECT_EQ(M.Plain(i, j), M.data()[6 * (i - 1) + j - 1]);
    }
  SetMatrix6x6Element(M, 5, 2, 42);
  // Row 5 is row 2 of the lower blocks and column 2 lies in the left ones, which leads to m21.
  EXPECT_EQ(M.m21._[2][2], 42);
  for (auto [i, j] : {std::pair{0, 1}, {7, 1}, {1, 0}, {1, 7}}) {
    EXPECT_THROW(Matrix6x6Element(M, i, j), zq::ERangeError);
    EXPECT_THROW(SetMatrix6x6Element(M, i, j, 1), zq::ERangeError);
  }
  // The plain product differs from the block product for a matrix built by
  // blocks; the plain transpose swaps the plain elements.
  const TVector6 v = RandomVector6(rnd);
  Matrix6d plain;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) plain(i - 1, j - 1) = M.Plain(i, j);
  // operator* uses the plain arrangement, while MultByVector6 and mul_v use the blocks. They are
  // not interchangeable: a matrix assembled from blocks gives a wrong product with *.
  EXPECT_LT(MaxDiff6(M * v, plain * ToEigen6(v)), 1e-12);
  EXPECT_GT(MaxDiff6(M * v, ToEigen6(M) * ToEigen6(v)), 1e-3);
  TMatrix6x6 T = M;
  // Transpose works on the plain arrangement, in contrast to T() and EqualsT, which transpose the
  // block matrix.
  T.Transpose();
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(T.Plain(i, j), M.Plain(j, i));

  // The tensor transformation: s' = P*s for the stresses of R*S*R^T, the
  // components ordered (11, 22, 33, 12, 23, 31).
  for (int n = 0; n < 20; ++n) {
    TMatrix3 R;
    R.is_rot3(1, rnd.Vector(3));
    TMatrix3 S = rnd.Matrix();
    // Six components keep just one element of each shear pair, so the tensor has to be symmetric
    // to be represented by them.
    S = S.Symmetrized();
    const TMatrix3 S1 = R * S.mul_T(R);
    auto comps = [](const TMatrix3& X) {
      TVector6 s;
      s.Init({X._[1][1], X._[2][2], X._[3][3], X._[1][2], X._[2][3], X._[3][1]});
      return s;
    };
    TMatrix6x6 P;
    EXPECT_EQ(P.InitFrom3x3(R), &P);
    // The product here is the plain one, so InitFrom3x3 fills the plain arrangement and its result
    // belongs with operator*, not with mul_v.
    EXPECT_LT(MaxDiff6(P * comps(S), ToEigen6(comps(S1))), 1e-12);
  }
}

class TransferTest : public testing::Test {
 protected:
  // Nine rows are just enough for a 6x6 area placed at offset 3, which ends at index 9.
  static constexpr int N = 9;
  // The tests count on a new matrix being filled with zeros: the first one adds into it straight
  // away.
  void SetUp() override { A = NewRealMatrix(N, N); }
  void TearDown() override { DisposeRealMatrix(A, N); }
  double At(int i, int j) const { return A[i][j]; }
  MatrRPtr A;
  TMatrix6x6 M{TMatrix3{1, 2, 3, 4, 5, 6, 7, 8, 9}, TMatrix3(10.0), TMatrix3(20.0),
               TMatrix3{31, 32, 33, 34, 35, 36, 37, 38, 39}};
};

TEST_F(TransferTest, FullAndSymmetricPlacement) {
  // Offsets are counted from 0, so element (1, 1) lands at (3, 2). Adding twice shows that the
  // values accumulate; SetToMatrix then replaces the doubled values.
  M.AddToMatrix(A, 2, 1, false);
  M.AddToMatrix(A, 2, 1, false);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(At(2 + i, 1 + j), 2 * Matrix6x6Element(M, i, j)) << i << "," << j;
  M.SetToMatrix(A, 2, 1, false);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(At(2 + i, 1 + j), Matrix6x6Element(M, i, j));
  // Cleared so that an element the symmetric form leaves out reads as 0 below.
  ZeroRealMatrix(A, N, N);
  // Symmetric: the lower triangle of the 6x6 area only, with m21 whole and m12
  // left out.
  M.AddToMatrix(A, 3, 3, true);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      const bool written = j <= i && !(i <= 3 && j > 3);
      EXPECT_EQ(At(3 + i, 3 + j), written ? Matrix6x6Element(M, i, j) : 0) << i << "," << j;
    }
  M.SetToMatrix(A, 3, 3, true);
  // Setting over the added values leaves 1, not 2. Position (9, 7) is element (6, 4), that is
  // m22[3][1] = 37.
  EXPECT_EQ(At(4, 4), 1);
  EXPECT_EQ(At(9, 7), 37);
}

TEST_F(TransferTest, IndicesOutsideTheBoundsWriteNothing) {
  // The area ends at offset + 6, so MaxSolverIndex - 5 is the first offset that goes past the
  // limit. Near INT_MAX that sum would overflow, so the offset has to be checked before it is
  // added to.
  for (auto [r, c] : {std::pair{-1, 0}, {0, -1}, {MaxSolverIndex - 5, 0}, {0, MaxSolverIndex - 5}, {INT_MAX, 0},
                      {INT_MIN, 0}}) {
    EXPECT_THROW(M.AddToMatrix(A, r, c, false), zq::ERangeError) << r << "," << c;
    EXPECT_THROW(M.SetToMatrix(A, r, c, true), zq::ERangeError) << r << "," << c;
  }
  // The checks come before the first write, so a refused call leaves the matrix untouched.
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) EXPECT_EQ(At(i, j), 0);
}

TEST(BlockMatrix6x6, SizeElementsAndClear) {
  TBlockMatrix6x6 B;
  // A column count of -1 asks for as many columns as rows.
  SetBlockMatrix6x6Size(B, 2, -1);
  ASSERT_EQ(B.size(), 2u);
  ASSERT_EQ(B[1].size(), 2u);
  EXPECT_EQ(B[1][1].m22, 0.0);
  // Row 7 is row 1 of the second block row, since (7 - 1) / 6 = 1 with remainder 0. Column 4 stays
  // in the first block column and falls into its right half, hence m12[1][1].
  SetBlockMatrix6x6Element(B, 7, 4, 5);
  EXPECT_EQ(B[1][0].m12._[1][1], 5);
  SetBlockMatrix6x6Element(B, 12, 12, 6);
  EXPECT_EQ(B[1][1].m22._[3][3], 6);
  SetBlockMatrix6x6Element(B, 1, 9, 7);
  EXPECT_EQ(B[0][1].m11._[1][3], 7);
  // Two blocks each way allow indices 1 to 12.
  for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {13, 1}, {1, 13}, {-6, 1}, {INT_MAX, 1}, {1, INT_MIN}})
    EXPECT_THROW(SetBlockMatrix6x6Element(B, r, c, 1), zq::ERangeError) << r << "," << c;
  SetBlockMatrix6x6Size(B, 1, 3);
  ASSERT_EQ(B.size(), 1u);
  EXPECT_EQ(B[0].size(), 3u);
  EXPECT_EQ(B[0][2].m11, 0.0);  // the old values do not survive a resize
  // Zero columns is taken literally, unlike -1: three empty rows remain, and even element (1, 1)
  // is out of range.
  SetBlockMatrix6x6Size(B, 3, 0);
  EXPECT_EQ(B.size(), 3u);
  EXPECT_THROW(SetBlockMatrix6x6Element(B, 1, 1, 1), zq::ERangeError);
  ClearBlockMatrix6x6(B);
  EXPECT_TRUE(B.empty());
}
