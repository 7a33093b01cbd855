// The forced-vibration analysis of a chain of 1 000 masses (springs and
// dampers between neighbours) under one force, at 100 frequencies, against
// what each frequency needs at the least: one complex profile LU of the
// banded system and two solves with it (the refill of the matrix between
// frequencies left out of the reference's time). The "ratio" counter is the
// analysis over that reference: filling the system, the load vectors and
// the result file should add at most 50 %.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PairTiming.h"
#include "SpringChainText.h"
#include "bench/SourceStrings.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/VibrationSolver.h"
#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"

using namespace zq;

namespace {

void BM_VibrationAgainstComplexLU(benchmark::State& state) {
  const int N = 1000, F = 100;
  bench::PrepareUnattendedRuns();
  linan::ResetLAOptions();
  bench::TBenchModel model("zq-vib-bench", bench::SpringChainText(N, 2));
  if (!model.Opened) {
    state.SkipWithError(model.Error.c_str());
    return;
  }
  linan::TLASolver solver(nullptr);
  linan::ActiveLASolver = &solver;
  std::unique_ptr<numerics::TMatrixProfiled> M, D, C, Cc;
  if (!solver.ComputeSelectedMatricies(M, D, C, Cc, true, true, false) || M->Size != N) {
    state.SkipWithError("no matrices");
    return;
  }
  linan::TVibrationSolver vibration;
  vibration.M = M.get();
  vibration.D = D.get();
  vibration.C = C.get();
  vibration.FrequencyList = "0.1,10[" + std::to_string(F) + "]";
  // The reference's banded system: rows from the column before the
  // diagonal, columns from the row before it.
  linan::TSquareRows re(N), im(N);
  std::vector<int32_t> start(static_cast<size_t>(N)), end(static_cast<size_t>(N));
  for (int i = 1; i <= N; ++i) {
    start[size_t(i - 1)] = std::max(1, i - 1);
    end[size_t(i - 1)] = std::min(N, i + 1);
  }
  const numerics::VectIPtr rows(start.data()), ends(end.data());
  std::vector<double> br(static_cast<size_t>(N)), bi(static_cast<size_t>(N));
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        if (!vibration.DoVibrationAnalysis(nullptr)) state.SkipWithError("no analysis");
      },
      [&](bench::TLap& lap) {
        std::chrono::steady_clock::duration spent{};
        for (int f = 0; f < F; ++f) {
          const double w = 2 * M_PI * (0.1 + 0.1 * f);
          for (int i = 1; i <= N; ++i)
            for (int j = start[size_t(i - 1)]; j <= end[size_t(i - 1)]; ++j) {
              re[i][j] = C->Matrix[i][j] - w * w * M->Matrix[i][j];
              im[i][j] = w * D->Matrix[i][j];
            }
          std::fill(br.begin(), br.end(), 1.0);
          std::fill(bi.begin(), bi.end(), 0.0);
          const auto t0 = std::chrono::steady_clock::now();
          int status = 0;
          numerics::ComplexProfileDecompose(re.M(), im.M(), N, status, rows, rows, false, false);
          numerics::Vec3RPtr r{}, i{};
          r[1] = numerics::VectRPtr(br.data());
          i[1] = numerics::VectRPtr(bi.data());
          for (int k = 0; k < 2; ++k)
            numerics::ComplexProfileSolve(re.M(), im.M(), r, i, N, 1, status, rows, rows, ends, false, false, false,
                                          false);
          spent += std::chrono::steady_clock::now() - t0;
        }
        lap.Begin = std::chrono::steady_clock::now() - spent;
      },
      1e3 / F);
  linan::ActiveLASolver = nullptr;
}
BENCHMARK(BM_VibrationAgainstComplexLU)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
