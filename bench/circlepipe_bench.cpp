// A circle (radius 0.1) moving along a bent pipe (radius 0.15) whose axis
// is a B-spline through N + 1 points of a wavy line, N from 100 to
// 100 000: each evaluation follows the nearest axis point from the last
// one (Newton from the previous parameter) and computes the contact: the
// cost per evaluation across the numbers of segments. Beside it,
// the reference: the axis point and its derivatives at the parameter of
// the nearest point (the curve's own evaluation, which both rest on).
//
// Argument: the number of segments of the axis.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPlane.h"
#include "model/object/ZQMBSObject.h"
#include "sim/contact/pointsets/CircleCylinderContact.h"
#include "bench/ContactBenchBody.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

using TBenchBody = bench::TContactBenchBody;

// The axis: x from 0 to 100, y = 2 sin(x / 5), z = 0.
TVector3 AxisPoint(double x) { return TVector3(x, 2 * std::sin(x / 5), 0); }

struct TScene {
  model::TZQMBSObject Model;
  std::unique_ptr<model::TZQCurve> Curve;
  std::unique_ptr<model::TContFrc> Element;
  std::unique_ptr<TSimCircleCylinderContact> Contact;
  TBenchBody Ring, Pipe;
  std::vector<TVector3> Places;

  explicit TScene(int Segments) {
    bench::SumLoadsIntoBenchBodies();
    Curve = std::make_unique<model::TZQCurve>(&Model);
    Curve->SetCurveType(model::ct3DPoints);
    auto* data = dynamic_cast<model::TZQCurve3DPoints*>(Curve->CurveData.get());
    for (int i = 0; i <= Segments; ++i) data->AddNumericPoint(AxisPoint(100.0 * i / Segments));
    Curve->Init();
    Element = std::make_unique<model::TContFrc>(&Model);
    Element->SetElementType(model::ckCylinderCircle);
    auto& d = dynamic_cast<model::TContCylinderCircle&>(*Element->ContactData());
    d.AxisCurve = Curve.get();
    d.SetCircleNormal(TVector3(1, 0, 0));
    Contact = std::make_unique<TSimCircleCylinderContact>(Element.get());
    TSimCircleCylinderContact& c = *Contact;
    c.SimBody1 = &Ring, c.ibody1 = 1, c.SimBody2 = &Pipe, c.ibody2 = 0;
    c.SetEnabled(true);
    c.CircleRadius = 0.1, c.CylinderRadius = 0.15;
    c.ncStiffness = 1e6, c.ncDamping = 100, c.ffrs = 0.3, c.ffr0 = 0.3, c.vStar = 1e-3;
    if (model::TZQCurve* own = c.Curve()) {
      c.PMin = own->PMin();
      c.PMax = own->PMax();
    }
    // The ring travels 1 mm between two evaluations, pressed 2 mm into the
    // wall beside the axis.
    for (int k = 0; k < 20000; ++k) {
      const double x = 10 + 1e-3 * k;
      Places.push_back(AxisPoint(x).add(TVector3(0, 0, -0.052)));
    }
    Ring.R = Places.front();
    Ring.V = TVector3(1, 0.3, 0);
    c.SetInitialState();
    // The wall must push: checked once before timing.
    c.Compute();
    if (!(Ring.F.abs() > 0)) std::abort();
  }
};

TScene& SceneOf(int Segments) { return bench::CachedScene<TScene>(Segments); }

void CircleInPipe(benchmark::State& state) {
  TScene& scene = SceneOf(int(state.range(0)));
  bench::ContactAlongPlaces(state, scene.Ring, scene.Places, *scene.Contact);
  state.counters["segments"] = double(state.range(0));
}

// The reference: the axis point with its derivatives at the parameter the
// contact found last.
void AxisPointAtParameter(benchmark::State& state) {
  TScene& scene = SceneOf(int(state.range(0)));
  model::TZQCurve& curve = *scene.Contact->Curve();
  const double p0 = scene.Contact->Axis.PNearest;
  size_t k = 0;
  for (auto _ : state) {
    TVector3 r, dr, ddr;
    curve.GetCurvePointsAndDerivs(p0 + 1e-6 * double(k++ % 1000), true, true, r, dr, ddr);
    benchmark::DoNotOptimize(r);
  }
}

}  // namespace

BENCHMARK(CircleInPipe)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(AxisPointAtParameter)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
