// The static equilibrium's Jacobian over vertical spring chains of N masses
// (each on its own slide, springs between neighbours): its N columns at the
// equilibrium (each a perturbed coordinate, the constraints met again, the
// reduced residual, the coordinates put back) against N residual
// evaluations with their reduction to the generalized coordinates, the work
// the Jacobian cannot do without.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/SourceStrings.h"
#include "PairTiming.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/rtl/StringList.h"
#include "graphics/GraphicObject.h"
#include "linan/LASolverState.h"
#include "linan/StaticEquilibrium.h"
#include "linan/TreeCoordinates.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"

using namespace zq;

namespace {


std::string Num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// N masses of 1 kg hanging in a chain of springs (k 1000 N/m, length 0.4)
// from the base, started at their equilibrium.
std::string ChainText(int N) {
  std::string s =
      "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
      "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1;\n";
  std::vector<double> z(static_cast<size_t>(N));
  double above = 0;
  for (int i = 0; i < N; ++i) {
    z[size_t(i)] = above - 0.4 - (N - i) * 9.81 / 1000;
    above = z[size_t(i)];
  }
  for (int i = 1; i <= N; ++i)
    s += "with body" + std::to_string(i) + "; name=\"M" + std::to_string(i) +
         "\"; ppjoint=0;\n  m=1; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=;\n";
  for (int i = 1; i <= N; ++i)
    s += "with joint" + std::to_string(i) + "; name=\"J" + std::to_string(i) +
         "\"; type=transl; bd1=\"Base0\"; bd2=\"M" + std::to_string(i) + "\";\n  with jnt1dof;\n  e1z=1; e2z=1;\n  x0=" +
         Num(z[size_t(i - 1)]) + ";\n";
  for (int i = 1; i <= N; ++i)
    s += "with bfrc; name=\"S" + std::to_string(i) + "\"; bd1=\"" + (i == 1 ? std::string("Base0") : "M" + std::to_string(i - 1)) +
         "\"; bd2=\"M" + std::to_string(i) +
         "\";\n    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=;\nwith scalarforce; name=\"S" + std::to_string(i) +
         "\"; type=linear;\n  f0=0; k=1000; l0=0.4; d=0; q=0; w=0; a=0;\n";
  return s + "with end;\n";
}

void BM_EquilibriumJacobian(benchmark::State& state) {
  const int N = int(state.range(0));
  bench::PrepareUnattendedRuns();
  bench::TBenchModel model("zq-eq-bench", ChainText(N));
  if (!model.Opened) {
    state.SkipWithError(model.Error.c_str());
    return;
  }
  linan::TSubsystemVectors v;
  std::vector<double> r;
  // The equilibrium once: it leaves the markers of the free coordinates and
  // the copies the columns restore the coordinates from.
  if (!linan::SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr)) {
    state.SkipWithError("no equilibrium");
    return;
  }
  sim::TTreeInfo& tree = *sim::GetTreeInfo(1);
  const int n = tree.SizeGen;
  const std::vector<linan::TFreeCoordinate> free = linan::FreeCoordinates(tree, n);
  std::vector<double> r0;
  {
    int count = 0;
    linan::ComputeStaticResidual(1, v, true, -1, {});
    linan::ReduceResidualToGeneralized(1, v, r0, count);
  }
  numerics::MatrRPtr jacobian = numerics::NewRealMatrix(n, n);
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        if (!linan::CoordinateColumns(1, free, r0, {}, jacobian, [](int) { return true; }))
          state.SkipWithError("no Jacobian");
      },
      [&](bench::TLap& lap) {
        linan::ConstraintsPresent = false;
        lap.Start();
        for (int i = 0; i < N; ++i) {
          int count = 0;
          linan::ComputeStaticResidual(1, v, true, -1, {});
          linan::ReduceResidualToGeneralized(1, v, r, count);
        }
      });
  numerics::DisposeRealMatrix(jacobian, n);
  linan::FreeLinearMatrices();
}
BENCHMARK(BM_EquilibriumJacobian)->Arg(50)->Arg(200)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
