/*
 * Checks the real and complex LU solvers that work inside a profile against dense elimination,
 * LAPACK's band solvers and small systems worked by hand. The profile consists of 1-based arrays:
 * the first column of each row, the first row of each column and, optionally, the last column of
 * each row. Matrices and right-hand sides are overwritten in place, so whatever is needed later is
 * copied before the call. MessageCount catches the messages raised on division by zero.
 */
#include <gtest/gtest.h>

#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"
#include "numerics/tests/SolverTestSupport.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::numerics;
using namespace zq::numerics::testing;

namespace {

struct MessageCount {
  int Count = 0;
  std::string Last;
  platform::TMessageHandler Old;
  MessageCount() {
    // The handler captures this, so the destructor must put the old one back before the object
    // goes away.
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      ++Count;
      Last = r.Text;
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  ~MessageCount() { platform::SetMessageHandler(Old); }
};

// A banded unsymmetric matrix with kl subdiagonals and ku superdiagonals.
RowMatrix RandomBanded(int n, int kl, int ku, unsigned seed) {
  RowMatrix a(n);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  // Off-diagonal entries of a row sum to at most kl + ku in size, while the diagonal is at least
  // kl + ku + 1. The matrix is therefore diagonally dominant and can be decomposed without
  // exchanging rows.
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(1, i - kl); j <= std::min(n, i + ku); ++j) a(i, j) = u(rng) + (i == j ? kl + ku + 2 : 0);
  return a;
}

// For n = 400, kl = 7, ku = 4, row 10 starts at column 3 and ends at column 14, and column 10
// starts at row 6.
void BandProfile(int n, int kl, int ku, std::vector<int32_t>& rs, std::vector<int32_t>& cs, std::vector<int32_t>& re) {
  rs.resize(size_t(n));
  cs.resize(size_t(n));
  re.resize(size_t(n));
  for (int i = 1; i <= n; ++i) {
    rs[size_t(i - 1)] = std::max(1, i - kl);
    cs[size_t(i - 1)] = std::max(1, i - ku);
    re[size_t(i - 1)] = std::min(n, i + ku);
  }
}

}  // namespace

TEST(ProfileLU, TridiagonalFactorsEqualDenseDoolittle) {
  const int n = 12;
  RowMatrix a = RandomBanded(n, 1, 1, 2), d(a);
  std::vector<int32_t> rs, cs, re;
  BandProfile(n, 1, 1, rs, cs, re);
  // Starting at -1 shows that the status 0 was really written.
  int s1 = -1, s2 = -1;
  ProfileLUDecompose(a.M(), n, s1, VectIPtr(rs.data()), VectIPtr(cs.data()));
  DenseLUDecompose(d.M(), n, s2);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(a(i, j), d(i, j), 1e-14) << i << "," << j;
}

TEST(ProfileLU, BandedSolveAgreesWithDgbsv) {
  const int n = 400, kl = 7, ku = 4;
  RowMatrix a = RandomBanded(n, kl, ku, 6);
  // LAPACK's band layout needs kl extra rows for the fill from its row exchanges: 2 * 7 + 4 + 1 =
  // 19 here. Element (i, j) goes to row kl + ku + i - j of column j, counted from 0, which puts
  // the diagonal in row 11.
  const int ldab = 2 * kl + ku + 1;
  std::vector<double> ab(size_t(ldab) * n, 0.0);
  for (int j = 1; j <= n; ++j)
    for (int i = std::max(1, j - ku); i <= std::min(n, j + kl); ++i)
      ab[size_t(j - 1) * ldab + size_t(kl + ku + i - j)] = a(i, j);
  std::vector<double> b1(n), b2(n), b3(n);
  for (int i = 0; i < n; ++i) {
    b1[size_t(i)] = std::cos(i);
    b2[size_t(i)] = 1;
    b3[size_t(i)] = i % 3;
  }
  std::vector<double> ref(b1);
  std::vector<int> ipiv(n);
  int info = 0, one = 1;
  dgbsv_(&n, &kl, &ku, &one, ab.data(), &ldab, ipiv.data(), ref.data(), &n, &info);
  ASSERT_EQ(info, 0);
  std::vector<int32_t> rs, cs, re;
  BandProfile(n, kl, ku, rs, cs, re);
  // Up to three right-hand sides are solved together; the count passed to the solver tells how
  // many are used, and unused places stay null.
  Vec3RPtr B{{VectRPtr(b1.data()), VectRPtr(b2.data()), VectRPtr(b3.data())}};
  // Copies are taken now because the first solve replaces b2 and b3 by solutions and a by its
  // factors.
  std::vector<double> c2(b2), c3(b3);
  RowMatrix a2(a);
  int status = -1;
  ProfileLUSolve(a.M(), B, n, 3, status, VectIPtr(rs.data()), VectIPtr(cs.data()), VectIPtr(re.data()), false, true);
  ASSERT_EQ(status, 0);
  EXPECT_LT(MaxRelDiff(b1, ref), 1e-12);
  // The profile found from the rows, without row ends, gives the same.
  std::vector<int32_t> rs2(n), cs2(n);
  Vec3RPtr C{{VectRPtr(c2.data()), VectRPtr(c3.data()), VectRPtr()}};
  // The first flag set to true makes the solver fill rs2 and cs2 itself, which start as zeros.
  ProfileLUSolve(a2.M(), C, n, 2, status, VectIPtr(rs2.data()), VectIPtr(cs2.data()), VectIPtr(), true, true);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(rs2, rs);
  EXPECT_EQ(cs2, cs);
  EXPECT_LT(MaxRelDiff(c2, b2), 1e-13);
  EXPECT_LT(MaxRelDiff(c3, b3), 1e-13);
}

TEST(ProfileLU, ProfileOfLowerTriangleAndZeroPivot) {
  RowMatrix l(4);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= i; ++j) l(i, j) = i + j;
  std::vector<int32_t> rs(4), cs(4);
  std::vector<double> b = {1, 2, 3, 4};
  Vec3RPtr B{{VectRPtr(b.data()), VectRPtr(), VectRPtr()}};
  int status = -1;
  ProfileLUSolve(l.M(), B, 4, 1, status, VectIPtr(rs.data()), VectIPtr(cs.data()), VectIPtr(), true, true);
  // In a full lower triangle column j has its first nonzero on the diagonal, while each row begins
  // in column 1.
  EXPECT_EQ(cs, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(rs, (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(status, 0);

  // A zero second pivot: status 1, the pivot becomes 1, its column below is
  // cleared, and later rows are still decomposed.
  RowMatrix z(3);
  z(1, 1) = 2;
  z(2, 2) = 0;
  z(3, 2) = 5;
  z(3, 3) = 4;
  // Row 3 starts at column 2, so the 5 below the zero pivot lies inside the profile.
  std::vector<int32_t> r3 = {1, 2, 2}, c3 = {1, 2, 3};
  ProfileLUDecompose(z.M(), 3, status, VectIPtr(r3.data()), VectIPtr(c3.data()));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(z(2, 2), 1);
  EXPECT_EQ(z(3, 2), 0);
  EXPECT_EQ(z(3, 3), 4);
}

TEST(ComplexProfileLU, BandedSolveAgreesWithZgbsv) {
  const int n = 300, kl = 5, ku = 3;
  // Real and imaginary parts are both dominant on the diagonal, and so is the complex matrix,
  // which again needs no exchanges.
  RowMatrix re = RandomBanded(n, kl, ku, 31), im = RandomBanded(n, kl, ku, 32);
  const int ldab = 2 * kl + ku + 1;
  std::vector<std::complex<double>> ab(size_t(ldab) * n), ref(n);
  for (int j = 1; j <= n; ++j)
    for (int i = std::max(1, j - ku); i <= std::min(n, j + kl); ++i)
      ab[size_t(j - 1) * ldab + size_t(kl + ku + i - j)] = {re(i, j), im(i, j)};
  std::vector<double> br(n), bi(n);
  for (int i = 0; i < n; ++i) {
    br[size_t(i)] = std::sin(i);
    bi[size_t(i)] = 0.5 - (i % 2);
    ref[size_t(i)] = {br[size_t(i)], bi[size_t(i)]};
  }
  std::vector<int> ipiv(n);
  int info = 0, one = 1;
  zgbsv_(&n, &kl, &ku, &one, ab.data(), &ldab, ipiv.data(), ref.data(), &n, &info);
  ASSERT_EQ(info, 0);
  std::vector<int32_t> rs, cs, rend;
  BandProfile(n, kl, ku, rs, cs, rend);
  Vec3RPtr BR{{VectRPtr(br.data()), VectRPtr(), VectRPtr()}}, BI{{VectRPtr(bi.data()), VectRPtr(), VectRPtr()}};
  int status = -1;
  ComplexProfileSolve(re.M(), im.M(), BR, BI, n, 1, status, VectIPtr(rs.data()), VectIPtr(cs.data()),
                      VectIPtr(rend.data()), false, true, false, false);
  ASSERT_EQ(status, 0);
  double worst = 0, scale = 0;
  for (int i = 0; i < n; ++i) {
    worst = std::max(worst, std::abs(std::complex<double>(br[size_t(i)], bi[size_t(i)]) - ref[size_t(i)]));
    scale = std::max(scale, std::abs(ref[size_t(i)]));
  }
  // The error is measured against the largest component, so tiny components do not dominate the
  // result.
  EXPECT_LT(worst / scale, 1e-12);
}

TEST(ComplexProfileLU, RegularisedPivotAndSkipForward) {
  RowMatrix re(2), im(2);
  re(1, 2) = 1;
  re(2, 1) = 1;
  re(2, 2) = 3;
  std::vector<int32_t> rs = {1, 1}, cs = {1, 1};
  int status = -1;
  // Element (1,1) is zero. With the last flag true it is replaced by 1e-12 and the status stays 0;
  // with false, as in the second call, the pivot becomes 1 and the status 1.
  ComplexProfileDecompose(re.M(), im.M(), 2, status, VectIPtr(rs.data()), VectIPtr(cs.data()), false, true);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(re(1, 1), 1e-12);
  EXPECT_EQ(im(1, 1), 0);
  RowMatrix r2(2), i2(2);
  ComplexProfileDecompose(r2.M(), i2.M(), 2, status, VectIPtr(rs.data()), VectIPtr(cs.data()), false, false);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(r2(1, 1), 1);

  // Upper triangular (1+i, 2; 0, 2i): the solve only divides and
  // back-substitutes.
  RowMatrix ur(2), ui(2);
  ur(1, 1) = 1;
  ui(1, 1) = 1;
  ur(1, 2) = 2;
  ui(2, 2) = 2;
  // Row 2 starts on its diagonal, so there is nothing to eliminate; column 2 starts at row 1 to
  // take in the 2 above the diagonal.
  std::vector<int32_t> s1 = {1, 2}, s2 = {1, 1};
  std::vector<double> br = {3, 0}, bi = {1, 4};
  Vec3RPtr BR{{VectRPtr(br.data()), VectRPtr(), VectRPtr()}}, BI{{VectRPtr(bi.data()), VectRPtr(), VectRPtr()}};
  // The matrix is already its own upper factor, so decomposition is switched off and the last flag
  // skips the forward pass.
  ComplexProfileSolve(ur.M(), ui.M(), BR, BI, 2, 1, status, VectIPtr(s1.data()), VectIPtr(s2.data()), VectIPtr(),
                      false, false, false, true);
  EXPECT_EQ(status, 0);
  // x2 = 4i / 2i = 2; x1 = (3 + i - 2*2) / (1 + i) = (-1 + i)/(1 + i) = i.
  EXPECT_NEAR(br[1], 2, 1e-15);
  EXPECT_NEAR(bi[1], 0, 1e-15);
  EXPECT_NEAR(br[0], 0, 1e-15);
  EXPECT_NEAR(bi[0], 1, 1e-15);
}

TEST(ComplexProfileLU, ZeroDivisionIsReportedOncePerSolve) {
  MessageCount msgs;
  double re = 0, im = 0;
  ComplexDivide(1, 0, 0, 0, re, im);
  EXPECT_EQ(msgs.Count, 1);
  EXPECT_EQ(msgs.Last, "Calculation of vibration responses has been failed!");
  EXPECT_FALSE(std::isfinite(re));
  EXPECT_TRUE(std::isnan(im));

  // An unchecked "factor" with five zero diagonals: one message for the solve.
  const int n = 5;
  RowMatrix r(n), i(n);
  std::vector<int32_t> s(n);
  // Every row and column starts on its own diagonal, which reduces the solve to five divisions.
  for (int k = 1; k <= n; ++k) s[size_t(k - 1)] = k;
  std::vector<double> br(n, 1.0), bi(n, 0.0);
  Vec3RPtr BR{{VectRPtr(br.data()), VectRPtr(), VectRPtr()}}, BI{{VectRPtr(bi.data()), VectRPtr(), VectRPtr()}};
  msgs.Count = 0;
  int status = -1;
  ComplexProfileSolve(r.M(), i.M(), BR, BI, n, 1, status, VectIPtr(s.data()), VectIPtr(s.data()), VectIPtr(), false,
                      false, false, false);
  EXPECT_EQ(msgs.Count, 1);
  // The zero diagonals show up only in the message: without a decomposition the status remains 0.
  EXPECT_EQ(status, 0);

  double a = 0, b = 0;
  // (1 + 2i)(3 + 4i) = 3 - 8 + (4 + 6)i = -5 + 10i; dividing that by 3 + 4i further down must
  // return 1 + 2i.
  ComplexMul(1, 2, 3, 4, a, b);
  EXPECT_EQ(a, -5);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(ComplexAbs(3, 4), 5);
  EXPECT_EQ(ComplexAbs2(3, 4), 25);
  ComplexDivide(-5, 10, 3, 4, a, b);
  EXPECT_NEAR(a, 1, 1e-15);
  EXPECT_NEAR(b, 2, 1e-15);
}
