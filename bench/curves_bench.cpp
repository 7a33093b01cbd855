// Evaluation of the tabulated functions and splines as the force laws use
// them at every simulation step: abscissas that move a little per call
// (the sequential path reuses the interval and the divided differences),
// and scattered abscissas (a jump per call; the lock-free path from several
// threads). Also the construction of a spline and a continuum's refresh and
// text round trip.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "curves/ArrayFunction.h"
#include "curves/CubicSpline.h"
#include "curves/Geometry.h"
#include "curves/Interpolation.h"

using namespace zq;
using namespace zq::curves;

namespace {

// Times evaluation, construction and text conversion of curves on fixed, repeatable data.
// Abscissas and Ordinates build one shared table of kPoints nodes on first use, and the
// interpolation, array-function and spline benchmarks all read it. SteppingAbscissas and
// ScatteredAbscissas turn its range into two query orders, small forward steps and random jumps,
// which are generated before the timed loops start. The two continuum benchmarks work instead on a
// closed curve written as text by ContinuumText.
constexpr int kPoints = 1000;

const TDoubleArray& Abscissas() {
  static const TDoubleArray x = [] {
    TDoubleArray v;
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> step(0.5, 1.5);
    double t = 0;
    // The value is pushed before t advances, so the table starts at 0, and gaps of at least 0.5
    // keep it strictly increasing. The fixed seed gives each benchmark the same nodes.
    for (int i = 0; i < kPoints; ++i, t += step(gen)) v.push_back(t);
    return v;
  }();
  return x;
}

const TDoubleArray& Ordinates() {
  static const TDoubleArray y = [] {
    TDoubleArray v;
    // Looping over Abscissas gives exactly one ordinate per node, so the two arrays always match
    // in length.
    for (double t : Abscissas()) v.push_back(std::sin(0.05 * t) + 0.001 * t);
    return v;
  }();
  return y;
}

// Abscissas of a simulation: small steps forward along the table.
std::vector<double> SteppingAbscissas() {
  std::vector<double> a;
  double end = Abscissas().back();
  // Node gaps of 0.5 to 1.5 hold roughly 10 to 30 of these steps, so most calls stay in the
  // interval of the call before.
  for (double t = 0; t < end; t += 0.05) a.push_back(t);
  return a;
}

std::vector<double> ScatteredAbscissas() {
  std::vector<double> a;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> at(0, Abscissas().back());
  // The count must stay a power of two and agree with the mask 4095 in the scattered loops, which
  // wraps the index: (4095 + 1) & 4095 = 0.
  for (int i = 0; i < 4096; ++i) a.push_back(at(gen));
  return a;
}

void InterpolationStepping(benchmark::State& state) {
  TInterpolationFunction f;
  f.SetOrder(int(state.range(0)));
  f.SetDataFromArrays(Abscissas(), Ordinates());
  auto at = SteppingAbscissas();
  size_t i = 0;
  double v = 0, d = 0, dd = 0;
  for (auto _ : state) {
    f.Compute(at[i], v, d, dd, 2, false);
    benchmark::DoNotOptimize(v + d + dd);
    // Going back to the start is the one long jump, about once in 20 000 calls.
    if (++i == at.size()) i = 0;
  }
}
BENCHMARK(InterpolationStepping)->Arg(1)->Arg(3)->Arg(5)->Arg(9);

void InterpolationScattered(benchmark::State& state) {
  TInterpolationFunction f;
  f.SetOrder(int(state.range(0)));
  f.SetDataFromArrays(Abscissas(), Ordinates());
  auto at = ScatteredAbscissas();
  size_t i = 0;
  double v = 0, d = 0, dd = 0;
  for (auto _ : state) {
    f.Compute(at[i], v, d, dd, 2, false);
    benchmark::DoNotOptimize(v + d + dd);
    i = (i + 1) & 4095;
  }
}
BENCHMARK(InterpolationScattered)->Arg(1)->Arg(3)->Arg(5)->Arg(9);

// The lock-free path, one shared function evaluated by every thread.
void InterpolationLockFree(benchmark::State& state) {
  // Initialisation of a function-local static runs once even when several threads arrive together,
  // so the function is fully set up before any of them evaluates it. It is never deleted, so no
  // thread can outlive it.
  static TInterpolationFunction* f = [] {
    auto* g = new TInterpolationFunction;
    g->SetOrder(5);
    g->SetDataFromArrays(Abscissas(), Ordinates());
    return g;
  }();
  auto at = ScatteredAbscissas();
  // Every thread holds the same query list; the offset of 97 entries per thread (thread 3 starts
  // at 291) keeps them on different abscissas.
  size_t i = size_t(state.thread_index()) * 97;
  double v = 0, d = 0, dd = 0;
  for (auto _ : state) {
    f->ComputeParallel(at[i & 4095], v, d, dd, 2);
    benchmark::DoNotOptimize(v + d + dd);
    ++i;
  }
}
BENCHMARK(InterpolationLockFree)->Threads(1)->Threads(2)->Threads(4);

void ArrayFunctionStepping(benchmark::State& state) {
  TArrayFunction f;
  f.SetOrder(3);
  f.SetDataFromArrays(Abscissas(), Ordinates());
  auto at = SteppingAbscissas();
  size_t i = 0;
  double v = 0, d = 0, dd = 0;
  for (auto _ : state) {
    f.Compute(at[i], v, d, dd, 3);
    benchmark::DoNotOptimize(v + d);
    if (++i == at.size()) i = 0;
  }
}
BENCHMARK(ArrayFunctionStepping);

void SplineStepping(benchmark::State& state) {
  // Declared before the spline, the copies are destroyed after it, so the pointers passed to it
  // stay valid for its whole life.
  TDoubleArray x = Abscissas(), y = Ordinates();
  TCubicSpline s(kPoints, VectRPtr(x.data()), VectRPtr(y.data()), 0, 0, 2, TCubicSpline::FirstNode, 0, 2,
                 TCubicSpline::LastNode, 0);
  auto at = SteppingAbscissas();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s._(at[i], 0) + s._(at[i], 1));
    if (++i == at.size()) i = 0;
  }
}
BENCHMARK(SplineStepping);

// A jump walks the nodes from the first one: linear in the table size.
void SplineScattered(benchmark::State& state) {
  TDoubleArray x = Abscissas(), y = Ordinates();
  TCubicSpline s(kPoints, VectRPtr(x.data()), VectRPtr(y.data()), 0, 0, 2, TCubicSpline::FirstNode, 0, 2,
                 TCubicSpline::LastNode, 0);
  auto at = ScatteredAbscissas();
  size_t i = 0;
  for (auto _ : state) {
    // One evaluation per iteration, against two in SplineStepping, so the two times do not cover
    // equal work.
    benchmark::DoNotOptimize(s._(at[i], 0));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(SplineScattered);

void SplineBuild(benchmark::State& state) {
  TDoubleArray x = Abscissas(), y = Ordinates();
  // Only the first n nodes are used; n must not exceed kPoints, the length of both arrays.
  int n = int(state.range(0));
  for (auto _ : state) {
    TCubicSpline s(n, VectRPtr(x.data()), VectRPtr(y.data()), 0, 0, 1, TCubicSpline::FirstNode, 0, 2,
                   TCubicSpline::LastNode, 0);
    benchmark::DoNotOptimize(s.Moment(1));
  }
  state.SetComplexityN(n);
}
BENCHMARK(SplineBuild)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

std::string ContinuumText(int Nodes) {
  std::string t = "continuum closed\n";
  for (int i = 0; i < Nodes; ++i) {
    double a = 2 * M_PI * i / Nodes;
    // Every fourth node is marked C and the others S2: with 16 nodes, i = 3 gives "3.826834
    // 4.619398 C".
    t += std::to_string(10 * std::cos(a)) + " " + std::to_string(5 * std::sin(a)) + (i % 4 == 3 ? " C\n" : " S2\n");
  }
  // Repeats the point of i = 0, so the text has Nodes + 1 points and ends where it began.
  return t + "10 0 S2\n";
}

void ContinuumRefresh(benchmark::State& state) {
  TCustomContinuum c;
  c.ReadFromString(ContinuumText(int(state.range(0))));
  for (auto _ : state) {
    // Set inside the loop so that every Refresh starts from a curve marked as modified.
    c.SetModified(true);
    c.Refresh();
    benchmark::DoNotOptimize(c.Last()->Path());
  }
}
BENCHMARK(ContinuumRefresh)->Arg(16)->Arg(128);

void ContinuumTextRoundTrip(benchmark::State& state) {
  TCustomContinuum c;
  c.ReadFromString(ContinuumText(128));
  // The text is taken once from the class's own output, so the loop reads the form that AsString
  // writes.
  std::string text = c.AsString();
  for (auto _ : state) {
    TCustomContinuum r;
    r.ReadFromString(text);
    benchmark::DoNotOptimize(r.AsString().size());
  }
}
BENCHMARK(ContinuumTextRoundTrip);

}  // namespace

BENCHMARK_MAIN();
