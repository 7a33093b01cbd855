// The dynamic pneumatic line: its Newton rows against forward differences
// of its right-hand side, its profile LU against a dense solve, and a line
// closed at one end, driven by a pressure step at its open end through the
// Park ODE solver, against acoustics: the step reaches the closed end after
// L/c with c = sqrt(n R T0), and the closed end rings at c/(4L).

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "modules/pneumatics/network/PSDynamicLine.h"
#include "numerics/DoHolets.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/integrators/ODESolver.h"

namespace zq::modules::pneumatics::testing {
namespace {

using numerics::MatrRPtr;
using numerics::VectRPtr;

constexpr double R = 287.058, T0 = 293.15, P0 = 101325;

// A dense n x n matrix of 1-based rows.
struct TDense {
  explicit TDense(int n) : n(n), data(size_t(n * n), 0.0), rows(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) rows[size_t(i)] = VectRPtr(data.data() + size_t(i * n));
  }
  MatrRPtr M() { return MatrRPtr(rows.data()); }
  double& operator()(int i, int j) { return data[size_t((i - 1) * n + (j - 1))]; }
  void Clear() { std::fill(data.begin(), data.end(), 0.0); }
  int n;
  std::vector<double> data;
  std::vector<VectRPtr> rows;
};

// x := A^-1 b by Gaussian elimination with partial pivoting (A copied).
std::vector<double> DenseSolve(TDense A, std::vector<double> b) {
  const int n = A.n;
  for (int c = 1; c <= n; ++c) {
    int p = c;
    for (int r = c + 1; r <= n; ++r)
      if (std::fabs(A(r, c)) > std::fabs(A(p, c))) p = r;
    for (int j = 1; j <= n; ++j) std::swap(A(c, j), A(p, j));
    std::swap(b[size_t(c - 1)], b[size_t(p - 1)]);
    for (int r = c + 1; r <= n; ++r) {
      const double f = A(r, c) / A(c, c);
      for (int j = c; j <= n; ++j) A(r, j) -= f * A(c, j);
      b[size_t(r - 1)] -= f * b[size_t(c - 1)];
    }
  }
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = n; i >= 1; --i) {
    double s = b[size_t(i - 1)];
    for (int j = i + 1; j <= n; ++j) s -= A(i, j) * x[size_t(j - 1)];
    x[size_t(i - 1)] = s / A(i, i);
  }
  return x;
}

// A line with a state away from rest: pressures falling along it, flows
// laminar at one end and turbulent (some near the sonic limit) elsewhere.
void SetBusyState(TPSDynamicLine& L) {
  const int N = L.NSegments();
  for (int i = 0; i <= N; ++i) {
    L.PArr[size_t(i)] = 2.5e5 - 1.1e4 * i + 3e3 * std::sin(1.3 * i);
    const double rho = L.Density(L.PArr[size_t(i)]);
    const double w = i == 0 ? 0.02 : i == N ? 285 * std::sqrt(L.dlN) : 3 + 40 * i;
    L.QArr[size_t(i)] = w * L.Area * rho;
  }
}

struct TJacobianCase {
  double n;
  bool atlas;
  TLineBaundaryCondition p, q;
};

// Each Newton row is the identity plus alpha times the derivative of the
// row's rate: (B(x + h e_j) - B(x)) / h over every variable j.
TEST(PSDynamicLine, RowsEqualForwardDifferencesOfTheRightHandSide) {
  const TJacobianCase cases[] = {{1, false, lbcNone, lbcNone},  {1, true, lbcNone, lbcNone},
                                 {1, false, lbcLeft, lbcRight}, {1, true, lbcBoth, lbcNone},
                                 {1.4, false, lbcNone, lbcNone}, {1.2, true, lbcRight, lbcLeft}};
  for (const auto& c : cases) {
    TPSDynamicLine L;
    L.Setup(2, 0.004, 0.01, c.n, 6, P0);
    L.AtlasFriction = c.atlas;
    // The Atlas coefficient takes the upstream state of the line's end
    // nodes, outside the block's variables: held here as in a system.
    if (c.atlas)
      L.UpstreamState = [](double& p1, double& rho1) {
        p1 = 2.6e5;
        rho1 = p1 / (R * T0);
      };
    L.PBaundaryCondition = c.p;
    L.QBaundaryCondition = c.q;
    L.SetIndices();
    SetBusyState(L);
    const int n = L.ODESize();
    const double alpha = 1e-3;
    TDense M(n);
    std::vector<double> B(static_cast<size_t>(n)), B1(static_cast<size_t>(n)), X(static_cast<size_t>(n));
    L.SetArrayFromPQ(VectRPtr(X.data()));
    L.ComputeEquations(alpha, M.M(), VectRPtr(B.data()), VectRPtr(), true);
    for (int j = 1; j <= n; ++j) {
      std::vector<double> Xh = X;
      const double h = std::max(1e-7 * std::fabs(X[size_t(j - 1)]), 1e-12);
      Xh[size_t(j - 1)] += h;
      TPSDynamicLine Lh = L;
      Lh.SetPQFromArray(VectRPtr(Xh.data()));
      TDense Mh(n);
      Lh.ComputeEquations(alpha, Mh.M(), VectRPtr(B1.data()), VectRPtr(), false);
      for (int k = 1; k <= n; ++k) {
        const double fd = (B1[size_t(k - 1)] - B[size_t(k - 1)]) / h;
        // The scale of the row's entries, in the units of column j.
        double scale = 0;
        for (int l = 1; l <= n; ++l)
          scale = std::max(scale, std::fabs(M(k, l) - (k == l)) * std::fabs(X[size_t(l - 1)]) /
                                      std::max(std::fabs(X[size_t(j - 1)]), 1e-30));
        EXPECT_NEAR(M(k, j) - (k == j), fd, 1e-6 * scale)
            << "n " << c.n << " atlas " << c.atlas << " bc " << c.p << c.q << " row " << k << " col " << j;
      }
    }
  }
}

// The rows declared by the profiles hold every entry the block writes, and
// the profile LU of the block's matrix solves as a dense elimination does.
TEST(PSDynamicLine, ProfileLUEqualsADenseSolve) {
  const TLineBaundaryCondition bcs[][2] = {{lbcLeft, lbcRight}, {lbcNone, lbcNone}, {lbcBoth, lbcNone}};
  for (const auto& bc : bcs) {
    TPSDynamicLine L;
    L.Setup(2, 0.004, 0.01, 1, 9, P0);
    L.PBaundaryCondition = bc[0];
    L.QBaundaryCondition = bc[1];
    L.SetIndices();
    SetBusyState(L);
    const int n = L.ODESize();
    TDense M(n);
    std::vector<double> B(static_cast<size_t>(n));
    L.ComputeEquations(2e-4, M.M(), VectRPtr(B.data()), VectRPtr(), true);
    std::vector<int> RowStart, ColStart;
    L.SetMatrixProfiles(RowStart, ColStart);
    ASSERT_GE(int(RowStart.size()), n + 1);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        if (M(i, j) != 0) {
          if (j < i) EXPECT_LE(RowStart[size_t(i)], j) << "row " << i << " col " << j;
          if (i < j) EXPECT_LE(ColStart[size_t(j)], i) << "row " << i << " col " << j;
        }
    const std::vector<double> xd = DenseSolve(M, B);
    std::vector<int32_t> rs(RowStart.begin() + 1, RowStart.begin() + 1 + n), cs(ColStart.begin() + 1,
                                                                               ColStart.begin() + 1 + n);
    std::vector<double> x = B;
    numerics::Vec3RPtr b3{};
    b3[1] = VectRPtr(x.data());
    int status = 0;
    numerics::ProfileLUSolve(M.M(), b3, n, 1, status, numerics::VectIPtr(rs.data()), numerics::VectIPtr(cs.data()),
                             numerics::VectIPtr(), false, true);
    ASSERT_EQ(status, 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[size_t(i)], xd[size_t(i)], 1e-9 * (std::fabs(xd[size_t(i)]) + 1e-12));
  }
}

// A line open at node 0 to a pressure that steps up by dp (rise time tau)
// and closed at node N, through the Park solver; returns the closed end's
// pressure over time.
struct TClosedLineRun {
  std::vector<double> t, pEnd;
};

TClosedLineRun RunClosedLine(double Length, double D, int N, double dp, double tEnd) {
  sim::SimulationErrorCode = 0;
  TPSDynamicLine L;
  L.Setup(Length, D, 0, 1, N, P0);
  L.PBaundaryCondition = lbcLeft;
  L.QBaundaryCondition = lbcRight;
  L.SetIndices();
  const int n = L.ODESize();
  EXPECT_EQ(n, 2 * N);
  sim::TODESolver S(n);
  L.SetArrayFromPQ(S.X);
  S.SolverStart();
  L.SetWeights(S.Weights, 30);
  S.SolverError = 1e-5;
  S.NConstStepMin = 3;
  S.NIterMax = 6;
  S.MaxStep = 2e-5;
  TDense M(n);
  std::vector<double> B(static_cast<size_t>(n));
  const double tau = 2e-5;
  std::vector<int> RowStart, ColStart;
  L.SetMatrixProfiles(RowStart, ColStart);
  std::vector<int32_t> rs(RowStart.begin() + 1, RowStart.begin() + 1 + n),
      cs(ColStart.begin() + 1, ColStart.begin() + 1 + n);
  S.onDoSolution = [&](sim::TODESolver* s) {
    L.PArr[0] = P0 + dp * (1 - std::exp(-s->Time / tau));
    L.SetPQFromArray(s->pred);
    const bool first = s->NIter == 1;
    if (first) M.Clear();
    L.ComputeEquations(s->Galpha, M.M(), VectRPtr(B.data()), s->fCorr1, first);
    numerics::Vec3RPtr b3{};
    b3[1] = VectRPtr(B.data());
    int status = 0;
    numerics::ProfileLUSolve(M.M(), b3, n, 1, status, numerics::VectIPtr(rs.data()), numerics::VectIPtr(cs.data()),
                             numerics::VectIPtr(), false, first);
    if (status != 0) sim::SimulationErrorCode = 1000;
    for (int k = 1; k <= n; ++k) s->DeltaX[k] = -B[size_t(k - 1)];
  };
  TClosedLineRun run;
  run.t.push_back(0);
  run.pEnd.push_back(P0);
  while (S.Time < tEnd && sim::SimulationErrorCode == 0) {
    S.DoStep();
    run.t.push_back(S.Time);
    run.pEnd.push_back(S.X[L.PIndex[size_t(N)]]);
  }
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  return run;
}

// The times at which p rises through level (linear between samples).
std::vector<double> UpCrossings(const TClosedLineRun& r, double level) {
  std::vector<double> out;
  for (size_t i = 1; i < r.t.size(); ++i)
    if (r.pEnd[i - 1] < level && r.pEnd[i] >= level)
      out.push_back(r.t[i - 1] + (level - r.pEnd[i - 1]) / (r.pEnd[i] - r.pEnd[i - 1]) * (r.t[i] - r.t[i - 1]));
  return out;
}

// The step doubles at the closed end: it passes the step's own height when
// the front arrives, L/c after the step, within two segment times.
TEST(PSDynamicLine, AStepReachesTheClosedEndAfterLOverC) {
  const double L = 2, c = std::sqrt(1 * R * T0);
  ASSERT_NEAR(c, 290.1, 0.05);
  const int N = 15;
  const double dp = 0.1 * P0;
  const TClosedLineRun run = RunClosedLine(L, 0.02, N, dp, 0.012);
  const std::vector<double> up = UpCrossings(run, P0 + dp);
  ASSERT_FALSE(up.empty());
  EXPECT_NEAR(up.front(), L / c, 2 * L / N / c);
  // Before the front arrives the closed end stays at rest.
  for (size_t i = 0; i < run.t.size() && run.t[i] < 0.5 * L / c; ++i) EXPECT_NEAR(run.pEnd[i], P0, 1e-3 * dp);
}

// A small step rings the closed end at the lowest organ-pipe frequency of
// a line closed at one end. The pressure rows take backward and the flow
// rows forward differences, so each flow lies half a segment beyond its
// node and the closed end's zero flow at L + L/(2N): the lowest mode of the
// discrete line is c / (4 (L + L/(2N))), 3 % below c / (4 L) = 36.3 Hz for
// L = 2 m and N = 15, and within 1 % of it for N = 60.
TEST(PSDynamicLine, AClosedLineRingsAtAQuarterWaveResonance) {
  const double L = 2, c = std::sqrt(R * T0), f = c / (4 * L);
  ASSERT_NEAR(f, 36.3, 0.05);
  const double dp = 0.01 * P0;
  for (int N : {15, 60}) {
    const TClosedLineRun run = RunClosedLine(L, 0.02, N, dp, 0.16);
    const std::vector<double> up = UpCrossings(run, P0 + dp);
    ASSERT_GE(up.size(), 5u);
    const double measured = 4 / (up[4] - up[0]);
    const double discrete = c / (4 * (L + L / (2 * N)));
    EXPECT_NEAR(measured, discrete, 0.01 * discrete) << N;
    EXPECT_NEAR(measured, f, (N == 15 ? 0.045 : 0.01) * f) << N;
  }
}

// The air of the line: the trapezoidal sum of rho over the segments, at
// rest p A L / (R T0) for n = 1.
TEST(PSDynamicLine, AirMassAtRestIsTheGasLawsMass) {
  TPSDynamicLine L;
  L.Setup(3, 0.01, 0, 1, 7, P0);
  for (double& p : L.PArr) p = 3e5;
  const double A = std::acos(-1.0) * 0.01 * 0.01 / 4;
  EXPECT_NEAR(L.GetAirMass(), 3e5 * A * 3 / (R * T0), 1e-12 * 3e5 * A * 3 / (R * T0));
  L.Setup(3, 1e-4, 0, 1, 7, P0);  // 0.1 mm: disabled
  EXPECT_FALSE(L.Enabled());
  EXPECT_EQ(L.ODESize(), 0);
  EXPECT_EQ(L.GetAirMass(), 0);
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing

namespace zq::modules::pneumatics::testing {
namespace {

// Bad parameters are taken as the nearest sound ones: fewer than one
// segment as one, a reference pressure of 0 as 101325 Pa (so that
// rho = p / (R T0) there), an exponent below 0.1 as 1.
TEST(PSDynamicLine, BadParametersAreTakenAsSoundOnes) {
  struct {
    int N;
    double PStat, n;
    int NExpected;
    double PStatExpected, nExpected;
  } cases[] = {{0, 101325, 1, 1, 101325, 1}, {-3, 0, 0.05, 1, 101325, 1},
               {4, 2e5, 1.4, 4, 2e5, 1.4},    {1, 0, -1, 1, 101325, 1}};
  for (const auto& c : cases) {
    TPSDynamicLine L;
    L.Setup(2, 0.004, 0, c.n, c.N, c.PStat);
    EXPECT_EQ(L.NSegments(), c.NExpected);
    EXPECT_EQ(L.PArr.size(), size_t(c.NExpected + 1));
    EXPECT_EQ(L.PStat, c.PStatExpected);
    EXPECT_EQ(L.dlN, c.nExpected);
    const double rho = c.PStatExpected / (R * T0);
    EXPECT_NEAR(L.Density(c.PStatExpected), rho, 1e-12 * rho);
    // Away from the reference pressure the polytropic law p / rho^n holds.
    const double p = 3 * c.PStatExpected;
    EXPECT_NEAR(L.Density(p), rho * std::pow(3.0, 1 / c.nExpected), 1e-12 * rho);
    L.PBaundaryCondition = lbcBoth;
    L.SetIndices();
    EXPECT_EQ(L.ODESize(), 2 * c.NExpected) << c.N;
  }
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
