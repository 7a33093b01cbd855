// The natural frequencies and modes of spring chains of N masses (each on a
// slider along x between two walls) from the matrices already formed
// (SkipEquilibrium): the Cholesky reduction of K with the mass matrix, the
// symmetric QR solve with every mode and the back substitution of the modes,
// against the QR solve alone on the reduced matrix (its copy made outside
// the lap). The "ratio" counter is the cost of the whole call over the QR
// solve: the reduction and the back substitution should add at most 30 %.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/SourceStrings.h"
#include "PairTiming.h"
#include "SpringChainText.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/GraphicObject.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "numerics/DyxLin.h"
#include "platform/rtl/StringList.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"

using namespace zq;

namespace {

void BM_FrequenciesAgainstQR(benchmark::State& state) {
  const int N = int(state.range(0));
  bench::PrepareUnattendedRuns();
  linan::InitLinearAnalysisUnit();
  linan::StartLinearMatricesModule();
  // The solver's workers wait for work by spinning: on a shared machine they
  // take the processor from what runs between two solves. One thread.
  numerics::LAUseThreads = false;
  bench::TBenchModel model("zq-lm-bench", bench::SpringChainText(N));
  if (!model.Opened) {
    state.SkipWithError(model.Error.c_str());
    return;
  }
  if (!linan::SolveStaticEquilibrium(1, false, true, true, false, {}, false, false, nullptr) ||
      sim::GetTreeInfo(1)->SizeGen != N) {
    state.SkipWithError("no matrices");
    return;
  }
  // The reduced matrix L^-1 K L^-T of the diagonal mass matrix.
  std::vector<double> reduced(size_t(N) * size_t(N));
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j)
      reduced[size_t(i - 1) * size_t(N) + size_t(j - 1)] =
          (linan::BMatr[i][j] + linan::BMatr[j][i]) / 2 / std::sqrt(linan::MMatr[i][i] * linan::MMatr[j][j]);
  numerics::MatrRPtr work = numerics::NewRealMatrix(N, N);
  numerics::MatrRPtr vectors = numerics::NewRealMatrix(N, N);
  std::vector<double> values(static_cast<size_t>(N)), w;
  linan::TSquareRows modes;
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        if (!linan::ComputeLinearMatrices(1, w, modes, true, -1, true, numerics::MatrRPtr(), nullptr))
          state.SkipWithError("no frequencies");
      },
      [&](bench::TLap& lap) {
        for (int i = 1; i <= N; ++i)
          for (int j = 1; j <= N; ++j) {
            work[i][j] = reduced[size_t(i - 1) * size_t(N) + size_t(j - 1)];
            vectors[i][j] = 0;  // the inverse iteration starts from what the rows hold
          }
        int count = N;
        double maxFrequency = -1;
        lap.Start();
        numerics::QREigenSolve(N, numerics::VectRPtr(values.data()), work, vectors, true, &count, &maxFrequency, true,
                               nullptr, nullptr);
      });
  numerics::DisposeRealMatrix(work, N);
  numerics::DisposeRealMatrix(vectors, N);
  linan::FreeLinearMatrices();
}
BENCHMARK(BM_FrequenciesAgainstQR)->Arg(200)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
