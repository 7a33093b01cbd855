// The solver object's linearised matrices against closed forms: the spring
// chain with dampers and the double pendulum with joint dampers, their
// first-order matrices against the Jacobian of the run's own accelerations,
// the damped roots against the characteristic polynomial (GSL), the
// natural frequencies and damping ratios, the projection on the lowest
// modes against the full matrix and the Lanczos path, and the excitation
// load against the virtual work of the force.

#include <gsl/gsl_poly.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "linan/ArpackEigen.h"
#include "linan/EigenRecords.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/LinearMatrices.h"
#include "linan/QREigen.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/LinearModelSupport.h"
#include "numerics/LinMatr.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/integrators/TreeSteps.h"

namespace zq::linan::testing {
namespace {

using numerics::MatrRPtr;
using numerics::TMatrixProfiled;
using numerics::VectRPtr;
using TProfiled = std::unique_ptr<TMatrixProfiled>;
using TDense = std::vector<std::vector<double>>;
using TRoots = std::vector<std::complex<double>>;

// A profiled matrix of full rows from a dense one.
TProfiled Profiled(const TDense& A, bool Symmetric) {
  const int n = int(A.size());
  MatrRPtr rows = numerics::NewRealMatrix(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) rows[i][j] = A[size_t(i - 1)][size_t(j - 1)];
  auto m = std::make_unique<TMatrixProfiled>(n, rows, Symmetric, 0.0, false, 2);
  numerics::DisposeRealMatrix(rows, n);
  return m;
}

double Entry(TMatrixProfiled& M, int i, int j) { return M.Matrix[i][j]; }

// The eigenvalues of a profiled matrix by the QR algorithm, sorted by real
// then imaginary part.
TRoots Eigenvalues(TMatrixProfiled& S) {
  const int n = S.Size;
  MatrRPtr a = numerics::NewRealMatrix(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[i][j] = S.Matrix[i][j];
  std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
  Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
  EXPECT_TRUE(QREigenvalues(n, a, roots, nullptr, nullptr));
  numerics::DisposeRealMatrix(a, n);
  TRoots r;
  for (int i = 0; i < n; ++i) r.emplace_back(re[size_t(i)], im[size_t(i)]);
  std::sort(r.begin(), r.end(), [](auto x, auto y) { return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag(); });
  return r;
}

// The largest distance of a root of a from its nearest root of b, relative
// to the root's modulus.
double RootsDistance(const TRoots& a, const TRoots& b) {
  double worst = 0;
  for (auto x : a) {
    double best = 1e300;
    for (auto y : b) best = std::min(best, std::abs(x - y));
    worst = std::max(worst, best / std::max(1.0, std::abs(x)));
  }
  return worst;
}

// Chain of n masses m between walls, springs k: M = m I, K tridiagonal.
void ChainMatrices(int n, double m, double k, TDense& M, TDense& K) {
  M.assign(size_t(n), std::vector<double>(size_t(n), 0.0));
  K = M;
  for (int i = 0; i < n; ++i) {
    M[size_t(i)][size_t(i)] = m;
    K[size_t(i)][size_t(i)] = 2 * k;
    if (i > 0) K[size_t(i)][size_t(i - 1)] = K[size_t(i - 1)][size_t(i)] = -k;
  }
}

TDense Scaled(const TDense& A, double f) {
  TDense r = A;
  for (auto& row : r)
    for (double& x : row) x *= f;
  return r;
}

class LASolverMatrices : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ResetLAOptions();
    ApproximateDampingRatio = false;
    SkipDampingMatrix = false;
    UsePPLinearization = false;
    sim::ModelFlag1 = sim::ModelFlag2 = sim::ModelFlag3 = sim::ModelFlag4 = sim::ModelFlag5 = false;
    sim::BallastModel = false;
    base::BatchMode = false;
    sim::LinearizationMode = 0;
  }
  void TearDown() override {
    Solver.reset();
    sim::LinearizationMode = 0;
    ApproximateDampingRatio = false;
    UsePPLinearization = false;
    FreeLinearMatrices();
    ResetLAOptions();
    EquilibriumServices() = {};
    SetStaticEquilibriumSolver(nullptr);
    sim::MainObjectHooks.ResetLAOptions = nullptr;
    CoordinateModel::TearDown();
  }
  bool OpenText(const std::string& Text) {
    Solver.reset();
    if (!Open("Model", Text)) return false;
    Solver = std::make_unique<TLASolver>(nullptr);
    return true;
  }
  // The equilibrium, then M, D, C and Cc there.
  bool Matrices(bool Equilibrium = true) {
    if (Equilibrium && !Solver->ComputeEquilibrium(false)) return false;
    return Solver->ComputeSelectedMatricies(M, D, C, Cc, true, true, true);
  }
  static void ExpectMatrix(TMatrixProfiled& X, const TDense& Expected, double Relative, const char* Name) {
    double scale = 0;
    for (auto& row : Expected)
      for (double v : row) scale = std::max(scale, std::fabs(v));
    ASSERT_EQ(X.Size, int(Expected.size())) << Name;
    for (int i = 1; i <= X.Size; ++i)
      for (int j = 1; j <= X.Size; ++j)
        EXPECT_NEAR(Entry(X, i, j), Expected[size_t(i - 1)][size_t(j - 1)], Relative * scale) << Name << i << j;
  }

  std::unique_ptr<TLASolver> Solver;
  TProfiled M, D, C, Cc;
};

// ------------------------------------------------------------- the matrices

TEST_F(LASolverMatrices, TheSpringChainWithDampers) {
  const double m = 1.5, k = 100, c = 3;
  std::string text = WithConstant(WithConstant(WithConstant(SampleText("SpringChainModel"), "m", m), "k", k), "c", c);
  ASSERT_TRUE(OpenText(text));
  ASSERT_TRUE(Matrices());
  EXPECT_EQ(sim::LinearizationMode, 0);
  ExpectMatrix(*M, {{m, 0}, {0, m}}, 1e-9, "M");
  ExpectMatrix(*C, {{2 * k, -k}, {-k, 2 * k}}, 1e-6, "C");
  ExpectMatrix(*Cc, {{2 * k, -k}, {-k, 2 * k}}, 1e-6, "Cc");
  ExpectMatrix(*D, {{2 * c, -c}, {-c, 2 * c}}, 1e-6, "D");
}

TEST_F(LASolverMatrices, TheDoublePendulumWithJointDampersAtItsHangingEquilibrium) {
  const double c = 0.7;
  ASSERT_TRUE(OpenText(WithConstant(SampleText("DoublePendulumModel"), "c", c)));
  ASSERT_TRUE(Matrices());
  EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][1], 0, 1e-8);
  double Mp[2][2], Kp[2][2];
  TPendulum().Matrices(Mp, Kp);
  ExpectMatrix(*M, {{Mp[0][0], Mp[0][1]}, {Mp[1][0], Mp[1][1]}}, 1e-9, "M");
  ExpectMatrix(*C, {{Kp[0][0], Kp[0][1]}, {Kp[1][0], Kp[1][1]}}, 1e-6, "C");
  ExpectMatrix(*Cc, {{Kp[0][0], Kp[0][1]}, {Kp[1][0], Kp[1][1]}}, 1e-6, "Cc");
  ExpectMatrix(*D, {{c, 0}, {0, c}}, 1e-6, "D");
}

// The accelerations a run starts with at the current state (the third
// correction vector of the initial solve), coordinate by coordinate.
std::vector<double> RunAccelerations() {
  const bool starting = sim::SimulationStarting;
  sim::ComputeInitialAccelerations();
  sim::SimulationStarting = starting;
  sim::SimulationErrorCode = 0;
  sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
  std::vector<double> a;
  for (int j = 1; j <= ss.SizeCount(); ++j) a.push_back(ss.IntegrSet.dx[3][j]);
  return a;
}

// The first-order matrix at the equilibrium is the Jacobian of (v, a(q, v))
// by central differences of the accelerations a run computes.
TEST_F(LASolverMatrices, TheStateMatrixIsTheJacobianOfTheRunsAccelerations) {
  for (const std::string& text : {WithConstant(SampleText("SpringChainModel"), "c", 3),
                                  WithConstant(SampleText("DoublePendulumModel"), "c", 0.7)}) {
    ASSERT_TRUE(OpenText(text));
    ASSERT_TRUE(Matrices());
    TProfiled S;
    ASSERT_TRUE(Solver->GetLASystemMatrix(M.get(), D.get(), C.get(), S));
    const int n = M->Size;
    ASSERT_EQ(S->Size, 2 * n);
    sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
    ASSERT_EQ(ss.SizeCount(), n);
    const double h = 1e-6;
    for (int block = 0; block < 2; ++block) {
      TDense J(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
      for (int k = 1; k <= n; ++k) {
        const int v = block == 0 ? 1 : 2;
        const double x0 = ss.xss[v][k];
        ss.xss[v][k] = x0 + h;
        const std::vector<double> ap = RunAccelerations();
        ss.xss[v][k] = x0 - h;
        const std::vector<double> am = RunAccelerations();
        ss.xss[v][k] = x0;
        for (int i = 0; i < n; ++i) J[size_t(i)][size_t(k - 1)] = (ap[size_t(i)] - am[size_t(i)]) / (2 * h);
      }
      double scale = 0;
      for (auto& row : J)
        for (double x : row) scale = std::max(scale, std::fabs(x));
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= n; ++k) {
          EXPECT_NEAR(Entry(*S, n + i, block * n + k), J[size_t(i - 1)][size_t(k - 1)], 1e-5 * scale)
              << block << i << k;
          EXPECT_EQ(Entry(*S, i, block * n + k), block == 1 && i == k ? 1.0 : 0.0);
        }
    }
  }
}

// The roots of the state matrix are those of det(M s^2 + D s + K) = 0, the
// quartic of the chain's m, k and c solved by GSL.
TEST_F(LASolverMatrices, DampedRootsOfTheSpringChain) {
  struct TCase {
    double m, k, c;
  };
  for (const TCase& p : {TCase{1, 100, 3}, TCase{2, 50, 0.1}, TCase{1, 100, 40}}) {
    SCOPED_TRACE(p.c);
    ASSERT_TRUE(OpenText(
        WithConstant(WithConstant(WithConstant(SampleText("SpringChainModel"), "m", p.m), "k", p.k), "c", p.c)));
    ASSERT_TRUE(Matrices());
    TProfiled S;
    ASSERT_TRUE(Solver->GetLASystemMatrix(M.get(), D.get(), C.get(), S));
    // det = (m s^2 + 2c s + 2k)^2 - (c s + k)^2.
    const double a[5] = {3 * p.k * p.k, 6 * p.c * p.k, 3 * p.c * p.c + 4 * p.m * p.k, 4 * p.m * p.c, p.m * p.m};
    double z[8];
    gsl_poly_complex_workspace* w = gsl_poly_complex_workspace_alloc(5);
    ASSERT_EQ(gsl_poly_complex_solve(a, 5, w, z), GSL_SUCCESS);
    gsl_poly_complex_workspace_free(w);
    TRoots expected;
    for (int i = 0; i < 4; ++i) expected.emplace_back(z[2 * i], z[2 * i + 1]);
    const TRoots roots = Eigenvalues(*S);
    EXPECT_LT(RootsDistance(roots, expected), 1e-6);
    EXPECT_LT(RootsDistance(expected, roots), 1e-6);
  }
}

// ------------------------------------------------------------- frequencies

TEST_F(LASolverMatrices, FrequenciesOfTheSamplesAsTheModuleComputesThem) {
  InitLinearAnalysisUnit();
  StartLinearMatricesModule();
  struct TCase {
    std::string Text;
    std::vector<double> Closed;
  };
  const std::vector<TCase> cases = {{SampleText("SpringChainModel"), {10, std::sqrt(300.0)}},
                                    {SampleText("DoublePendulumModel"), TPendulum().Frequencies()}};
  for (const TCase& c : cases) {
    ASSERT_TRUE(OpenText(c.Text));
    ASSERT_TRUE(Matrices());
    std::vector<double> root;
    TSquareRows modes;
    int count = -1;
    double maxFrequency = -1;
    ASSERT_TRUE(Solver->GetFrequencies(M.get(), D.get(), Cc.get(), true, root, modes, true, nullptr, count,
                                       maxFrequency, false, nullptr));
    EXPECT_EQ(count, 2);
    std::vector<double> w;
    TSquareRows reference;
    ASSERT_TRUE(ComputeLinearMatrices(1, w, reference, true, -1, false, MatrRPtr(), nullptr));
    ASSERT_EQ(root.size(), w.size());
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_NEAR(root[i], w[i], 1e-6 * w[i]) << i;
      EXPECT_NEAR(root[i], c.Closed[i], 1e-6 * c.Closed[i]) << i;
      for (int j = 1; j <= 2; ++j) EXPECT_NEAR(modes[int(i) + 1][j], reference[int(i) + 1][j], 1e-6) << i << j;
    }
    EXPECT_EQ(sim::LinearizationMode, 0);
  }
}

// Without given matrices the stiffness is formed by finite differences at
// the current state, and the computation leaves the mode 0.
TEST_F(LASolverMatrices, FrequenciesWithTheStiffnessFormedHere) {
  ASSERT_TRUE(OpenText(SampleText("SpringChainModel")));
  ASSERT_TRUE(Matrices());
  TProfiled K = Profiled({{0, 0}, {0, 0}}, false);
  std::vector<double> root;
  TSquareRows modes;
  int count = -1;
  double maxFrequency = -1;
  sim::LinearizationMode = 3;
  ASSERT_TRUE(Solver->GetFrequencies(M.get(), nullptr, K.get(), false, root, modes, true, nullptr, count, maxFrequency,
                                     false, nullptr));
  EXPECT_EQ(sim::LinearizationMode, 0);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_NEAR(root[0], 10, 1e-6);
  EXPECT_NEAR(root[1], std::sqrt(300.0), 1e-6);
  EXPECT_NEAR(Entry(*K, 1, 2), -100, 1e-4);
  // The modes: in phase, then against each other.
  EXPECT_NEAR(modes[1][2], 1, 1e-6);
  EXPECT_NEAR(modes[2][2] * modes[2][1], -1, 1e-6);
}

// S = [0 I; -M^-1 C -M^-1 D]; without the damping block when it is skipped;
// a mass matrix that is not positive definite gives code 4.
TEST_F(LASolverMatrices, TheFirstOrderMatrixOfGivenMatrices) {
  TLASolver solver(nullptr);
  const TDense m = {{2, 0}, {0, 4}}, k = {{6, -2}, {-2, 8}}, d = {{1, 0.5}, {0.5, 2}};
  for (bool skip : {false, true}) {
    SkipDampingMatrix = skip;
    TProfiled Mp = Profiled(m, true), Kp = Profiled(k, false), Dp = Profiled(d, false), S;
    ASSERT_TRUE(solver.GetLASystemMatrix(Mp.get(), Dp.get(), Kp.get(), S));
    ASSERT_EQ(S->Size, 4);
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) {
        EXPECT_EQ(Entry(*S, i, j), 0);
        EXPECT_EQ(Entry(*S, i, 2 + j), i == j ? 1 : 0);
        EXPECT_NEAR(Entry(*S, 2 + i, j), -k[size_t(i - 1)][size_t(j - 1)] / m[size_t(i - 1)][size_t(i - 1)], 1e-14);
        EXPECT_NEAR(Entry(*S, 2 + i, 2 + j), skip ? 0 : -d[size_t(i - 1)][size_t(j - 1)] / m[size_t(i - 1)][size_t(i - 1)],
                    1e-14);
      }
    TProfiled MC;
    ASSERT_TRUE(solver.GetLASystemMatrixMC(Mp.get(), Kp.get(), MC));
    EXPECT_NEAR(Entry(*MC, 2, 1), -2.0 / 4, 1e-14);
  }
  SkipDampingMatrix = false;
  TProfiled bad = Profiled({{1, 0}, {0, -1}}, true), Kp = Profiled(k, false), S;
  Shown.clear();
  EXPECT_FALSE(solver.GetLASystemMatrix(bad.get(), nullptr, Kp.get(), S));
  EXPECT_EQ(Count(base::LocalisedStrings(1880)), 1);
}

// Proportional damping D = beta K: modal ratios 100 beta w / 2; a mode
// past critical damping gives exactly 100.
TEST_F(LASolverMatrices, DampingRatiosOfProportionalDamping) {
  ApproximateDampingRatio = true;
  TDense m, k;
  ChainMatrices(4, 2, 300, m, k);
  TLASolver solver(nullptr);
  for (double beta : {0.001, 0.02, 0.15}) {
    SCOPED_TRACE(beta);
    TProfiled Mp = Profiled(m, true), Kp = Profiled(k, false), Dp = Profiled(Scaled(k, beta), false);
    std::vector<double> root;
    TSquareRows modes;
    int count = -1;
    double maxFrequency = -1;
    ASSERT_TRUE(solver.GetFrequencies(Mp.get(), Dp.get(), Kp.get(), true, root, modes, true, nullptr, count,
                                      maxFrequency, false, nullptr));
    ASSERT_EQ(solver.DampingRatio.size(), 4u);
    for (int j = 0; j < 4; ++j) {
      // The chain's own frequencies: 2 sqrt(k/m) sin(j pi / (2 (n + 1))).
      const double w = 2 * std::sqrt(300.0 / 2) * std::sin((j + 1) * M_PI / 10);
      EXPECT_NEAR(root[size_t(j)], w, 1e-9 * w);
      const double zeta = beta * w / 2;
      EXPECT_NEAR(solver.DampingRatio[size_t(j)], zeta < 1 ? 100 * zeta : 100.0, 1e-9) << j;
      if (zeta >= 1) EXPECT_EQ(solver.DampingRatio[size_t(j)], 100.0);
    }
  }
}

TEST_F(LASolverMatrices, EdgeCasesOfTheFrequencies) {
  TLASolver solver(nullptr);
  auto run = [&](const TDense& m, const TDense& k, const TDense* d, int& count, std::vector<double>& root,
                 TSquareRows& modes) {
    TProfiled Mp = Profiled(m, true), Kp = Profiled(k, false);
    TProfiled Dp = d ? Profiled(*d, false) : nullptr;
    double maxFrequency = -1;
    return solver.GetFrequencies(Mp.get(), Dp.get(), Kp.get(), true, root, modes, true, nullptr, count, maxFrequency,
                                 false, nullptr);
  };
  // A free direction (a zero root), a negative stiffness (a negative root),
  // and a rounding below zero (a tiny negative root).
  struct TCase {
    double k2;
    double Expected;
  };
  for (const TCase& c : {TCase{0, 0}, TCase{-4, -2}, TCase{-1e-10, -1e-5}}) {
    std::vector<double> root;
    TSquareRows modes;
    int count = -1;
    ASSERT_TRUE(run({{1, 0}, {0, 1}}, {{9, 0}, {0, c.k2}}, nullptr, count, root, modes));
    EXPECT_NEAR(root[0], c.Expected, 1e-12) << c.k2;
    EXPECT_EQ(root[1], 3);
  }
  // No shape asked: every root, no shape.
  {
    std::vector<double> root;
    TSquareRows modes;
    int count = 0;
    ASSERT_TRUE(run({{1, 0}, {0, 1}}, {{9, 0}, {0, 4}}, nullptr, count, root, modes));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(root, (std::vector<double>{2, 3}));
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(modes[1][j], 0);
  }
  // A negative w^2 gives the ratio 0.
  {
    ApproximateDampingRatio = true;
    std::vector<double> root;
    TSquareRows modes;
    int count = -1;
    const TDense d = {{1, 0}, {0, 1}};
    ASSERT_TRUE(run({{1, 0}, {0, 1}}, {{9, 0}, {0, -4}}, &d, count, root, modes));
    EXPECT_EQ(solver.DampingRatio[0], 0);
    EXPECT_NEAR(solver.DampingRatio[1], 100 * 1.0 / (2 * 3), 1e-12);
    ApproximateDampingRatio = false;
  }
  // A correction procedure sees eigenvalues, and its roots are used.
  {
    std::vector<double> seen;
    solver.onCorrectFrequencyProc = [&](TLASolver*, int n, MatrRPtr, MatrRPtr, MatrRPtr, std::vector<double>& Root,
                                        base::TProcessIndicator*, std::vector<double>*) {
      seen = Root;
      Root[size_t(n - 1)] = 25;
    };
    std::vector<double> root;
    TSquareRows modes;
    int count = -1;
    ASSERT_TRUE(run({{1, 0}, {0, 1}}, {{9, 0}, {0, 4}}, nullptr, count, root, modes));
    EXPECT_EQ(seen, (std::vector<double>{4, 9}));
    EXPECT_EQ(root, (std::vector<double>{2, 5}));
    solver.onCorrectFrequencyProc = nullptr;
  }
  // A mass matrix that is not positive definite: code 4 and false.
  {
    std::vector<double> root;
    TSquareRows modes;
    int count = -1;
    Shown.clear();
    EXPECT_FALSE(run({{1, 0}, {0, -1}}, {{9, 0}, {0, 4}}, nullptr, count, root, modes));
    EXPECT_EQ(Count(base::LocalisedStrings(1880)), 1);
  }
}

// The mode of entry stays with given matrices (an element template asks
// from inside an equilibrium); otherwise the computation leaves 0.
TEST_F(LASolverMatrices, GivenMatricesKeepTheModeOfEntry) {
  TLASolver solver(nullptr);
  for (uint8_t mode : {uint8_t(0), uint8_t(3), uint8_t(5)}) {
    TProfiled Mp = Profiled({{1}}, true), Kp = Profiled({{4}}, false);
    std::vector<double> root;
    TSquareRows modes;
    int count = -1;
    double maxFrequency = -1;
    sim::LinearizationMode = mode;
    ASSERT_TRUE(solver.GetFrequencies(Mp.get(), nullptr, Kp.get(), true, root, modes, true, nullptr, count,
                                      maxFrequency, false, nullptr));
    EXPECT_EQ(sim::LinearizationMode, mode);
    EXPECT_EQ(root, std::vector<double>{2});
  }
}

// ------------------------------------------------------------- projection

TEST_F(LASolverMatrices, CountModesBelowFrequency) {
  const double f = 1 / (2 * M_PI);  // root 1 rad/s is 1 / (2 pi) Hz
  struct TCase {
    std::vector<double> Roots;
    double FreqMax;
    int Expected;
  };
  const TCase cases[] = {
      {{1, 2, 3, 4}, 0.5 * f, 2},  // below the first: two
      {{1, 2, 3, 4}, 2.5 * f, 2},  {{1, 2, 3, 4}, 3 * f, 3},  // a root on the limit counts
      {{1, 2, 3, 4}, 10 * f, 4},   // all below: n
      {{5}, 1 * f, 1},             // one coordinate: one, never a mode that does not exist
      {{5}, 10 * f, 1},            {{}, 1, 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(CountModesBelowFrequency(c.Roots, c.FreqMax), c.Expected) << c.FreqMax;
}

class ModalProjection : public LASolverMatrices {
 protected:
  void SetUp() override {
    LASolverMatrices::SetUp();
    ChainMatrices(N, 1.5, 400, m, k);
    Mp = Profiled(m, true);
    Kp = Profiled(k, false);
    Kc = Profiled(k, false);
    Dp = Profiled(Scaled(k, Beta), false);
  }
  // The roots of the 2N first-order matrix.
  TRoots FullRoots() {
    TProfiled mass = Profiled(m, true), S;
    EXPECT_TRUE(solver.GetLASystemMatrix(mass.get(), Dp.get(), Kp.get(), S));
    return Eigenvalues(*S);
  }
  // The chain's undamped frequencies.
  double W(int j) const { return 2 * std::sqrt(400 / 1.5) * std::sin(j * M_PI / (2 * (N + 1))); }

  static constexpr int N = 40;
  static constexpr double Beta = 0.002;
  TDense m, k;
  TProfiled Mp, Kp, Kc, Dp;
  TLASolver solver{nullptr};
};

TEST_F(ModalProjection, EveryModeGivesTheRootsOfTheFullMatrix) {
  const TRoots full = FullRoots();
  for (int numFrequencies : {0, N, N + 5}) {
    TProfiled S;
    const double freqMax = numFrequencies == 0 ? 1e6 : 0;
    ASSERT_TRUE(solver.GetLAApproximateSystemMatrix(Mp.get(), Dp.get(), Kp.get(), Kc.get(), S, freqMax,
                                                    numFrequencies, 1));
    ASSERT_EQ(S->Size, 2 * N);
    const TRoots roots = Eigenvalues(*S);
    EXPECT_LT(RootsDistance(roots, full), 1e-8) << numFrequencies;
    EXPECT_LT(RootsDistance(full, roots), 1e-8) << numFrequencies;
  }
}

TEST_F(ModalProjection, TheTenLowestModesGiveTheTenLowestPairs) {
  const TRoots full = FullRoots();
  TProfiled S;
  const double freqMax = (W(10) + W(11)) / 2 / (2 * M_PI);
  ASSERT_TRUE(solver.GetLAApproximateSystemMatrix(Mp.get(), Dp.get(), Kp.get(), Kc.get(), S, freqMax, 0, 1));
  ASSERT_EQ(S->Size, 20);
  const TRoots roots = Eigenvalues(*S);
  // The ten lowest pairs of the full matrix: by modulus.
  TRoots lowest = full;
  std::sort(lowest.begin(), lowest.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); });
  lowest.resize(20);
  EXPECT_LT(RootsDistance(roots, lowest), 1e-8);
  EXPECT_LT(RootsDistance(lowest, roots), 1e-8);
  // Without the damping block the roots are imaginary.
  SkipDampingMatrix = true;
  ASSERT_TRUE(solver.GetLAApproximateSystemMatrix(Mp.get(), Dp.get(), Kp.get(), Kc.get(), S, freqMax, 0, 1));
  for (int i = 1; i <= 10; ++i)
    for (int j = 11; j <= 20; ++j) EXPECT_EQ(Entry(*S, i + 10, j), 0);
  SkipDampingMatrix = false;
}

TEST_F(ModalProjection, AFrequencyBelowTheFirstKeepsTwoModes) {
  TProfiled S;
  ASSERT_TRUE(solver.GetLAApproximateSystemMatrix(Mp.get(), Dp.get(), Kp.get(), Kc.get(), S, W(1) / 4, 0, 1));
  ASSERT_EQ(S->Size, 4);
  const TRoots roots = Eigenvalues(*S);
  // The two lowest undamped frequencies, with the modal damping beta w^2.
  for (int j = 1; j <= 2; ++j) {
    const std::complex<double> expected(-Beta * W(j) * W(j) / 2, W(j) * std::sqrt(1 - Beta * Beta * W(j) * W(j) / 4));
    EXPECT_LT(RootsDistance({expected}, roots), 1e-9) << j;
  }
}

TEST_F(ModalProjection, TheLanczosPathGivesTheQRPaths) {
  if (!LanczosLibrariesPresent()) GTEST_SKIP() << "ARPACK, BLAS or MUMPS not installed";
  const double freqMax = (W(10) + W(11)) / 2 / (2 * M_PI);
  TProfiled qr, lanczos;
  ASSERT_TRUE(solver.GetLAApproximateSystemMatrix(Mp.get(), Dp.get(), Kp.get(), Kc.get(), qr, freqMax, 0, 1));
  ASSERT_TRUE(solver.GetLAApproximateSystemMatrix(Mp.get(), Dp.get(), Kp.get(), Kc.get(), lanczos, 0, 10, 1));
  ASSERT_EQ(lanczos->Size, 20);
  const TRoots a = Eigenvalues(*qr), b = Eigenvalues(*lanczos);
  EXPECT_LT(RootsDistance(a, b), 1e-9);
  EXPECT_LT(RootsDistance(b, a), 1e-9);
}

TEST_F(LASolverMatrices, OneCoordinateGivesATwoByTwoApproximateMatrix) {
  TLASolver solver(nullptr);
  TProfiled Mp = Profiled({{2}}, true), Kp = Profiled({{50}}, false), Kc = Profiled({{50}}, false),
            Dp = Profiled({{4}}, false), S;
  for (double freqMax : {0.01, 100.0}) {
    ASSERT_TRUE(solver.GetLAApproximateSystemMatrix(Mp.get(), Dp.get(), Kp.get(), Kc.get(), S, freqMax, 0, 1));
    ASSERT_EQ(S->Size, 2);
    EXPECT_EQ(Entry(*S, 1, 2), 1);
    EXPECT_NEAR(Entry(*S, 2, 1), -25, 1e-12);
    EXPECT_NEAR(Entry(*S, 2, 2), -2, 1e-12);
  }
}

// ------------------------------------------------------------- failures

TEST_F(LASolverMatrices, ConstraintsThatCannotBeMetGiveFalseAndTheStateOfEntry) {
  // The guide lifted out of the crank-slider's reach: the loop cannot close.
  std::string text = CrankSliderText(100, 80);
  const std::string guide = "name=\"Guide\"; type=transl; bd1=\"Base0\"; bd2=\"Slider\"; \n  with jnt1dof; \n";
  const size_t at = text.find(guide);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + guide.size(), "    ro1x=; ro1y=; ro1z=1; ro2x=; ro2y=; ro2z=; \n");
  ASSERT_TRUE(OpenText(text));
  sim::GetSimSubsystem(1)->xss[2][1] = 0.5;
  const std::vector<double> moving = State();
  const int method = sim::IntegrationMethod;
  Shown.clear();
  EXPECT_FALSE(Solver->ComputeSelectedMatricies(M, D, C, Cc, true, true, true));
  EXPECT_EQ(Count(base::LocalisedStrings(base::SimulationErrorTextNumber(202, 0))), 1);
  EXPECT_EQ(State(), moving);
  EXPECT_EQ(sim::LinearizationMode, 0);
  EXPECT_FALSE(sim::LAComputing);
  EXPECT_EQ(sim::IntegrationMethod, method);
}

TEST_F(LASolverMatrices, TheElementWisePathIsRefused) {
  ASSERT_TRUE(OpenText(SampleText("SpringChainModel")));
  UsePPLinearization = true;
  Shown.clear();
  EXPECT_FALSE(Solver->ComputeSelectedMatricies(M, D, C, Cc, true, true, true));
  EXPECT_EQ(Count(base::LocalisedStrings(12640)), 1);
  EXPECT_FALSE(M);
}

// ------------------------------------------------------------- excitation loads

// A stand-in excitation: a force or moment at a point of a body.
class TTestExcitation : public TExcitationLoad {
 public:
  TExcitationType GetExcitationType() const override { return Type; }
  bool GetIsForce() const override { return IsForce; }
  sim::TSimCustomBody* GetSimBody() const override { return Body; }
  numerics::TVector3 GetPoint() const override { return At; }
  numerics::TVector3 GetEVector() const override { return Direction; }
  numerics::TVector3 GetEInert(int Index) const override { return Index == 1 ? Inert1 : Inert2; }
  double GetAmplitude() const override { return A; }
  double GetPhase() const override { return P; }
  TExcitationType Type = exctForce;
  bool IsForce = true;
  sim::TSimCustomBody* Body = nullptr;
  numerics::TVector3 At{0.0}, Direction{0.0}, Inert1{0.0}, Inert2{0.0};
  double A = 1, P = 0;
};

// The sine and cosine loads of each kind from the unit load of the first
// block along x: (1, 0) over the chain's two coordinates.
TEST_F(LASolverMatrices, TheHarmonicLoadsOfEachKind) {
  ASSERT_TRUE(OpenText(SampleText("SpringChainModel")));
  ASSERT_TRUE(Matrices());
  const double A = 2.5, P = 30, c = std::cos(P * M_PI / 180), s = std::sin(P * M_PI / 180);
  struct TCase {
    TExcitationType Type;
    std::vector<double> S, C;
  };
  // The unbalance turns from +x (first vector) to -x (second).
  const TCase cases[] = {{exctForce, {A * c, 0}, {A * s, 0}},
                         {exctKinematic, {0, 0}, {1, 0}},
                         {exctInertia, {(-c - s) * A, 0}, {(c - s) * A, 0}}};
  for (const TCase& k : cases) {
    TTestExcitation e;
    e.Type = k.Type;
    e.Body = sim::GetSimSubsystem(1)->ArrayOfBody.GetItem(1);
    e.Direction = numerics::TVector3(3, 0, 0);
    e.Inert1 = numerics::TVector3(1, 0, 0);
    e.Inert2 = numerics::TVector3(-1, 0, 0);
    e.A = A;
    e.P = P;
    Solver->GetKinematicExcitation(e);
    ASSERT_EQ(e.GEVectorS.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(e.GEVectorS[i], k.S[i], 1e-12) << k.Type << i;
      EXPECT_NEAR(e.GEVectorC[i], k.C[i], 1e-12) << k.Type << i;
    }
  }
}

// R . dq equals F . dr for the point's displacement dr of a move dq of the
// generalized coordinate, the loop kept closed (virtual work).
TEST_F(LASolverMatrices, TheExcitationLoadIsTheVirtualWorkOfTheForce) {
  ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
  ASSERT_TRUE(Solver->ComputeEquilibrium(false));
  sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int body = 1; body <= 3; ++body) {
    TTestExcitation e;
    e.Body = ss.ArrayOfBody.GetItem(body);
    ASSERT_TRUE(e.Body);
    e.At = numerics::TVector3(u(rng) * 0.2, u(rng) * 0.1, u(rng) * 0.1);
    const numerics::TVector3 dir(u(rng), u(rng), u(rng));
    std::vector<double> R;
    ASSERT_TRUE(Solver->ComputeExcitationLoad(e, dir, R));
    ASSERT_EQ(R.size(), 1u);
    // The force in global axes.
    const numerics::TVector3 F = e.Body->GetAi0Body().T_mul(dir.Normalized());
    // The point moved by the generalized coordinate, the loop closed.
    const int k = Solver->GenIndxVar[0];
    const std::vector<double> saved = State();
    auto point = [&](double dq) {
      ss.xss[1][k] += dq;
      EXPECT_TRUE(Solver->SatisfyConstraints());
      sim::ComputeTreeEquations(false, 1);
      numerics::TVector3 r(0.0);
      e.Body->GetBodyPoint(e.At, r, -1, false);
      ss.xss[1][k] -= dq;
      return r;
    };
    const double h = 1e-5, dq = u(rng);
    const numerics::TVector3 dr = point(h * dq).sub(point(-h * dq)).mul_r(1 / (2 * h));
    Solver->SatisfyConstraints();
    EXPECT_NEAR(R[0] * dq, F.mul(dr), 1e-6 * std::max(1.0, std::fabs(F.mul(dr)))) << body;
    (void)saved;
  }
}

}  // namespace
}  // namespace zq::linan::testing
