// Dense solvers, the general solve on a banded profile, the Newton solver
// and the scalar root finders. LAPACK's dgesv and Eigen's PartialPivLU are
// the references for the dense solves. Every solve works in place, so each iteration copies the system
// first (for LAPACK as well).

#include <benchmark/benchmark.h>

#include <Eigen/LU>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/PairTiming.h"
#include "numerics/AlgebraicEquations.h"
#include "numerics/Gauss.h"
#include "numerics/NonlinearSolver.h"
#include "numerics/ProfileMatrixSolver.h"
#include "numerics/RowMatrices.h"
#include "numerics/ScalarRootFinder.h"

// Times dense and banded linear solvers, a nonlinear system solve and scalar root searches, each
// in its own benchmark loop. The dense runs draw their matrix from one seeded generator, so for a
// given n they factor the same numbers, up to a transpose. Our solvers reach it through a holder
// that restores matrix and right-hand side before each solve, since the solve overwrites them. The
// paired runs hand such a solver, as a callable, to a shared template that alternates it with
// Eigen on the same system. The remaining benchmarks build their small problems themselves.
extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
                       int* info);

using namespace zq::numerics;

namespace {

// Row by row in one flat array. Off-diagonal entries lie in [-1, 1) and the added 2 puts the
// diagonal in [1, 3), which is not diagonal dominance for larger n, so pivoting still has work to
// do.
std::vector<double> RandomSystem(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> a(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (auto& v : a) v = u(gen);
  for (int i = 0; i < n; ++i) a[size_t(i) * size_t(n) + size_t(i)] += 2;
  return a;
}

// A row-pointer matrix and a right-hand side refilled from the dense values.
struct TSystem {
  int n;
  std::vector<double> values, rhs;
  MatrRPtr A, B;
  VectRPtr b;
  explicit TSystem(int size) : n(size), values(RandomSystem(size, 1)), rhs(size_t(size), 1.0) {
    AllocSquareMatrix(A, n);
    AllocRealMatrix(B, n, 1);
    AllocVec(b, n);
  }
  ~TSystem() {
    FreeSquareMatrix(A, n);
    FreeRealMatrix(B, n);
    FreeVec(b);
  }
  // Must run before each solve. Rows count from 1 here but from 0 in values: with n = 3, row i = 2
  // takes values[3] to values[5]. Both B and b are filled because GaussCalc takes the right-hand
  // side as a one-column matrix and the other solvers take a vector.
  void Refill() {
    for (int i = 1; i <= n; ++i) {
      std::memcpy(A[i].data(), values.data() + size_t(i - 1) * size_t(n), sizeof(double) * size_t(n));
      B[i][1] = rhs[size_t(i - 1)];
      b[i] = rhs[size_t(i - 1)];
    }
  }
};

void BM_GaussCalc(benchmark::State& state) {
  TSystem s(int(state.range(0)));
  for (auto _ : state) {
    // Inside the timed loop, so the reported time includes copying n*n values.
    s.Refill();
    int ok = 0;
    GaussCalc(s.A, s.B, s.n, 1, ok, 1e-14);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_GaussCalc)->Arg(50)->Arg(200)->Arg(500)->Arg(1000);

void BM_GaussJordanSolve(benchmark::State& state) {
  TSystem s(int(state.range(0)));
  for (auto _ : state) {
    s.Refill();
    int ok = 0;
    GaussJordanSolve(s.A, s.b, s.n, ok, 1e-14);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_GaussJordanSolve)->Arg(50)->Arg(200)->Arg(500);

void BM_ProfileMatrixSolverDense(benchmark::State& state) {
  TSystem s(int(state.range(0)));
  for (auto _ : state) {
    s.Refill();
    // Empty profile arrays stand where the banded benchmark passes first and last; the rows of A
    // are full.
    bool ok = ProfileMatrixSolver(s.n, s.A, s.b, 1e-14, VectIPtr(), VectIPtr(), pmsRowPivot);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_ProfileMatrixSolverDense)->Arg(50)->Arg(200)->Arg(500)->Arg(1000);

void BM_LapackDgesv(benchmark::State& state) {
  // LAPACK takes its arguments by address, so even the constant 1 needs a variable.
  const int n = int(state.range(0)), one = 1;
  const std::vector<double> values = RandomSystem(n, 1);
  std::vector<double> a(values.size()), b(static_cast<size_t>(n));
  std::vector<int> ipiv(static_cast<size_t>(n));
  for (auto _ : state) {
    a = values;  // the transpose of the same system: the same work
    // dgesv leaves the solution in b, so the ones must be restored along with the matrix.
    std::fill(b.begin(), b.end(), 1.0);
    int info = 0;
    dgesv_(&n, &one, a.data(), &n, ipiv.data(), b.data(), &n, &info);
    benchmark::DoNotOptimize(info);
  }
}
BENCHMARK(BM_LapackDgesv)->Arg(50)->Arg(200)->Arg(500)->Arg(1000);

void BM_EigenPartialPivLU(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<double> values = RandomSystem(n, 1);
  const Eigen::MatrixXd a = Eigen::Map<const Eigen::MatrixXd>(values.data(), n, n);
  const Eigen::VectorXd b = Eigen::VectorXd::Ones(n);
  // Sized up front so that the storage for the factors is not allocated in the loop.
  Eigen::PartialPivLU<Eigen::MatrixXd> lu(n);
  Eigen::VectorXd x(n);
  for (auto _ : state) {
    lu.compute(a);  // copies the matrix, as the others refill theirs
    x = lu.solve(b);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_EigenPartialPivLU)->Arg(50)->Arg(200)->Arg(500)->Arg(1000);

// --- pairs: ours and Eigen's PartialPivLU (factorisation and solve of one
// right-hand side) timed alternately in one benchmark; the counter "ratio"
// is ours / Eigen (see PairTiming.h), "ns_n3" ours over n^3, flat when the
// solve grows as n^3. range(0) = n.
template <class Ours>
void PairWithPartialPivLU(benchmark::State& state, Ours&& ours) {
  const int n = int(state.range(0));
  TSystem s(n);
  // Eigen's default storage is by columns, so mapping the row-ordered values {a, b, c, d} yields
  // rows (a, c) and (b, d). The transpose restores (a, b) and (c, d), the very system that ours
  // solves.
  const Eigen::MatrixXd a = Eigen::Map<const Eigen::MatrixXd>(s.values.data(), n, n).transpose();
  const Eigen::VectorXd b = Eigen::VectorXd::Ones(n);
  Eigen::PartialPivLU<Eigen::MatrixXd> lu(n);
  Eigen::VectorXd x(n);
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        // Before Start, to keep the copy out of our lap; Eigen's own copy happens within compute.
        s.Refill();
        lap.Start();
        ours(s);
      },
      [&](zq::bench::TLap&) {
        lu.compute(a);
        x = lu.solve(b);
        benchmark::DoNotOptimize(x.data());
      });
  // Needs the "ours" counter, so it follows TimePair. The factor 1e6 turns milliseconds into
  // nanoseconds: 4 ms at n = 200 gives 4e6 / 8e6 = 0.5. Starting from double(n) avoids int
  // overflow, which n*n*n would reach at n = 1291.
  state.counters["ns_n3"] = state.counters["ours"] * 1e6 / (double(n) * n * n);
}

void BM_PairProfileMatrixSolverEigen(benchmark::State& state) {
  PairWithPartialPivLU(state, [](TSystem& s) {
    bool ok = ProfileMatrixSolver(s.n, s.A, s.b, 1e-14, VectIPtr(), VectIPtr(), pmsRowPivot);
    benchmark::DoNotOptimize(ok);
  });
}

void BM_PairGaussCalcEigen(benchmark::State& state) {
  PairWithPartialPivLU(state, [](TSystem& s) {
    int ok = 0;
    GaussCalc(s.A, s.B, s.n, 1, ok, 1e-14);
    benchmark::DoNotOptimize(ok);
  });
}

void PairSizes(benchmark::internal::Benchmark* b) {
  b->Arg(200)->Arg(400)->Arg(600)->Arg(800)->Arg(1000)->Iterations(15)->Unit(benchmark::kMillisecond)->UseManualTime();
}
BENCHMARK(BM_PairProfileMatrixSolverEigen)->Apply(PairSizes);
BENCHMARK(BM_PairGaussCalcEigen)->Apply(PairSizes);

// The moment system of a cubic spline: tridiagonal on a banded profile.
void BM_ProfileMatrixSolverBanded(benchmark::State& state) {
  const int n = int(state.range(0));
  MatrRPtr M;
  VectIPtr first, last;
  VectRPtr x;
  AllocVec(x, n);
  for (auto _ : state) {
    // Matrix and profile are built and released in every pass, so the time covers allocation and
    // filling too; x is allocated once and only reset.
    AllocProfileMatrix(M, n, n, 2, first, last);
    for (int i = 1; i <= n; ++i) {
      // Elimination pivots run 4, 4 - 1/4 = 3.75, then down towards 3.73, well above the
      // neighbouring 1, so row pivoting finds no reason to swap.
      for (int j = first[i]; j <= last[i]; ++j) M[i][j] = i == j ? 4 : 1;
      x[i] = 1;
    }
    bool ok = ProfileMatrixSolver(n, M, x, 0, first, last, pmsRowPivot);
    benchmark::DoNotOptimize(ok);
    FreeProfileMatrix(M, n, first, last, false);
  }
  FreeVec(x);
}
BENCHMARK(BM_ProfileMatrixSolverBanded)->Arg(1000)->Arg(10000);

// Residuals vanish at X = (1, 1). A null J asks for the residuals alone. The determinant of J is
// 0*J[1][1] + 10 = 10 everywhere, so the Newton matrix is never singular.
void Rosenbrock(VectRPtr X, VectRPtr F, MatrRPtr J, void*, TNonlinearSystemData&) {
  F[1] = 10 * (X[2] - X[1] * X[1]);
  F[2] = 1 - X[1];
  if (!J) return;
  J[1][1] = -20 * X[1], J[1][2] = 10;
  J[2][1] = -1, J[2][2] = 0;
}

void BM_NewtonRosenbrock(benchmark::State& state) {
  auto init = [](TNonlinearSystemData& Data, void*) { Data.Tolerance = 1e-12; };
  for (auto _ : state) {
    // Set again in each pass, otherwise later solves would start from the previous result. Here F
    // = (-4.4, 2.2).
    double x[2] = {-1.2, 1};
    bool ok = SolveNonlinearSystem(Rosenbrock, 2, VectRPtr(x), nullptr, init);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_NewtonRosenbrock);

double Sine(double x, void*) { return std::sin(x); }

void BM_FindRootsSine(benchmark::State& state) {
  double roots[64];
  for (auto _ : state) {
    // Sine has 20 roots between -1 and 60, from 0 to 19 pi = 59.69, so the 64 slots suffice. The
    // benchmark argument only switches the boolean parameter.
    int n = FindRootsInInterval(Sine, nullptr, state.range(0) != 0, -1, 60, 1e-12, 0, roots, 64, 64, nullptr);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FindRootsSine)->Arg(0)->Arg(1);

void BM_SolveQuartic(benchmark::State& state) {
  double x1, x2, x3, x4, c = 0;
  for (auto _ : state) {
    // With c = 0 this is (x-1)(x-2)(x-3)(x-4).
    int n = SolveQuartic(1, -10, 35 + c, -50, 24, x1, x2, x3, x4);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(x4);
    // Alternating c between 0 and 1e-9 changes the input each pass, so the compiler cannot compute
    // the result once and reuse it.
    c = c == 0 ? 1e-9 : 0;
  }
}
BENCHMARK(BM_SolveQuartic);

}  // namespace

BENCHMARK_MAIN();
