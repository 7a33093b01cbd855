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

// The bodies' ways to the base and their coordinate lists: the layout the
// input model reads (one way step per body), then every body's coordinates.
// The reference keeps the ways as a bodies × joints table of coordinate
// counts, walked body by body, and reads every row in full; it grows as N²
// in time and memory (400 MB at 10 000 bodies), so it runs on smaller trees.
std::vector<int> Parents(int n, TShape Shape) {
  std::mt19937 rng(11);
  std::vector<int> parent(size_t(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    std::uniform_int_distribution<int> any(0, i - 1);
    parent[size_t(i)] = Shape == Chain ? i - 1 : any(rng);
  }
  return parent;
}

void BodyWays(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<int> parent = Parents(n, Random);
  TSimSubsystem ss;
  ss.SetTreeCounts(n, n, n, n);
  for (int b = 0; b <= n; ++b) ss.ArrayOfBody.Add(new TSimRigidBody());
  size_t entries = 0;
  for (auto _ : state) {
    ss.InputModel();
    for (int i = 1; i <= n; ++i) {
      ss.SimJointList.Get(i - 1)->sCoorIndex = i - 1;
      ss.WaySteps[size_t(i)] = {i, 1, parent[size_t(i)]};
    }
    ss.ComputeBodyCoordinates();
    entries = 0;
    for (int b = 1; b <= n; ++b) entries += ss.ArrayOfBody.Get(b)->CoordArray.size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["way_bytes"] = double(ss.WaySteps.capacity() * sizeof(TSimSubsystem::TWayStep));
  state.counters["coords"] = double(entries);
  state.SetComplexityN(n);
}
BENCHMARK(BodyWays)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(7500)->Arg(10000)->Complexity();

void WayTable(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<int> parent = Parents(n, Random);
  std::vector<std::vector<int>> coords(size_t(n) + 1);
  size_t entries = 0;
  for (auto _ : state) {
    std::vector<int> way(size_t(n) * size_t(n), 0);  // row b-1, column j-1
    for (int b = 1; b <= n; ++b)
      for (int body = b; body > 0; body = parent[size_t(body)]) way[size_t(b - 1) * size_t(n) + size_t(body - 1)] = 1;
    entries = 0;
    for (int b = 1; b <= n; ++b) {
      coords[size_t(b)].clear();
      for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= way[size_t(b - 1) * size_t(n) + size_t(j - 1)]; ++k) coords[size_t(b)].push_back(j - 1 + k);
      entries += coords[size_t(b)].size();
    }
    benchmark::DoNotOptimize(entries);
  }
  state.counters["way_bytes"] = double(size_t(n) * size_t(n) * sizeof(int));
  state.counters["coords"] = double(entries);
  state.SetComplexityN(n);
}
BENCHMARK(WayTable)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
