// Continuum queries as profile and contact models call them per integration
// step (y(x) by linear, binary and walking search; points by parameter with
// and without the binary search; the nearest point, full and local), and the
// regular height grid of a mesh.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "curves/Continuum.h"
#include "graphics/RegularZGrid.h"

using namespace zq;
using namespace zq::curves;

namespace {

constexpr double kPi = 3.141592653589793;

// A wavy profile y(x) of n straight segments over 0..n.
std::unique_ptr<TCustomContinuum> Profile(int n) {
  auto c = std::make_unique<TCustomContinuum>();
  for (int i = 0; i <= n; ++i) c->Add(new TLine(double(i), std::sin(0.3 * i)));
  c->Refresh();
  return c;
}

// A closed polygon of n segments around a circle of radius 10.
std::unique_ptr<TCustomContinuum> Ring(int n) {
  auto c = std::make_unique<TCustomContinuum>();
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * kPi * (i % n) / n;
    c->Add(new TLine(10 * std::cos(a), 10 * std::sin(a)));
  }
  c->SetClosed(true);
  c->Refresh();
  return c;
}

enum { Linear, Binary, Walking };

void FunctionOfX(benchmark::State& state) {
  const int n = int(state.range(0));
  auto c = Profile(n);
  int walk = 1;
  double x = 0;
  for (auto _ : state) {
    x += 0.01;
    if (x > n) x = 0;
    double y = 0;
    switch (state.range(1)) {
      case Linear: y = c->Derivation_dYdX(0, x); break;
      case Binary: y = c->Derivation_dYdXSort(0, x); break;
      default: y = c->Derivation_dYdXFast(0, x, walk); break;
    }
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(FunctionOfX)->ArgsProduct({{16, 256, 4096}, {Linear, Binary, Walking}});

void PointByParameter(benchmark::State& state) {
  const int n = int(state.range(0));
  auto c = Profile(n);
  c->FastSearch = state.range(1) != 0;
  const double L = c->GetParamLength();
  double s = 0;
  for (auto _ : state) {
    s += 0.013;
    if (s > L) s = 0;
    double x = 0, y = 0;
    c->Derivations(0, s, x, y);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(PointByParameter)->ArgsProduct({{16, 256, 4096}, {0, 1}});

void NearestPoint(benchmark::State& state) {
  auto c = Ring(int(state.range(0)));
  const bool Local = state.range(1) != 0;
  int index = -1;
  double S = 0, a = 0;
  for (auto _ : state) {
    a += 0.001;
    double x = 0, y = 0, nx = 0, ny = 0;
    const double px = 10.5 * std::cos(a), py = 10.5 * std::sin(a);
    if (Local)
      c->ProjectPointLocal(px, py, x, y, nx, ny, index, S, true);
    else
      c->ProjectPoint(px, py, x, y, nx, ny);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(NearestPoint)->ArgsProduct({{16, 256}, {0, 1}});

// A height field of n x n quads on z = sin(x) cos(y) over 0..10.
void RegularZGrid(benchmark::State& state) {
  const int n = int(state.range(0));
  graphics::TGraphicElement E;
  E.fGrElementType = graphics::TGrElementKind::ZPARAMETRICAL;
  auto M = std::make_unique<graphics::DsplRec>();
  const double h = 10.0 / n;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      M->apnt.emplace_back(i * h, j * h, std::sin(i * h) * std::cos(j * h));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      graphics::DpolyRec f;
      const int v = i * (n + 1) + j + 1;
      f.d_apntp = {v, v + n + 1, v + n + 2, v + 1};
      f.d_npntp = 4;
      M->apoly.push_back(f);
    }
  M->npnt = int(M->apnt.size());
  M->npoly = int(M->apoly.size());
  E.datelem = std::move(M);
  for (auto _ : state) {
    E.CalculateRegularZSurfaceData();
    benchmark::DoNotOptimize(E.ContRegularZSurfaceData.fRegularZ.data());
  }
}
BENCHMARK(RegularZGrid)->Arg(20)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
