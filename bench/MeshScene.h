#pragma once
// The scene of the 3D-view benchmarks: a graphic object of one imported
// mesh, a square grid of about Triangles triangles in the model's y-z plane
// facing the viewer of the front view; their window and main routine.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AnimationWindow.h"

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

// The window of a scene: its frame draws GO in place with PickObject as the
// pick object of its elements.
class TMeshWindow : public views::TAnimationWindow {
 public:
  TMeshWindow() : views::TAnimationWindow(nullptr) { SetOwnerForm(this); }
  graphics::TGraphicObject* GO = nullptr;
  TObject* PickObject = nullptr;
  void SingleAWindDraw() override {
    DrawGO(GO, numerics::TMatrix3::_1(), numerics::TVector3(0.0), false, false, PickObject);
  }
};

// The window of 400 x 300 on GO in the orthographic front view, or null
// (the benchmark skipped with the reason) without OpenGL.
inline std::unique_ptr<TMeshWindow> MeshWindowOrSkip(graphics::TGraphicObject& GO, benchmark::State& State) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) {
    State.SkipWithError(("OpenGL is not available: " + why).c_str());
    return nullptr;
  }
  auto w = std::make_unique<TMeshWindow>();
  w->GO = &GO;
  w->SetClientSize(400, 300);
  w->Show();
  ui::testing::Settle();
  w->CameraView(w->miFront);
  w->GLView->SetProjectionType(views::ptOrtho);
  w->FormResize();
  return w;
}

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
