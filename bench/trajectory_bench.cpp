// Well trajectories.
//
// Calculate of a survey of 10 000 and of 100 000 stations: the time per
// station ("per_station") should stay about flat, every station costing
// one segment.
//
// Queries by measured depth once per metre, marching down a survey of
// 1 000 and of 10 000 stations with the start index carried from query to
// query (as the survey export does): the time per query should stay about
// flat. The reference in the same run asks the same depths of the longer
// survey restarting every search at the first station.

#include <benchmark/benchmark.h>

#include <cmath>

#include "modules/drillstring/trajectory/Wellpath.h"

using namespace zq::modules::drillstring;

namespace {

// Stations 10 m apart that build, turn and drop.
void FillSurvey(TSurveyPointList& List, int N) {
  List.Clear();
  for (int i = 0; i < N; ++i) {
    TSurveyPoint* p = List.NewPoint();
    p->MD = 10.0 * i;
    p->Inc = 45 + 40 * std::sin(i * 0.01);
    p->Azi = std::fmod(100 + 0.7 * i, 360.0);
  }
}

void BM_Calculate(benchmark::State& state) {
  TSurveyPointList list;
  FillSurvey(list, int(state.range(0)));
  const auto type = state.range(1) ? wctCubicSpline : wctMinCurvature;
  for (auto _ : state) {
    list.Calculate(0, type);
    benchmark::DoNotOptimize(list[list.Count() - 1]->TVD);
  }
  state.counters["per_station"] =
      benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Calculate)->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

void Query(benchmark::State& state, bool Carry) {
  TSurveyPointList list;
  FillSurvey(list, int(state.range(0)));
  list.Calculate(0, wctMinCurvature);
  const double end = list.MaximalMD();
  int64_t queries = 0;
  for (auto _ : state) {
    int start = -1;
    double inc, azi, tvd, ns, ew, hor, dl, vsec, sum = 0;
    for (double md = 0.5; md < end; md += 1) {
      if (!Carry) start = -1;
      list.GetSurveyPointByMD(md, start, inc, azi, tvd, ns, ew, hor, dl, vsec, -1);
      sum += tvd;
      ++queries;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["per_query"] =
      benchmark::Counter(double(queries), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_QueryCarried(benchmark::State& state) { Query(state, true); }
void BM_QueryRestarted(benchmark::State& state) { Query(state, false); }
BENCHMARK(BM_QueryCarried)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryRestarted)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
