// A wheel (a circle of radius 0.3) pressed into a polyhedral Z-surface,
// the multi-point evaluation of its contact points (key points, refined
// minima, the points' forces) on wavy terrains of about 10 000, 100 000 and
// 1 000 000 triangles, the wheel rolling along a path across the terrain:
// the cost per evaluation across the sizes, beside the reference, the
// heights and slopes under the wheel's 36 key points asked from the same
// tree.
//
// Argument: cells per side of the terrain (two triangles each).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "graphics/NonRegularZSurface.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ZQMBSObject.h"
#include "sim/contact/basic/SimZContacts.h"
#include "sim/contact/pointsets/ZCircleContactPoints.h"
#include "bench/ContactBenchBody.h"
#include "bench/WavyTerrain.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

using TBenchBody = bench::TContactBenchBody;

// A terrain of Side x Side cells over [0, 10]^2 as graphic object 0 of a
// model, and a wheel contact on it.
struct TScene {
  model::TZQMBSObject Model;
  std::unique_ptr<model::TContFrc> Element;
  std::unique_ptr<TSimZCircleContact> Contact;
  TBenchBody Wheel, Ground;
  graphics::TGraphicObject* GO = nullptr;
  std::vector<TVector3> Places;

  explicit TScene(int Side) {
    graphics::InstallModelGraphicObjects();
    bench::SumLoadsIntoBenchBodies();
    GO = new graphics::TGraphicObject(&Model);
    Model.GOList.Add(GO);
    bench::AddWavyTerrain(*GO, Side);
    GO->CalculateRegularZSurfaceData();

    Element = std::make_unique<model::TContFrc>(&Model);
    Element->SetElementType(model::ckZCircle);
    auto& d = dynamic_cast<model::TContZCircle&>(*Element->ContactData());
    d.SetFunctionDescription(model::fdPolyGO);
    d.SetPolyGOIndex(0);
    d.SetCircleNormal(TVector3(0, 1, 0));
    Contact = std::make_unique<TSimZCircleContact>(Element.get());
    TSimZCircleContact& c = *Contact;
    c.SimBody1 = &Wheel, c.ibody1 = 1, c.SimBody2 = &Ground, c.ibody2 = 0;
    c.SetEnabled(true);
    c.Radius = 0.3, c.Roc = TVector3(0.0);
    c.ncStiffness = 1e6, c.ncDamping = 100, c.ffrs = 0.5, c.ffr0 = 0.6, c.vStar = 1e-3, c.nkroll = 0.001;
    c.PrepareZSurface();
    // The wheel rolls along a diagonal of the terrain, 0.8 mm between two
    // evaluations (as in a run), its centre sunk 5 mm below touching the
    // height under it.
    for (int k = 0; k < 10000; ++k) {
      const double x = 1 + 8e-4 * k, y = 1 + 6e-4 * k;
      Places.emplace_back(x, y, bench::TerrainHeight(x, y) + 0.3 - 0.005);
    }
    Wheel.V = TVector3(1, 0, -0.01);
    Wheel.W = TVector3(0, 3.2, 0);
    // The ground must push: checked once before timing.
    Wheel.R = Places.front();
    c.Compute();
    if (!(Wheel.F.abs() > 0)) std::abort();
  }
};

// One scene per terrain size, built once for both measurements.
TScene& SceneOf(int Side) { return bench::CachedScene<TScene>(Side); }

void WheelOnTerrain(benchmark::State& state) {
  TScene& scene = SceneOf(int(state.range(0)));
  bench::ContactAlongPlaces(state, scene.Wheel, scene.Places, *scene.Contact);
  state.counters["triangles"] = 2.0 * double(state.range(0)) * double(state.range(0));
  state.counters["points"] = double(scene.Contact->fContactPointList->GetNumberOfEnabledPoints());
}

// The reference: the height and slopes under each key point of the wheel.
void KeyPointHeights(benchmark::State& state) {
  TScene& scene = SceneOf(int(state.range(0)));
  const graphics::TContNonRegularZSurfaceData& data = *scene.GO->ContNonRegularZSurfaceData();
  size_t k = 0;
  for (auto _ : state) {
    const TVector3 c = scene.Places[k++ % scene.Places.size()];
    double sum = 0;
    for (int i = 0; i < 36; ++i) {
      const double phi = i / 36.0 * 2 * M_PI;
      double z = 0, zx = 0, zy = 0;
      data.GetZandGradientByXY(c._[1] + 0.3 * std::cos(phi), c._[2], z, zx, zy);
      sum += z + zx;
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(WheelOnTerrain)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMicrosecond);
BENCHMARK(KeyPointHeights)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
