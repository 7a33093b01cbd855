/*
 * Checks the building of the first-order matrix A = [0, I; -M^-1 K, -M^-1 D] of order 2n from
 * mass, damping and stiffness matrices of order n. Expected values come from hand calculation,
 * from LAPACK's dgesv and dgeev, and from the closed-form roots of an oscillator. For the tree
 * functions TEquilibrium installs a callback that hands over prepared matrices, and its destructor
 * removes it again, so later tests start without a solver. Matrices are made by Dense or by the
 * tested code and freed through TOwned. The last test covers the messages of the vector helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "linan/FirstOrderMatrix.h"
#include "linan/tests/PencilSupport.h"
#include "linan/tests/QRTestSupport.h"

using namespace zq;
using namespace zq::linan;
using namespace zq::numerics;

namespace {

// The width is taken from the first row, so there must be at least one row and none may be longer
// than the first. The caller has to free the result, which the tests do by passing it to TOwned.
PMCMatrix Dense(const std::vector<std::vector<double>>& rows) {
  PMCMatrix m = nullptr;
  CreateMatrix(m, int(rows.size()), int(rows[0].size()));
  MatrRPtr t = MatrixRowTable(m);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j) t[int(i + 1)][int(j + 1)] = rows[i][j];
  return m;
}

double At(PMCMatrix m, int i, int j) { return MatrixRowTable(m)[i][j]; }

// The matrices of one test, kept here and freed at its end. A test works
// on references to them, so a matrix the code under test makes anew is the
// one freed, and none is read after the test's own variables are gone.
struct TOwned {
  // A deque, because push_back leaves references to its earlier elements valid; a vector could
  // move them and break the references the tests hold.
  std::deque<PMCMatrix> list;
  PMCMatrix& operator()(PMCMatrix m = nullptr) {
    list.push_back(m);
    return list.back();
  }
  ~TOwned() {
    for (PMCMatrix& m : list) DeleteMatrix(m);
  }
};

// Entries lie in [-1, 1), with diagonal added on the main diagonal: 4 puts those entries in [3,
// 5), which makes a singular mass matrix unlikely. The seed makes the values repeatable.
std::vector<std::vector<double>> Random(int n, unsigned seed, double diagonal) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<std::vector<double>> a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[size_t(i)][size_t(j)] = u(gen) + (i == j ? diagonal : 0.0);
  return a;
}

// The installed equilibrium solver of one test.
struct TEquilibrium {
  // These own the numbers; the row tables below only point into them.
  std::vector<std::vector<double>> lower, damping, stiffness;
  std::vector<VectRPtr> lowerRows, dampingRows, stiffnessRows;
  int calls = 0, tree = 0;
  bool withDamping = false, succeed = true;
  TEquilibrium(const std::vector<std::vector<double>>& M, const std::vector<std::vector<double>>& D,
               const std::vector<std::vector<double>>& K)
      : damping(D), stiffness(K) {
    // The mass matrix as the solver keeps it: row r holds columns 1..r only.
    for (size_t r = 0; r < M.size(); ++r) lower.emplace_back(M[r].begin(), M[r].begin() + std::ptrdiff_t(r) + 1);
    // Row r has just r entries, so code reading the mass above the diagonal would run past the end
    // of a row.
    for (auto& r : lower) lowerRows.push_back(VectRPtr(r.data()));
    for (auto& r : damping) dampingRows.push_back(VectRPtr(r.data()));
    for (auto& r : stiffness) stiffnessRows.push_back(VectRPtr(r.data()));
    // The callback captures this, so the object must neither move nor die while it is installed.
    SetStaticEquilibriumSolver([this](int Tree, bool WithDamping, base::TProcessIndicator*, TTreeLinearSystem& R) {
      ++calls;
      // Noted before succeed is looked at, so the arguments of a failing call can be checked too.
      tree = Tree;
      withDamping = WithDamping;
      if (!succeed) return false;
      // R receives pointers into this object, not copies.
      R.n = int(lower.size());
      R.MassLower = MatrRPtr(lowerRows.data());
      R.Damping = MatrRPtr(dampingRows.data());
      R.Stiffness = MatrRPtr(stiffnessRows.data());
      return true;
    });
  }
  // Without this the next tree call would run a callback on a dead object, and
  // NoEquilibriumSolverMeansFailure would find a solver.
  ~TEquilibrium() { SetStaticEquilibriumSolver(nullptr); }
};

}  // namespace

TEST(FirstOrderMatrix, SingleCoordinate) {
  TOwned own;
  PMCMatrix &m = own(Dense({{2}})), &d = own(Dense({{0.6}})), &k = own(Dense({{50}})), &a = own();
  ASSERT_TRUE(FirstOrderMatrix(m, d, k, a));
  int rows = 0, cols = 0;
  GetDimensions(a, rows, cols);
  ASSERT_EQ(rows, 2);
  ASSERT_EQ(cols, 2);
  EXPECT_EQ(At(a, 1, 1), 0);
  EXPECT_EQ(At(a, 1, 2), 1);
  // -K/M = -50/2 = -25, and below it -D/M = -0.6/2 = -0.3.
  EXPECT_DOUBLE_EQ(At(a, 2, 1), -25);
  EXPECT_DOUBLE_EQ(At(a, 2, 2), -0.3);
  // The inputs stay as they were.
  EXPECT_EQ(At(m, 1, 1), 2);
  EXPECT_EQ(At(k, 1, 1), 50);
}

// Six coordinates against M^-1 [-K, -D] formed by LAPACK dgesv; without
// damping the lower-right block is zero.
TEST(FirstOrderMatrix, SixCoordinatesMatchLapackSolve) {
  const int n = 6;
  auto M = Random(n, 1, 4), D = Random(n, 2, 0), K = Random(n, 3, 2);
  // The assignment runs from right to left: the lower triangle is copied to the upper one, which
  // makes M symmetric.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) M[size_t(i)][size_t(j)] = M[size_t(j)][size_t(i)];
  // Column-major [-K, -D] and M for dgesv.
  std::vector<double> mc(size_t(n * n)), rhs(size_t(2 * n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Zero-based entry (i, j) sits at j * n + i. With n = 6, entry (1, 2) of -K goes to 13 and
      // that of -D, six columns further, to 49.
      mc[size_t(j * n + i)] = M[size_t(i)][size_t(j)];
      rhs[size_t(j * n + i)] = -K[size_t(i)][size_t(j)];
      rhs[size_t((n + j) * n + i)] = -D[size_t(i)][size_t(j)];
    }
  std::vector<int> ipiv(static_cast<size_t>(n));
  const int nrhs = 2 * n;
  int info = 0;
  // dgesv overwrites its right-hand side with the solution, so rhs now holds M^-1 [-K, -D].
  dgesv_(&n, &nrhs, mc.data(), &n, ipiv.data(), rhs.data(), &n, &info);
  ASSERT_EQ(info, 0);

  TOwned own;
  PMCMatrix &m = own(Dense(M)), &d = own(Dense(D)), &k = own(Dense(K)), &a = own();
  ASSERT_TRUE(FirstOrderMatrix(m, d, k, a));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= 2 * n; ++j) {
      EXPECT_EQ(At(a, i, j), j == n + i ? 1.0 : 0.0) << i << ", " << j;
      EXPECT_NEAR(At(a, n + i, j), rhs[size_t((j - 1) * n + (i - 1))], 1e-12) << i << ", " << j;
    }

  // Null damping is allowed. A still holds the damped result, so the lower-right block must be
  // cleared, while the stiffness columns of rhs remain valid.
  ASSERT_TRUE(FirstOrderMatrix(m, nullptr, k, a));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      EXPECT_NEAR(At(a, n + i, j), rhs[size_t((j - 1) * n + (i - 1))], 1e-12);
      EXPECT_EQ(At(a, n + i, n + j), 0.0);
    }
}

// The roots of a damped oscillator: -zeta omega +- i omega sqrt(1 - zeta^2).
TEST(FirstOrderMatrix, DampedOscillatorRoots) {
  const double mass = 3, k = 1200, zeta = 0.05;
  // omega = sqrt(1200 / 3) = 20 and d = 2 * 0.05 * 20 * 3 = 6, so the roots are about -1 +-
  // 19.975i.
  const double omega = std::sqrt(k / mass), d = 2 * zeta * omega * mass;
  TOwned own;
  PMCMatrix &M = own(Dense({{mass}})), &D = own(Dense({{d}})), &K = own(Dense({{k}})), &a = own();
  ASSERT_TRUE(FirstOrderMatrix(M, D, K, a));
  // Column by column, as LAPACK expects.
  std::vector<double> col = {At(a, 1, 1), At(a, 2, 1), At(a, 1, 2), At(a, 2, 2)};
  const int n = 2, one = 1;
  int lwork = 64, info = 0;
  std::vector<double> wr(2), wi(2), work(static_cast<size_t>(lwork));
  // With "N" for both sides no vectors are stored, but their leading dimensions must still be at
  // least 1.
  double dummy = 0;
  dgeev_("N", "N", &n, col.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info);
  ASSERT_EQ(info, 0);
  const double im = omega * std::sqrt(1 - zeta * zeta);
  for (int r = 0; r < 2; ++r) {
    EXPECT_NEAR(wr[size_t(r)], -zeta * omega, 1e-12 * omega);
    EXPECT_NEAR(std::fabs(wi[size_t(r)]), im, 1e-12 * omega);
  }
  // fabs above dropped the signs; a negative product shows that the two are conjugates.
  EXPECT_LT(wi[0] * wi[1], 0);
}

// A singular mass matrix gives false and no half-eliminated result; bad
// input leaves A as it was.
TEST(FirstOrderMatrix, SingularMassAndBadInput) {
  TOwned own;
  PMCMatrix &k = own(Dense({{2, -1}, {-1, 2}})), &d = own(Dense({{0.1, 0}, {0, 0.1}})), &a = own(Dense({{5}}));
  // m0 has a zero row. m1 has no zero entry, but 1 * 4 - 2 * 2 = 0, so its zero pivot appears only
  // during elimination.
  PMCMatrix &m0 = own(Dense({{1, 0}, {0, 0}})), &m1 = own(Dense({{1, 2}, {2, 4}}));
  for (PMCMatrix m : {m0, m1}) {
    EXPECT_FALSE(FirstOrderMatrix(m, d, k, a));
    ASSERT_TRUE(SameDimensions(a, 4, 4));
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) EXPECT_EQ(At(a, i, j), 0.0);
  }
  // b starts as a 1x1 matrix holding 9, so a resize or a write by a rejected call would show.
  PMCMatrix &small = own(Dense({{7}})), &b = own(Dense({{9}}));
  EXPECT_FALSE(FirstOrderMatrix(nullptr, d, k, b));
  EXPECT_FALSE(FirstOrderMatrix(small, d, k, b));  // K of another order
  EXPECT_FALSE(FirstOrderMatrix(m0, small, k, b));  // D of another order
  EXPECT_TRUE(SameDimensions(b, 1, 1));
  EXPECT_EQ(At(b, 1, 1), 9);
}

// The tree's matrices come from the static equilibrium: the lower-triangle
// mass matrix becomes the full symmetric one, damping is asked for.
TEST(FirstOrderMatrix, TreeMatricesFromTheEquilibrium) {
  const int n = 4;
  auto M = Random(n, 7, 5), D = Random(n, 8, 0), K = Random(n, 9, 3);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) M[size_t(j)][size_t(i)] = M[size_t(i)][size_t(j)];
  TEquilibrium eq(M, D, K);
  TOwned own;
  PMCMatrix &m = own(), &d = own(), &k = own(), &a = own(), &ref = own();
  // The callback hands over D whatever it is asked for, so the zeros expected in d must come from
  // GetTreeLinearMatrices itself.
  ASSERT_TRUE(GetTreeLinearMatrices(2, m, d, k, false, nullptr));
  EXPECT_EQ(eq.tree, 2);
  EXPECT_FALSE(eq.withDamping);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // max and min select the stored lower entry: (1, 3) is compared with M[2][0].
      EXPECT_EQ(At(m, i, j), M[size_t(std::max(i, j) - 1)][size_t(std::min(i, j) - 1)]);
      EXPECT_EQ(At(d, i, j), 0.0);
      EXPECT_EQ(At(k, i, j), K[size_t(i - 1)][size_t(j - 1)]);
    }

  ASSERT_TRUE(BuildFirstOrderMatrix(3, a, nullptr));
  EXPECT_EQ(eq.tree, 3);
  EXPECT_TRUE(eq.withDamping);
  PMCMatrix &dm = own(Dense(D)), &km = own(Dense(K)), &mm = own(Dense(M));
  ASSERT_TRUE(FirstOrderMatrix(mm, dm, km, ref));
  // Exact equality is fair here: both sides come from the same routine with equal inputs.
  for (int i = 1; i <= 2 * n; ++i)
    for (int j = 1; j <= 2 * n; ++j) EXPECT_EQ(At(a, i, j), At(ref, i, j));

  // A failed equilibrium leaves A untouched.
  eq.succeed = false;
  EXPECT_FALSE(BuildFirstOrderMatrix(1, a, nullptr));
  EXPECT_TRUE(SameDimensions(a, 2 * n, 2 * n));
  // Entry (1, 5), the first one of the identity block, is left from the successful build.
  EXPECT_EQ(At(a, 1, n + 1), 1.0);
}

TEST(FirstOrderMatrix, NoEquilibriumSolverMeansFailure) {
  PMCMatrix a = nullptr, m = nullptr, d = nullptr, k = nullptr;
  EXPECT_FALSE(BuildFirstOrderMatrix(1, a, nullptr));
  EXPECT_FALSE(GetTreeLinearMatrices(1, m, d, k, true, nullptr));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(m, nullptr);
}

TEST(NormMatrVectors, MisuseIsReported) {
  linan::testing::TMessages messages;
  double* v = nullptr;
  NewVector(v, 3);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(messages.Texts.empty());
  // NewVector replaces the pointer without freeing the old block, so first keeps it for
  // DisposeVector.
  double* first = v;
  NewVector(v, 2);  // reported, then a new block
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_EQ(messages.Texts[0], "NormMatr: Повторное создание вектора");
  EXPECT_NE(v, first);
  DisposeVector(first, 3);
  EXPECT_EQ(first, nullptr);
  double* none = nullptr;
  NewVector(none, 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(messages.Texts.back(), "NormMatr: Неверная размерность вектора при создании");
  DisposeVector(v, 0);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(messages.Texts.back(), "NormMatr: Неверная размерность вектора при удалении");
  const size_t count = messages.Texts.size();
  // The same size 0 was reported for a non-null vector; for a null one no message is added.
  DisposeVector(v, 0);  // null: nothing
  EXPECT_EQ(messages.Texts.size(), count);
}
