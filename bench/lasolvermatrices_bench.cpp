// The solver object's ComputeAllMatrices (mass, damping, stiffness and the
// stiffness at rest) of spring chains of N masses, against what it is made
// of: the preparation, 3N + 2 right-hand sides of the generalized forces and
// the mass projection, timed in the same iteration. The "ratio" counter is
// the cost of the call over that reference: the bookkeeping of the columns
// (perturbation, reduction, restoring) should add at most 30 %.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PairTiming.h"
#include "SpringChainText.h"
#include "bench/SourceStrings.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "numerics/DyxSt.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;

namespace {

void BM_AllMatricesAgainstRightHandSides(benchmark::State& state) {
  const int N = int(state.range(0));
  bench::PrepareUnattendedRuns();
  linan::ResetLAOptions();
  bench::TBenchModel model("zq-lasm-bench", bench::SpringChainText(N, 2));
  if (!model.Opened) {
    state.SkipWithError(model.Error.c_str());
    return;
  }
  linan::TLASolver solver(nullptr);
  numerics::MatrRPtr M = numerics::NewRealMatrix(N, N), D = numerics::NewRealMatrix(N, N),
                     C = numerics::NewRealMatrix(N, N), Cc = numerics::NewRealMatrix(N, N);
  if (!solver.ComputeAllMatrices(M, D, C, Cc, true, true, true) || solver.GeneralizedSize() != N) {
    state.SkipWithError("no matrices");
    return;
  }
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        if (!solver.ComputeAllMatrices(M, D, C, Cc, true, true, true)) state.SkipWithError("no matrices");
      },
      [&](bench::TLap& lap) {
        lap.Start();
        sim::LinearizationMode = 2;
        if (!solver.PrepareLAComputation()) state.SkipWithError("not prepared");
        solver.ComputeConstraintMatrices(true);
        solver.ComputeMassMatrix(M);
        for (int k = 0; k < 3 * N + 2; ++k) solver.ComputeRightHandSide(&solver.B1, true, -1, {});
        solver.FinishLAComputation();
        sim::LinearizationMode = 0;
      });
  for (numerics::MatrRPtr* X : {&M, &D, &C, &Cc}) numerics::DisposeRealMatrix(*X, N);
}
BENCHMARK(BM_AllMatricesAgainstRightHandSides)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
