// Preparing a terrain mesh for height queries (InitNRZSData): the faces are
// turned upwards from the top face through the mesh's shared edges. Timed
// beside the earlier form, which tests every pair of faces in every pass of
// the spread, on the same mesh in the same run; both give the same
// orientation and tags (checked once before timing).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/PairTiming.h"
#include "bench/TerrainMesh.h"
#include "graphics/GraphicElement.h"
#include "graphics/tests/FaceOrientationReference.h"

using namespace zq;
using namespace zq::graphics;
using numerics::TVector3;

namespace {

// A wavy terrain of Side x Side cells over [0, 10]^2, two triangles each, a
// third of them written the other way round.
std::unique_ptr<DsplRec> Terrain(int Side) {
  auto M = std::make_unique<DsplRec>();
  const double step = 10.0 / Side;
  for (int j = 0; j <= Side; ++j)
    for (int i = 0; i <= Side; ++i) M->apnt.emplace_back(i * step, j * step, bench::Height(i * step, j * step));
  M->npnt = int(M->apnt.size());
  std::mt19937 rng(3);
  auto id = [&](int i, int j) { return j * (Side + 1) + i + 1; };
  for (int j = 0; j < Side; ++j)
    for (int i = 0; i < Side; ++i)
      for (std::vector<int> f : {std::vector<int>{id(i, j), id(i + 1, j), id(i + 1, j + 1)},
                                 std::vector<int>{id(i, j), id(i + 1, j + 1), id(i, j + 1)}}) {
        if (rng() % 3 == 0) std::swap(f[1], f[2]);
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
  return M;
}

void SameOrientation(const DsplRec& A, const DsplRec& B) {
  for (size_t f = 0; f < A.apoly.size(); ++f)
    if (A.apoly[f].neg_norm != B.apoly[f].neg_norm || A.apoly[f].tag != B.apoly[f].tag ||
        A.apoly[f].cntrclockwise != B.apoly[f].cntrclockwise)
      std::abort();
}

void OrientTerrain(benchmark::State& State) {
  const std::unique_ptr<DsplRec> mesh = Terrain(int(State.range(0)));
  TGraphicElement Ours, Ref;
  Ours.fGrElementType = Ref.fGrElementType = TGrElementKind::POLYGON;
  Ours.datelem = std::make_unique<DsplRec>(*mesh);
  Ref.datelem = std::make_unique<DsplRec>(*mesh);
  Ours.InitNRZSData();
  testing::OrientFacesByPairScan(Ref);
  SameOrientation(*Ours.datelem, *Ref.datelem);
  bench::TimePair(
      State,
      [&](bench::TLap& Lap) {
        *Ours.datelem = *mesh;
        Lap.Start();
        Ours.InitNRZSData();
      },
      [&](bench::TLap& Lap) {
        *Ref.datelem = *mesh;
        Lap.Start();
        testing::OrientFacesByPairScan(Ref);
      });
  State.counters["faces"] = double(mesh->FaceCount());
}

}  // namespace

// Counters "ours" (InitNRZSData) and "ref" (the pair scan) in ms per call.
BENCHMARK(OrientTerrain)->Arg(10)->Arg(30)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
