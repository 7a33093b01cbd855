// One Newton iteration of a dynamic pneumatic line of N segments: its rows
// and right-hand side, then the profile LU decomposition and solve of the
// 2N equations, for N = 100, 1 000 and 10 000. The matrix is stored as a
// band of eight columns around the diagonal, which holds the block's
// profile and its fill-in. Beside it, the reference: a tridiagonal
// (Thomas) solve of the same size, linear in N. The fitted complexity of
// the iteration should stay near N (a growth exponent of at most 1.2).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "modules/pneumatics/network/PSDynamicLine.h"
#include "numerics/DoHolets.h"

using namespace zq::modules::pneumatics;
using zq::numerics::MatrRPtr;
using zq::numerics::VectIPtr;
using zq::numerics::VectRPtr;

namespace {

constexpr int kWidth = 8, kHalf = 4;  // row k holds columns k-4 .. k+3

struct TBandMatrix {
  explicit TBandMatrix(int n) : buf(size_t(n + 2) * kWidth, 0.0), rows(static_cast<size_t>(n)) {
    // Element j of row k is buf[k*W + (j - k) + H].
    for (int k = 1; k <= n; ++k) rows[size_t(k - 1)] = VectRPtr(buf.data() + size_t(k * (kWidth - 1) + kHalf + 1));
  }
  MatrRPtr M() { return MatrRPtr(rows.data()); }
  std::vector<double> buf;
  std::vector<VectRPtr> rows;
};

void BM_DynamicLineIteration(benchmark::State& state) {
  const int N = int(state.range(0));
  TPSDynamicLine L;
  L.Setup(2 * N / 15.0, 0.004, 0.01, 1, N, 101325);
  L.PBaundaryCondition = lbcLeft;
  L.QBaundaryCondition = lbcRight;
  L.SetIndices();
  for (int i = 0; i <= N; ++i) {
    L.PArr[size_t(i)] = 101325 * (1.1 - 0.1 * i / N);
    L.QArr[size_t(i)] = i < N ? 1e-4 : 0;
  }
  const int n = L.ODESize();
  std::vector<int> RowStart, ColStart;
  L.SetMatrixProfiles(RowStart, ColStart);
  std::vector<int32_t> rs(RowStart.begin() + 1, RowStart.begin() + 1 + n),
      cs(ColStart.begin() + 1, ColStart.begin() + 1 + n), re(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) re[size_t(k - 1)] = std::min(n, k + kWidth - kHalf - 1);
  TBandMatrix M(n);
  std::vector<double> B(static_cast<size_t>(n));
  for (auto _ : state) {
    std::fill(M.buf.begin(), M.buf.end(), 0.0);
    L.ComputeEquations(1e-4, M.M(), VectRPtr(B.data()), VectRPtr(), true);
    zq::numerics::Vec3RPtr b3{};
    b3[1] = VectRPtr(B.data());
    int status = 0;
    zq::numerics::ProfileLUSolve(M.M(), b3, n, 1, status, VectIPtr(rs.data()), VectIPtr(cs.data()),
                                 VectIPtr(re.data()), false, true);
    if (status != 0) state.SkipWithError("singular");
    benchmark::DoNotOptimize(B.data());
  }
  state.SetComplexityN(N);
}
BENCHMARK(BM_DynamicLineIteration)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

// Reference: a tridiagonal system of 2N equations by the Thomas algorithm.
void BM_TridiagonalReference(benchmark::State& state) {
  const int n = 2 * int(state.range(0));
  std::vector<double> a(static_cast<size_t>(n), -1), b(static_cast<size_t>(n), 4), c(static_cast<size_t>(n), -1), d(static_cast<size_t>(n), 1), cp(static_cast<size_t>(n)),
      dp(static_cast<size_t>(n));
  for (auto _ : state) {
    cp[0] = c[0] / b[0];
    dp[0] = d[0] / b[0];
    for (int i = 1; i < n; ++i) {
      const double m = b[size_t(i)] - a[size_t(i)] * cp[size_t(i - 1)];
      cp[size_t(i)] = c[size_t(i)] / m;
      dp[size_t(i)] = (d[size_t(i)] - a[size_t(i)] * dp[size_t(i - 1)]) / m;
    }
    for (int i = n - 2; i >= 0; --i) dp[size_t(i)] -= cp[size_t(i)] * dp[size_t(i + 1)];
    benchmark::DoNotOptimize(dp.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TridiagonalReference)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
