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
#include "bench/SourceStrings.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "numerics/DyxSt.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;

namespace {

// N masses of 1 kg on sliders along x, walls at 0 and N + 1, springs of
// 1000 N/m with dampers between neighbours.
std::string ChainText(int N) {
  std::string s =
      "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
      "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1;\n";
  for (int i = 1; i <= N; ++i)
    s += "with body" + std::to_string(i) + "; name=\"B" + std::to_string(i) +
         "\"; ppjoint=0;\n  m=1; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=;\n";
  for (int i = 1; i <= N; ++i)
    s += "with joint" + std::to_string(i) + "; name=\"J" + std::to_string(i) + "\"; type=transl; bd1=\"Base0\"; bd2=\"B" +
         std::to_string(i) + "\";\n  with jnt1dof;\n  e1x=1; e2x=1;\n  x0=" + std::to_string(i) + ";\n";
  for (int i = 1; i <= N + 1; ++i)
    s += "with bfrc; name=\"S" + std::to_string(i) + "\"; bd1=\"" + (i == 1 ? std::string("Base0") : "B" + std::to_string(i - 1)) +
         "\"; bd2=\"" + (i == N + 1 ? std::string("Base0") : "B" + std::to_string(i)) +
         "\";\n    ro1x=; ro1y=; ro1z=; ro2x=" + (i == N + 1 ? std::to_string(N + 1) : std::string()) +
         "; ro2y=; ro2z=;\nwith scalarforce; name=\"S" + std::to_string(i) +
         "\"; type=linear;\n  f0=0; k=1000; l0=1; d=2; q=0; w=0; a=0;\n";
  return s + "with end;\n";
}

void BM_AllMatricesAgainstRightHandSides(benchmark::State& state) {
  const int N = int(state.range(0));
  bench::PrepareUnattendedRuns();
  linan::ResetLAOptions();
  bench::TBenchModel model("zq-lasm-bench", ChainText(N));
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
