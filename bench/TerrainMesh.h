#pragma once
// A wavy terrain for the polyhedral Z-surface benchmarks: a graphic object of
// one polygon mesh over [0, 10]^2, Side x Side grid cells of two triangles
// each, at the heights of Height.

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"

namespace zq::bench {

inline double Height(double x, double y) { return 0.3 * std::sin(x) * std::cos(0.7 * y) + 0.05 * x; }

// Adds the terrain's element, Side x Side cells over [0, 10]^2, to GO.
inline void AddWavyTerrain(graphics::TGraphicObject& GO, int Side) {
  using namespace zq::graphics;
  using numerics::TVector3;
  auto M = std::make_unique<DsplRec>();
  const double step = 10.0 / Side;
  for (int j = 0; j <= Side; ++j)
    for (int i = 0; i <= Side; ++i) M->apnt.emplace_back(i * step, j * step, Height(i * step, j * step));
  M->npnt = int(M->apnt.size());
  auto id = [&](int i, int j) { return j * (Side + 1) + i + 1; };
  for (int j = 0; j < Side; ++j)
    for (int i = 0; i < Side; ++i)
      for (const auto& f : {std::vector<int>{id(i, j), id(i + 1, j), id(i + 1, j + 1)},
                            std::vector<int>{id(i, j), id(i + 1, j + 1), id(i, j + 1)}}) {
        DpolyRec p;
        p.seite = 1;
        p.d_apntp.assign(f.begin(), f.end());
        p.d_npntp = 3;
        const TVector3 a = M->apnt[size_t(f[0] - 1)], b = M->apnt[size_t(f[1] - 1)], c = M->apnt[size_t(f[2] - 1)];
        p.normvect = ((b - a) ^ (c - a)).Normalized();
        p.geocentr = (a + b + c) / 3.0;
        M->apoly.push_back(p);
      }
  M->npoly = int(M->apoly.size());
  auto* E = new TGraphicElement();
  E->fGrElementType = TGrElementKind::POLYGON;
  E->datelem = std::move(M);
  GO.GEList.Add(E);
}

// A terrain of Side x Side cells over [0, 10]^2.
inline std::unique_ptr<graphics::TGraphicObject> Terrain(int Side) {
  auto GO = std::make_unique<graphics::TGraphicObject>();
  AddWavyTerrain(*GO, Side);
  return GO;
}

inline double TerrainHeight(double x, double y) { return Height(x, y); }

}  // namespace zq::bench
