// Opening the sub-form of an imported mesh: the form made, the element's
// record shown (tables, lists, switches) and the form painted once. The
// vertex and triangle tables make only the texts of the rows in view; the
// triangle table, on a page not shown, lays out its rows only when its
// page is first shown. What still grows with the mesh is the vertex
// table's layout of its rows (a few bytes each). The reference opens the same form on a mesh of
// 1 000 vertices and 2 000 triangles in the same run; "ratio" near 1 at
// every size shows that the mesh's size costs nothing. Arguments: the
// number of vertices (twice as many triangles).

#include <benchmark/benchmark.h>

#include <QWidget>
#include <map>
#include <memory>

#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "forms/graphics/ASCForm.h"
#include "graphics/GraphicElement.h"
#include "model/object/ZQMBSObject.h"

namespace zq::bench {
namespace {

struct TMeshModel {
  model::TZQMBSObject Model;
  std::unique_ptr<graphics::TGraphicElement> Element;
};

TMeshModel& MeshOf(int Vertices) {
  static std::map<int, std::unique_ptr<TMeshModel>> cache;
  auto& m = cache[Vertices];
  if (m) return *m;
  m = std::make_unique<TMeshModel>();
  m->Element = std::make_unique<graphics::TGraphicElement>(&m->Model);
  m->Element->SetGrElementType(graphics::TGrElementKind::ASC);
  auto& r = std::get<graphics::IASCRec>(m->Element->inpelem);
  r.VertexArray.resize(size_t(Vertices));
  for (int i = 0; i < Vertices; ++i) r.VertexArray[size_t(i)] = numerics::TVector3(i * 1e-3, (i % 997) * 1e-3, 0.5);
  r.AscVertexCount = Vertices;
  const int triangles = 2 * Vertices;
  r.TriangleArray.resize(size_t(triangles));
  for (int i = 0; i < triangles; ++i) {
    const int a = (i / 2) % (Vertices - 2) + 1;
    r.TriangleArray[size_t(i)] = {a, a + 1, a + 2};
  }
  r.AscFaceCount = triangles;
  return *m;
}

void OpenAndPaint(graphics::TGraphicElement* Element) {
  auto* form = new forms::TASCForm(nullptr);
  form->SetBounds(0, 0, 360, 480);
  form->ReplaceCurrentData(Element);
  QPixmap shot = form->Widget()->grab();
  benchmark::DoNotOptimize(shot.width());
  delete form;
}

// Counters: milliseconds per opening.
void BM_OpenASCForm(benchmark::State& state) {
  graphics::TGraphicElement* big = MeshOf(int(state.range(0))).Element.get();
  graphics::TGraphicElement* small = MeshOf(1000).Element.get();
  auto ours = [&](TLap& lap) {
    lap.Start();
    OpenAndPaint(big);
  };
  auto ref = [&](TLap& lap) {
    lap.Start();
    OpenAndPaint(small);
  };
  TimePair(state, ours, ref, 1e3, 1);
}

BENCHMARK(BM_OpenASCForm)->Arg(10000)->Arg(1000000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
