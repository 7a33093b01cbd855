// Eigenvectors by inverse iteration on the Hessenberg matrix, checked by
// their residuals against the input matrix.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "linan/LASolverState.h"
#include "linan/QREigen.h"
#include "linan/tests/QRTestSupport.h"

namespace zq::linan {
namespace {

using testing::Cplx;
using testing::TDense;

// Roots, their list and the eigenvectors of a copy of a.
struct TEigenRun {
  // h goes to both solver calls, while original stays as the input matrix that Residual multiplies
  // with.
  TDense original, h;
  std::vector<double> re, im;
  // Points into re and im, so these must keep their size while the run lives, and a copied
  // TEigenRun would still refer to the first one's arrays.
  Vect2RPtr roots;
  TQRTransformArray transforms;
  TDense vectors;
  TEVDataList list;
  bool valuesOk = false, vectorsOk = false;
  explicit TEigenRun(const TDense& a, ToevType order = oevFrequency)
      : original(a), h(a), re(static_cast<size_t>(a.n)), im(static_cast<size_t>(a.n)), vectors(a.n) {
    roots = {VectRPtr(re.data()), VectRPtr(im.data())};
    // Has to come first: ComputeEigenvectors takes h, roots and transforms as this call leaves
    // them.
    valuesOk = QREigenvalues(a.n, h.M(), roots, &transforms, nullptr);
    vectorsOk = ComputeEigenvectors(a.n, h.M(), roots, &transforms, vectors.M(), list, true, order, nullptr);
  }
  // |A x - lambda x| / (|A| |x|) of record k of the list (entry `index` of
  // its group).
  double Residual(TEVData* r) {
    const int n = original.n;
    const Cplx lambda(r->ReLocal, r->ImLocal);
    std::vector<Cplx> x(static_cast<size_t>(n));
    // Record vectors count from 1, x from 0. A real root has no imaginary row, so its imaginary
    // parts are taken as 0.
    for (int i = 1; i <= n; ++i) x[size_t(i - 1)] = Cplx(r->EVReLocal[i], r->EVImLocal ? r->EVImLocal[i] : 0.0);
    double res = 0, nx = 0;
    for (int i = 1; i <= n; ++i) {
      // Row i of A x - lambda x, started with the lambda term. std::norm gives the squared
      // modulus, hence the square roots at the end.
      Cplx s = -lambda * x[size_t(i - 1)];
      for (int j = 1; j <= n; ++j) s += original(i, j) * x[size_t(j - 1)];
      res += std::norm(s);
      nx += std::norm(x[size_t(i - 1)]);
    }
    // Dividing by both norms makes the bound independent of the scale of the matrix and of the
    // vector.
    return std::sqrt(res) / (original.Norm() * std::sqrt(nx));
  }
};

TEST(ComputeEigenvectors, ResidualsOfEveryRoot) {
  std::vector<double> c{1, -2, 0.5, 3, -1, 2};  // companion of x^6 + ...
  TDense companion(6);
  // The first row is -1, 2, -0.5, -3, 1, -2, which with the ones below the diagonal gives x^6 +
  // x^5 - 2x^4 + 0.5x^3 + 3x^2 - x + 2.
  for (int j = 1; j <= 6; ++j) companion(1, j) = -c[size_t(j - 1)];
  for (int i = 2; i <= 6; ++i) companion(i, i - 1) = 1;
  struct TCase {
    const char* name;
    TDense a;
  };
  const TCase cases[] = {
      {"random 5", testing::RandomMatrix(5, 41)},
      {"random 50", testing::RandomMatrix(50, 42)},
      {"companion", companion},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    TEigenRun run(cs.a);
    EXPECT_TRUE(run.valuesOk);
    EXPECT_TRUE(run.vectorsOk);
    int roots = 0;
    for (int k = 0; k < run.list.Count(); ++k) {
      TEVData* r = run.list.Items(k);
      EXPECT_TRUE(r->EVComputed) << k;
      EXPECT_LE(run.Residual(r), 1e-9) << k;
      // One complex record stands for a conjugate pair, so it counts as two roots and the sum must
      // reach n.
      roots += r->RealEigenValue() ? 1 : 2;
      // The largest coordinate of the first half is 1 + 0i.
      double best = 0;
      // Integer division: for n = 5 only coordinates 1 and 2 are searched.
      for (int i = 1; i <= cs.a.n / 2; ++i)
        best = std::max(best, std::hypot(r->EVReLocal[i], r->EVImLocal ? r->EVImLocal[i] : 0.0));
      EXPECT_NEAR(best, 1.0, 1e-12);
    }
    EXPECT_EQ(roots, cs.a.n);
  }
}

TEST(ComputeEigenvectors, DoubleRootGivesTwoDifferentVectors) {
  TDense d(4);
  // Upper triangular, so the roots are 2, 2, 5 and -1. No entry couples the two 2s: d - 2I has
  // rank 2, which leaves two independent eigenvectors for the double root.
  d(1, 1) = 2;
  d(2, 2) = 2;
  d(3, 3) = 5;
  d(4, 4) = -1;
  d(1, 3) = 0.7;
  d(2, 4) = -0.4;
  const TDense q = testing::RandomOrthogonal(4, 77);
  // An orthogonal similarity keeps the roots but hides the triangular form.
  const TDense a = testing::Multiply(testing::Multiply(q, d), testing::Transpose(q));
  TEigenRun run(a, oevModule);
  EXPECT_TRUE(run.vectorsOk);
  TEVData* group = nullptr;
  // A root grouped under another has RootToCompute false, so only the main record of the pair can
  // match.
  for (int k = 0; k < run.list.Count(); ++k)
    if (run.list.Items(k)->RootToCompute && run.list.Items(k)->MultipleCount() == 2) group = run.list.Items(k);
  ASSERT_NE(group, nullptr);
  EXPECT_NEAR(group->ReLocal, 2.0, 1e-8);
  EXPECT_NE(group->IMin(0), group->IMin(1));
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(group->MultipleData(k)->EVComputed);
    EXPECT_LE(run.Residual(group->MultipleData(k)), 1e-9);
  }
  // Not parallel: |cos| of the angle between them clearly below 1.
  double dot = 0, n0 = 0, n1 = 0;
  for (int i = 1; i <= 4; ++i) {
    dot += group->EVRe(0)[i] * group->EVRe(1)[i];
    n0 += group->EVRe(0)[i] * group->EVRe(0)[i];
    n1 += group->EVRe(1)[i] * group->EVRe(1)[i];
  }
  EXPECT_LT(std::fabs(dot) / std::sqrt(n0 * n1), 0.999);
}

TEST(ComputeEigenvectors, FailedGroupReportsFalseAndOthersGoOn) {
  // A hand-made list whose second root is NaN: that group fails, the
  // others are computed.
  TDense a(3);
  // Upper triangular, hence already of Hessenberg form, with the roots 1, 3 and -2 on its
  // diagonal. The list below has NaN in place of 3.
  a(1, 1) = 1;
  a(1, 2) = 2;
  a(2, 2) = 3;
  a(2, 3) = 1;
  a(3, 3) = -2;
  TDense h = a;
  std::vector<double> re{1, std::numeric_limits<double>::quiet_NaN(), -2}, im{0, 0, 0};
  Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
  TDense vectors(3);
  TEVDataList list;
  EXPECT_FALSE(ComputeEigenvectors(3, h.M(), roots, nullptr, vectors.M(), list, false, oevModule, nullptr));
  int failed = 0, computed = 0;
  for (int k = 0; k < list.Count(); ++k) {
    TEVData* r = list.Items(k);
    // Found by isnan, since NaN compares unequal even to itself.
    if (std::isnan(r->ReLocal)) {
      EXPECT_FALSE(r->EVComputed);
      ++failed;
    } else {
      EXPECT_TRUE(r->EVComputed);
      ++computed;
    }
  }
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(computed, 2);
}

}  // namespace
}  // namespace zq::linan
