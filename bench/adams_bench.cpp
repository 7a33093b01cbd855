// Conversion of generated Adams datasets: a chain of N parts (each with a
// centre-of-mass marker and two joint markers) on revolute joints, N = 1 000
// to 10 000. The time per part ("per_part") should stay about flat: every
// statement does a fixed number of look-ups. The reference in the same run
// only cuts the same dataset into its statements.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchGlobalBodies.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsModel.h"

using namespace zq;
using namespace zq::modules::adams;

namespace {

std::string ChainDataset(int N) {
  std::string s = "ADAMS/View model name: chain\nUNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = METER\n";
  s += "!  adams_view_name='ground'\nPART/1, GROUND\nMARKER/10, PART = 1\n";
  for (int i = 2; i <= N + 1; ++i) {
    const std::string p = std::to_string(i), x = std::to_string(i - 2);
    s += "!  adams_view_name='link_" + p + "'\n";
    s += "PART/" + p + ", MASS = 1, CM = " + p + "0, IP = 0.1, 0.1, 0.1\n";
    s += "MARKER/" + p + "0, PART = " + p + ", QP = " + x + ".5, 0, 0\n";
    s += "MARKER/" + p + "1, PART = " + p + ", QP = " + x + ", 0, 0, REULER = 90D, 90D, 0D\n";
    s += "MARKER/" + p + "2, PART = " + std::to_string(i - 1) + ", QP = " + x + ", 0, 0, REULER = 90D, 90D, 0D\n";
    s += "JOINT/" + p + ", REVOLUTE, I = " + p + "2, J = " + p + "1\n";
  }
  s += "ACCGRAV/, KGRAV = -9.80665\nEND\n";
  return s;
}

void BM_ConvertChain(benchmark::State& state) {
  bench::Globals();
  const int N = int(state.range(0));
  const std::string text = ChainDataset(N);
  for (auto _ : state) {
    TAdamsModelConversion c;
    TAdamsFunctionGuard guard;
    c.Start();
    c.NewModel();
    c.SetLines(text);
    c.ReadDataset();
    c.CompleteModel();
    benchmark::DoNotOptimize(c.ZQObject.get());
  }
  state.counters["per_part"] = benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void BM_CutChainStatements(benchmark::State& state) {
  const int N = int(state.range(0));
  const std::string text = ChainDataset(N);
  for (auto _ : state) {
    TAdamsConversion c;
    c.SetLines(text);
    int index = -1, n = 0;
    for (std::string s = c.ReadAdmStatement(index); !s.empty(); s = c.ReadAdmStatement(index)) {
      c.PrepareStatement(s);
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["per_part"] = benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// The model's own cost of the same bodies, each with its own joint and four
// points, built directly: the floor of any conversion.
void BM_BuildChainBodies(benchmark::State& state) {
  bench::Globals();
  const int N = int(state.range(0));
  for (auto _ : state) {
    model::TZQMBSObject m;
    for (int i = 0; i < N; ++i) {
      model::TBody* b = m.AddBody("link_" + std::to_string(i));
      b->CreateBodyJoint();
      for (int k = 0; k < 3; ++k) {
        auto* p = new model::TZQ3dOrientedPoint(&m);
        p->SetParent(b);
        b->OrientedPoints.Add(p);
      }
    }
    benchmark::DoNotOptimize(m.BodyList.Count());
  }
  state.counters["per_part"] = benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_BuildChainBodies)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertChain)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutChainStatements)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
