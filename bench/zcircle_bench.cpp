// A wheel (a circle of radius 0.3) pressed into a polyhedral Z-surface,
// the multi-point evaluation of its contact points (key points, refined
// minima, the points' forces) on wavy terrains of about 10 000, 100 000 and
// 1 000 000 triangles, the wheel rolling along a path across the terrain.
// The cell tree makes an evaluation cost about the same on every terrain. Beside it, the reference: the heights and slopes
// under the wheel's 36 key points asked from the same tree.
//
// Argument: cells per side of the terrain (two triangles each).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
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

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

double Height(double x, double y) { return 0.3 * std::sin(x) * std::cos(0.7 * y) + 0.05 * x; }

// A body with a given state and load accumulators.
class TBenchBody : public TSimCustomBody {
 public:
  TVector3 R{0.0}, V{0.0}, W{0.0}, F{0.0}, M{0.0};
  TMatrix3 A = TMatrix3(1.0);
  TVector3 GetRi0Body() const override { return R; }
  TMatrix3 GetAi0Body() const override { return A; }
  TVector3 GetVi0Body() const override { return V; }
  TVector3 GetOmi0Body() const override { return W; }
  TVector3 GetAcc0Body() const override { return TVector3(0.0); }
  TVector3 GetEps0Body() const override { return TVector3(0.0); }
  void GetBodyVeloc(const TVector3& rho, TVector3& v, int, bool roGlobal) const override {
    v = V.add(W.x(roGlobal ? rho : A.T_mul(rho)));
  }
};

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
    SimBodyLoads.AddLoad = [](TSimCustomBody& b, const TVector3& F, const TVector3& M, bool, bool) {
      auto& bb = static_cast<TBenchBody&>(b);
      bb.F = bb.F.add(F);
      bb.M = bb.M.add(M);
    };
    GO = new graphics::TGraphicObject(&Model);
    Model.GOList.Add(GO);
    auto M = std::make_unique<graphics::DsplRec>();
    const double step = 10.0 / Side;
    for (int j = 0; j <= Side; ++j)
      for (int i = 0; i <= Side; ++i) M->apnt.emplace_back(i * step, j * step, Height(i * step, j * step));
    M->npnt = int(M->apnt.size());
    auto id = [&](int i, int j) { return j * (Side + 1) + i + 1; };
    for (int j = 0; j < Side; ++j)
      for (int i = 0; i < Side; ++i)
        for (const auto& f : {std::vector<int>{id(i, j), id(i + 1, j), id(i + 1, j + 1)},
                              std::vector<int>{id(i, j), id(i + 1, j + 1), id(i, j + 1)}}) {
          graphics::DpolyRec p;
          p.seite = 1;
          p.d_apntp.assign(f.begin(), f.end());
          p.d_npntp = 3;
          const TVector3 a = M->apnt[size_t(f[0] - 1)], b = M->apnt[size_t(f[1] - 1)],
                         c = M->apnt[size_t(f[2] - 1)];
          p.normvect = ((b - a) ^ (c - a)).Normalized();
          p.geocentr = (a + b + c) / 3.0;
          M->apoly.push_back(p);
        }
    M->npoly = int(M->apoly.size());
    auto* E = new graphics::TGraphicElement();
    E->fGrElementType = graphics::TGrElementKind::POLYGON;
    E->datelem = std::move(M);
    GO->GEList.Add(E);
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
      Places.emplace_back(x, y, Height(x, y) + 0.3 - 0.005);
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
TScene& SceneOf(int Side) {
  static std::map<int, std::unique_ptr<TScene>> scenes;
  auto& s = scenes[Side];
  if (!s) s = std::make_unique<TScene>(Side);
  return *s;
}

void WheelOnTerrain(benchmark::State& state) {
  TScene& scene = SceneOf(int(state.range(0)));
  size_t k = 0;
  for (auto _ : state) {
    scene.Wheel.R = scene.Places[k++ % scene.Places.size()];
    scene.Contact->Compute();
    benchmark::DoNotOptimize(scene.Wheel.F);
  }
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
