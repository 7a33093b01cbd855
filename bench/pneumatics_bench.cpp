// Compute of a pneumatic system on chains of 10 to 1000 rigid chambers
// joined by orifices: the time per Newton pass and the heap allocations per
// computation (none may be made). The program's own solve (dense up to a few
// dozen equations, in profile form beyond) beside the same computation
// solved dense at every size, and the dense Gauss-Jordan solve alone, whose
// cost grows as n^3.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CountedAllocations.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "numerics/Gauss.h"

namespace {

using namespace zq::modules::pneumatics;

// A chain of N chambers of 10 l, their gauge pressures falling from 0.5 MPa
// to 0 along the chain, each joined to the next by a 3 mm orifice; started,
// with a step of 1 ms.
struct TChain {
  TPneumaticSystem S;
  explicit TChain(int N, bool Dense = false) {
    if (Dense) S.ProfileFrom = 1 << 30;
    S.TreeTimes = [] { return TPSStepTimes{0.001, 0, 0.001}; };
    for (int i = 0; i < N; ++i) {
      S.RigidChamberList.push_back(std::make_unique<TPSRigidChamber>(&S));
      S.RigidChamberList.back()->SetVolume(0.01);
      S.RigidChamberList.back()->Pressure0 = 500000.0 * (N - 1 - i) / (N - 1);
    }
    for (int i = 0; i + 1 < N; ++i) {
      S.OrificeList.push_back(std::make_unique<TPSOrifice>(&S));
      TPSOrifice& o = *S.OrificeList.back();
      o.fData = {3, 1, 0.528};
      o.SetNode(1, S.RigidChamberList[size_t(i)].get());
      o.SetNode(2, S.RigidChamberList[size_t(i + 1)].get());
    }
    S.SimulationStart(true);
  }
};

void Compute(benchmark::State& State, bool Dense) {
  TChain chain(int(State.range(0)), Dense);
  long passes = 0, allocations = 0, computations = 0;
  for (auto _ : State) {
    // A new step from the state reached: the Newton iteration has work.
    chain.S.SingleStepEnd();
    allocations += AllocationsOf([&] { chain.S.Compute(); });
    passes += chain.S.LastIterations;
    ++computations;
  }
  State.counters["passes_per_compute"] = double(passes) / double(computations);
  State.counters["allocations_per_compute"] = double(allocations) / double(computations);
  State.counters["time_per_pass"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  State.counters["profile_form"] = chain.S.ProfileSolve() ? 1 : 0;
  State.counters["dense_fallbacks"] = chain.S.DenseFallbacks;
}

void BM_Compute(benchmark::State& State) { Compute(State, false); }
BENCHMARK(BM_Compute)->Arg(10)->Arg(40)->Arg(160)->Arg(400)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The reference: the same computation solved dense at every size.
void BM_ComputeDense(benchmark::State& State) { Compute(State, true); }
BENCHMARK(BM_ComputeDense)->Arg(10)->Arg(40)->Arg(160)->Arg(400)->Unit(benchmark::kMicrosecond);

// The dense solve alone, of the same sizes.
void BM_DenseSolve(benchmark::State& State) {
  const int n = int(State.range(0));
  const size_t size = static_cast<size_t>(n);
  std::vector<std::vector<double>> rows(size, std::vector<double>(size));
  std::vector<zq::numerics::VectRPtr> ptrs(size);
  std::vector<double> b(size);
  for (auto _ : State) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) rows[size_t(i)][size_t(j)] = i == j ? 4 : (i - j == 1 || j - i == 1 ? -1 : 0);
      ptrs[size_t(i)] = zq::numerics::VectRPtr(rows[size_t(i)].data());
      b[size_t(i)] = 1;
    }
    int ok = 1;
    zq::numerics::GaussJordanSolve(zq::numerics::MatrRPtr(ptrs.data()), zq::numerics::VectRPtr(b.data()), n, ok, 0);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_DenseSolve)->Arg(10)->Arg(40)->Arg(160)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
