#pragma once
// The scene of the 3D-view benchmarks: a graphic object of one imported
// mesh, a square grid of about Triangles triangles in the model's y-z plane
// facing the viewer of the front view; and their main routine.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <variant>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Controls.h"

namespace zq::bench {

struct TMeshScene {
  model::TZQMBSObject Model;
  graphics::TGraphicObject GO{&Model};
  graphics::TGraphicElement* E = nullptr;
  explicit TMeshScene(int Triangles) {
    using numerics::TVector3;
    E = new graphics::TGraphicElement(&Model);
    E->SetGrElementType(graphics::TGrElementKind::ASC);
    auto& a = std::get<graphics::IASCRec>(E->inpelem);
    const int cells = Triangles / 2;
    const int side = int(std::ceil(std::sqrt(double(cells))));
    const double h = 1.6 / side;
    for (int c = 0; c < cells; ++c) {
      const double y = -0.8 + h * (c % side), z = -0.8 + h * (c / side);
      const int n = int(a.VertexArray.size());
      a.VertexArray.push_back(TVector3(0, y, z));
      a.VertexArray.push_back(TVector3(0, y + h, z));
      a.VertexArray.push_back(TVector3(0, y + h, z + h));
      a.VertexArray.push_back(TVector3(0, y, z + h));
      a.TriangleArray.push_back({n + 1, n + 2, n + 3});
      a.TriangleArray.push_back({n + 1, n + 3, n + 4});
    }
    a.AscVertexCount = int32_t(a.VertexArray.size());
    a.AscFaceCount = int32_t(a.TriangleArray.size());
    a.CanComputeEdges = false;
    E->GetDataGraphElem(true);
    GO.GEList.Add(E);
  }
};

// The main routine of the benchmarks that draw with OpenGL: the display's
// platform when there is a display (Qt's offscreen platform has no
// OpenGL), the windowing layer, then the benchmarks.
inline int RunGLBenchmarks(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::InitWindowingLayer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace zq::bench
