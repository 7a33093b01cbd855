// The leaf-first body sequence of a subsystem on body trees of N bodies
// (chains and random trees; expected to grow as N log N), and as the
// reference the incidence-table construction (bodies × joints entries, the
// first row with one entry taken at every position), which grows as N².

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "numerics/RowMatrices.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/tests/IncidenceTable.h"

using namespace zq;
using namespace zq::sim;
using zq::sim::testing::TableSequence;

namespace {

enum TShape { Chain = 0, Random = 1 };

// A subsystem whose body i hangs on joint i from a parent numbered below it:
// the previous body (a chain) or any earlier one.
void LoadTree(TSimSubsystem& ss, int n, TShape Shape) {
  std::mt19937 rng(11);
  ss.SetTreeCounts(n, n, n, n);
  ss.SimJointList.Clear();
  numerics::FreeIntVec(ss.Body_hinge);
  numerics::AllocIntVec(ss.Body_hinge, n);
  for (int i = 1; i <= n; ++i) {
    auto* joint = new TSimJoint();
    std::uniform_int_distribution<int> any(0, i - 1);
    joint->jBody1 = Shape == Chain ? i - 1 : any(rng);
    joint->jBody2 = i;
    ss.SimJointList.Add(joint);
    ss.Body_hinge[i] = i;
  }
}

template <TShape Shape>
void SetBodySequence(benchmark::State& state) {
  const int n = int(state.range(0));
  TSimSubsystem ss;
  LoadTree(ss, n, Shape);
  for (auto _ : state) {
    ss.SetBodySequence();
    benchmark::DoNotOptimize(ss.BodySequence.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK_TEMPLATE(SetBodySequence, Chain)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(7500)->Arg(10000)->Complexity();
BENCHMARK_TEMPLATE(SetBodySequence, Random)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(7500)->Arg(10000)->Complexity();

template <TShape Shape>
void IncidenceTable(benchmark::State& state) {
  const int n = int(state.range(0));
  TSimSubsystem ss;
  LoadTree(ss, n, Shape);
  ss.SetBodySequence();
  if (TableSequence(ss) != ss.BodySequence) state.SkipWithError("the sequences differ");
  for (auto _ : state) {
    std::vector<int> seq = TableSequence(ss);
    benchmark::DoNotOptimize(seq.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK_TEMPLATE(IncidenceTable, Chain)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Complexity();
BENCHMARK_TEMPLATE(IncidenceTable, Random)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
