// A profiled body (a tube of 100 points per ring along a line, with seams
// and both lids) rebuilt and placed at 10k, 100k and 1M vertices; the time
// should grow linearly with the vertex count. The parametric grid of as
// many vertices (a torus, 100 points around) runs beside it as the
// reference of a mesh builder of the same size.

#include <benchmark/benchmark.h>

#include <numbers>

#include "graphics/GraphicElement.h"

using namespace zq;
using namespace zq::graphics;

namespace {

constexpr int Ring = 100;

void ProfiledTube(benchmark::State& State) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::PROFILED);
  auto& r = std::get<IprfRec>(E.inpelem);
  r.ProfileType = ptTube;
  r.AxisType = atLine;
  r.Lids = true;
  r.ProfileDiscret = Ring;
  r.AxisDiscret = int32_t(State.range(0) / Ring);
  for (auto _ : State) {
    E.SetModified(true);
    E.GetDataGraphElem(true);
    benchmark::DoNotOptimize(E.datelem->npnt);
  }
  State.SetComplexityN(State.range(0));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(ProfiledTube)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void ParametricGrid(benchmark::State& State) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::PARAMETRICAL);
  auto& p = std::get<IParRec>(E.inpelem);
  p.r = {"(2+cos(p1))*cos(p2)", "(2+cos(p1))*sin(p2)", "sin(p1)"};
  p.p1min = p.p2min = 0;
  p.p1max = p.p2max = 2 * std::numbers::pi;
  for (auto _ : State) {
    p.np1 = Ring;
    p.np2 = int32_t(State.range(0) / Ring);
    E.SetModified(true);
    E.GetDataGraphElem(true);
    benchmark::DoNotOptimize(E.datelem->npnt);
  }
  State.SetComplexityN(State.range(0));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(ParametricGrid)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
