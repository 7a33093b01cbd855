// Pictures of a known scene read back from the canvas: one box of known
// material seen from the front in orthographic projection, in each graphics
// type; the box where its placement puts it; the selection mark; a frame
// that throws in the middle of an element leaves OpenGL and the model as
// they were; the pick table of a feedback frame.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AnimationWindow.h"
#include "views/tests/gl/GLFrame.h"
#include "views/tests/gl/PictureWindow.h"

using namespace zq;
using namespace zq::views;

namespace {

class TSceneWindow : public TAnimationWindow {
 public:
  TSceneWindow() : TAnimationWindow(nullptr) { SetOwnerForm(this); }
  std::function<void()> Scene;
  void SingleAWindDraw() override {
    Calls = 0;
    if (Scene) Scene();
  }
  // Throws at the ThrowAt-th element drawn (its placement asks the size).
  int ThrowAt = 0;
  mutable int Calls = 0;
  double ViewCharactSize() const override {
    if (ThrowAt > 0 && ++Calls == ThrowAt) throw std::runtime_error("drawing failed");
    return fCharactSize;
  }
};

// One box 1 x 1 x 1 standing on its base, with the material whose lit
// front face is (204, 51, 51) under the default light.
struct TBoxScene {
  model::TZQMBSObject Model;
  graphics::TGraphicObject GO{&Model};
  graphics::TGraphicElement* Bar = nullptr;
  TBoxScene() {
    Bar = new graphics::TGraphicElement(&Model);
    Bar->SetGrElementType(graphics::TGrElementKind::BAR);
    std::get<graphics::IBarRec>(Bar->inpelem).box = {"1", "1", "1"};
    Bar->GetDataGraphElem(true);
    graphics::TMaterial& m = Bar->Material;
    m.Diffuse = {0.5f, 0.1f, 0.1f, 1};
    m.Specular = {0.1f, 0.1f, 0.1f, 1};
    m.Ambient = {0.5f, 0, 0, 1};
    m.Emission = {0.1f, 0, 0, 1};
    m.Shininess = 30;
    GO.GEList.Add(Bar);
  }
};

using zq::views::testing::TFrame;

class SceneDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    w = std::make_unique<TSceneWindow>();
    zq::views::testing::ShowForPictures(*w, *w->PaintBox, 240, 200);
    w->SetBgColor(ui::RGBColor(51, 102, 153));
    w->CameraView(w->miFront);
    w->GLView->SetProjectionType(ptOrtho);
    // The box centred on the origin.
    w->Scene = [this] { w->DrawGO(&scene.GO, TMatrix3::_1(), Centre, ShowGabarits, false, nullptr); };
  }
  TFrame Paint() {
    w->FormResize();
    w->FormPaint();
    TFrame f;
    EXPECT_TRUE(w->PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
    return f;
  }
  // Pixels per model unit of the orthographic view (half width clipLeft).
  double PixelsPerUnit() const { return w->GLView->vpWidth / (2 * w->GLView->clipLeft); }

  ui::TScriptedResponder responder;
  TBoxScene scene;
  std::unique_ptr<TSceneWindow> w;
  TVector3 Centre{0, 0, -0.5};
  bool ShowGabarits = false;
};

}  // namespace

// Model y to the right, z up; the box's half size is 0.5 model units.
TEST_F(SceneDrawing, TheBoxIsWhereItsPlacementPutsIt) {
  TFrame f = Paint();
  ASSERT_GT(f.W, 0);
  const double ppu = PixelsPerUnit();
  auto centroid = [&](const TFrame& F, double& cx, double& cy) {
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < F.H; ++y)
      for (int x = 0; x < F.W; ++x)
        if (F.Is(x, y, 204, 51, 51)) sx += x + 0.5, sy += y + 0.5, ++n;
    cx = sx / n, cy = sy / n;
    return n;
  };
  double cx, cy;
  const double n = centroid(f, cx, cy);
  EXPECT_NEAR(n, ppu * ppu, 2 * 2 * ppu);  // the lit front face, one unit square
  EXPECT_NEAR(cx, f.W / 2.0, 1);
  EXPECT_NEAR(cy, f.H / 2.0, 1);
  // The object's own position adds to the placement's: 0.5 right, 0.25 up.
  scene.GO.sPosition->ro1[2] = "0.25";
  scene.GO.RefreshPosition();
  ASSERT_NEAR(scene.GO.GetgoPosition()[2], 0.25, 1e-12);
  Centre = TVector3(0, 0.25, -0.25);
  f = Paint();
  centroid(f, cx, cy);
  EXPECT_NEAR(cx, f.W / 2.0 + 0.5 * ppu, 1);
  EXPECT_NEAR(cy, f.H / 2.0 - 0.25 * ppu, 1);
}

TEST_F(SceneDrawing, EachGraphicsTypeDrawsTheBoxItsWay) {
  TFrame f = Paint();
  const int cx = f.W / 2, cy = f.H / 2;
  const int edge = int(std::lround(0.5 * PixelsPerUnit()));
  EXPECT_TRUE(f.Is(cx, cy, 204, 51, 51)) << "shaded";
  EXPECT_TRUE(f.Is(cx + edge + 3, cy, 51, 102, 153)) << "background beside the box";

  // Wire: the background shows through the face, the outline is coloured.
  w->SetGraphicsType(gtWireFrame);
  f = Paint();
  EXPECT_TRUE(f.Is(cx, cy, 51, 102, 153)) << "wire centre";
  int first = -1;
  for (int x = cx; x < f.W && first < 0; ++x)
    if (!f.Is(x, cy, 51, 102, 153)) first = x;
  EXPECT_NEAR(first, cx + edge, 1) << "wire edge";

  // A wired object is wire in any graphics type, and stays wired only for
  // the frame.
  w->SetGraphicsType(gtShaded);
  scene.GO.FWired = true;
  f = Paint();
  EXPECT_TRUE(f.Is(cx, cy, 51, 102, 153)) << "wired object";
  EXPECT_FALSE(scene.Bar->fWired);
  scene.GO.FWired = false;

  // Hidden lines removed: white faces, black edges two pixels wide.
  w->SetGraphicsType(gtHiddenLineRemoved);
  f = Paint();
  EXPECT_TRUE(f.Is(cx, cy, 255, 255, 255)) << "white face";
  int run = 0, start = -1;
  for (int x = cx; x < f.W; ++x) {
    if (f.Is(x, cy, 0, 0, 0, 10)) {
      if (start < 0) start = x;
      ++run;
    } else if (start >= 0) {
      break;
    }
  }
  EXPECT_EQ(run, 2);
  EXPECT_NEAR(start, cx + edge - 1, 1);
  EXPECT_TRUE(f.Is(cx + edge + 4, cy, 255, 255, 255)) << "white background";

  // CAD edges: a vertical edge through the front face's middle, drawn black
  // over the lit face with edges, alone in wire.
  scene.Bar->gEdges = std::make_unique<std::vector<graphics::TEdgeCurve>>(1);
  scene.Bar->gEdges->front().MeshPoints = {TVector3(0.5, 0, 0.1), TVector3(0.5, 0, 0.9)};
  w->SetGraphicsType(gtShadedWithEdges);
  f = Paint();
  EXPECT_TRUE(f.Is(cx - 1, cy + 5, 0, 0, 0, 10) || f.Is(cx, cy + 5, 0, 0, 0, 10)) << "black CAD edge";
  EXPECT_TRUE(f.Is(cx + 8, cy + 5, 204, 51, 51)) << "lit face beside the edge";
  w->SetGraphicsType(gtShaded);
  f = Paint();
  EXPECT_TRUE(f.Is(cx - 1, cy + 5, 204, 51, 51) && f.Is(cx, cy + 5, 204, 51, 51)) << "no edges when shaded";
  w->SetGraphicsType(gtWireFrame);
  f = Paint();
  EXPECT_FALSE(f.Is(cx - 1, cy + 5, 51, 102, 153) && f.Is(cx, cy + 5, 51, 102, 153)) << "the edge in wire";
  EXPECT_TRUE(f.Is(cx + edge, cy, 51, 102, 153) && f.Is(cx + edge - 1, cy, 51, 102, 153))
      << "no mesh outline when edges exist";
  EXPECT_EQ(responder.Messages.size(), 0u);
}

// The selected object is outlined in yellow over its lit faces; an object
// that is not shown selected has no yellow, unless its element is selected.
TEST_F(SceneDrawing, TheSelectionMarkIsAYellowOutline) {
  auto yellowAtEdge = [&](const TFrame& f) {
    const int edge = int(std::lround(0.5 * PixelsPerUnit()));
    for (int x = f.W / 2 + edge - 2; x <= f.W / 2 + edge + 2; ++x) {
      const uint8_t* p = f.At(x, f.H / 2);
      if (p[0] > 220 && p[1] > 220 && p[2] < 100) return true;
    }
    return false;
  };
  TFrame f = Paint();
  EXPECT_FALSE(yellowAtEdge(f));
  ShowGabarits = true;
  f = Paint();
  EXPECT_TRUE(yellowAtEdge(f));
  EXPECT_TRUE(f.Is(f.W / 2, f.H / 2, 204, 51, 51)) << "lit face inside the mark";
  EXPECT_FALSE(scene.Bar->fWired);
  EXPECT_FALSE(scene.Bar->BoldWire);
  ShowGabarits = false;
  scene.Bar->Selected = true;
  f = Paint();
  EXPECT_TRUE(yellowAtEdge(f));
  scene.Bar->Selected = false;
  // Brackets in the other selection style: corners, no outline along the
  // middle of the edge.
  w->SetSelectionStyle(ssGabarites);
  ShowGabarits = true;
  f = Paint();
  EXPECT_FALSE(yellowAtEdge(f));
}

// A frame that fails in the middle of the selection mark: the element's flags
// and stretched heights, the matrix stack and the OpenGL modes are as before,
// and the next frame is drawn as usual.
TEST_F(SceneDrawing, AFrameThatThrowsLeavesEverythingAsItWas) {
  scene.Bar->CannotStretch = true;
  scene.Bar->OnTop = true;
  TMatrix3 stretched = TMatrix3::_1();
  stretched[3][3] = 1.5;
  w->Scene = [&] { w->DrawGO(&scene.GO, stretched, Centre, true, false, nullptr, 1.5); };
  TFrame f = Paint();
  std::vector<double> heights;
  for (const TVector3& v : scene.Bar->datelem->apnt) heights.push_back(v[3]);
  GLint depth0 = 0, mode0[2] = {0, 0};
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth0);
  glGetIntegerv(GL_POLYGON_MODE, mode0);
  const GLboolean cull0 = glIsEnabled(GL_CULL_FACE), test0 = glIsEnabled(GL_DEPTH_TEST);
  for (int at : {1, 2}) {
    w->ThrowAt = at;  // 1: the faces, 2: the selection outline
    EXPECT_THROW(w->FormPaint(), std::runtime_error);
    w->ThrowAt = 0;
    GLint depth = 0, mode[2] = {0, 0};
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(depth, depth0) << at;
    EXPECT_EQ(mode[0], mode0[0]) << at;
    EXPECT_EQ(mode[1], mode0[1]) << at;
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), cull0) << at;
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), test0) << at;
    EXPECT_FALSE(scene.Bar->fWired) << at;
    EXPECT_FALSE(scene.Bar->BoldWire) << at;
    std::vector<double> after;
    for (const TVector3& v : scene.Bar->datelem->apnt) after.push_back(v[3]);
    EXPECT_EQ(after, heights) << at;
  }
  const TFrame g = Paint();
  EXPECT_EQ(g.Rgba, f.Rgba);
}

// In a feedback frame each pass-through token is an entry of the frame's
// pick table: the element drawn, the coordinate axes, nothing for 0.
TEST_F(SceneDrawing, FeedbackTokensDecodeThroughThePickTable) {
  Paint();
  std::vector<GLfloat> buffer(1 << 16);
  w->GLView->FeedBackMode = true;
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  w->GLView->ViewClear();
  w->DrawGO(&scene.GO, TMatrix3::_1(), Centre, false, false, scene.Bar);
  w->GLView->EmitAxisPickName(2);
  w->GLView->EmitPickName(nullptr);
  const GLint n = glRenderMode(GL_RENDER);
  w->GLView->FeedBackMode = false;
  ASSERT_GT(n, 0);
  std::vector<float> tokens;
  for (GLint i = 0; i < n;) {
    const GLfloat token = buffer[size_t(i)];
    if (token == GL_PASS_THROUGH_TOKEN) {
      tokens.push_back(buffer[size_t(i) + 1]);
      i += 2;
    } else if (token == GL_POLYGON_TOKEN) {
      i += 2 + GLint(buffer[size_t(i) + 1]) * 7;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      i += 1 + 2 * 7;
    } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
               token == GL_COPY_PIXEL_TOKEN) {
      i += 1 + 7;
    } else {
      FAIL() << "unknown token " << token;
    }
  }
  ASSERT_EQ(tokens.size(), 3u);
  const TPickEntry* element = w->GLView->DecodePickToken(tokens[0]);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->Object, scene.Bar);
  EXPECT_EQ(element->Name, scene.Bar->GetGLHandle());
  const TPickEntry* axis = w->GLView->DecodePickToken(tokens[1]);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->Name, AxisPickNameX + 1);
  EXPECT_EQ(tokens[2], 0);
  EXPECT_EQ(w->GLView->DecodePickToken(tokens[2]), nullptr);
  EXPECT_EQ(w->GLView->DecodePickToken(0.5f), nullptr);
  EXPECT_EQ(w->GLView->DecodePickToken(99), nullptr);
}

// An L-shaped face marked non-convex: compiled into a display list on its
// first frame and replayed on the next with the same picture; it fills the
// L and leaves the notch. A list number marked for deletion (above
// 1 000 000 000) is deleted and the face compiled again.
TEST_F(SceneDrawing, NonConvexFacesAreCompiledOnceAndReplayed) {
  model::TZQMBSObject model;
  graphics::TGraphicObject go(&model);
  auto* L = new graphics::TGraphicElement(&model);
  L->SetGrElementType(graphics::TGrElementKind::POLYGON);
  auto& p = std::get<graphics::IPolyRec>(L->inpelem);
  p.PointList = {{{"0", "-1", "-1"}}, {{"0", "1", "-1"}}, {{"0", "1", "0"}},
                 {{"0", "0", "0"}},   {{"0", "0", "1"}},  {{"0", "-1", "1"}}};
  p.FaceList = {graphics::TPolyFace{1, {1, 2, 3, 4, 5, 6}}};
  L->GetDataGraphElem(true);
  ASSERT_NE(L->datelem, nullptr);
  ASSERT_EQ(L->datelem->FaceCount(), 1);
  L->datelem->apoly[0].PolyOptions.Include(graphics::poNonConvex);
  L->fGLVisibleSide = graphics::vsBoth;
  go.GEList.Add(L);
  w->Scene = [&] { w->DrawGO(&go, TMatrix3::_1(), TVector3(0.0), false, false, nullptr); };
  const TFrame first = Paint();
  const uint32_t list = L->datelem->apoly[0].EdgeCallList;
  EXPECT_NE(list, 0u);
  EXPECT_TRUE(glIsList(list));
  const double ppu = PixelsPerUnit();
  auto at = [&](const TFrame& f, double y, double z) {
    return f.At(int(f.W / 2.0 + y * ppu), int(f.H / 2.0 - z * ppu));
  };
  auto background = [](const uint8_t* px) { return px[0] == 51 && px[1] == 102 && px[2] == 153; };
  for (auto [y, z] : {std::pair{-0.5, 0.5}, {-0.5, -0.5}, {0.5, -0.5}}) EXPECT_FALSE(background(at(first, y, z)));
  EXPECT_TRUE(background(at(first, 0.5, 0.5))) << "the notch";
  const TFrame second = Paint();
  EXPECT_EQ(L->datelem->apoly[0].EdgeCallList, list);
  EXPECT_EQ(second.Rgba, first.Rgba);
  // Marked for deletion: deleted, then compiled anew.
  L->datelem->apoly[0].EdgeCallList = list + 1000000000u;
  const TFrame third = Paint();
  EXPECT_NE(L->datelem->apoly[0].EdgeCallList, 0u);
  EXPECT_EQ(third.Rgba, first.Rgba);
  // In wire the face is left out.
  w->SetGraphicsType(gtWireFrame);
  const TFrame wire = Paint();
  EXPECT_TRUE(background(at(wire, -0.5, -0.5)));
}

// The external-normal display: while the element editor shows it, the
// degenerate faces of a picture that serves as a body's Z-surface are drawn
// as blue lines (here a face of three points on the model's y axis, which
// has no area of its own); other pictures and other times show nothing.
TEST_F(SceneDrawing, DegenerateFacesOfAZSurfaceShowWhileExternalNormalsAre) {
  struct TBodies : TGlobalBodies {
  } bodies;
  model::TZQMBSObject model;
  model::TBody* body = model.AddBody("Ground");
  auto* go = new graphics::TGraphicObject(&model);
  auto* e = new graphics::TGraphicElement(&model);
  e->SetGrElementType(graphics::TGrElementKind::POLYGON);
  e->datelem = std::make_unique<graphics::DsplRec>();
  graphics::DsplRec& mesh = *e->datelem;
  mesh.apnt = {TVector3(0, -1, 0), TVector3(0, 0, 0), TVector3(0, 1, 0)};
  mesh.npnt = 3;
  graphics::DpolyRec face;
  face.seite = 1;
  face.degenerate = true;
  face.d_npntp = 3;
  face.d_apntp = {1, 2, 3};
  mesh.apoly = {face};
  mesh.npoly = 1;
  go->GEList.Add(e);
  model.GOList.Add(go);
  go->IndexInList = 0;
  body->SetContactGOIndex(0);
  body->ContactGOType = model::cmZSurface;
  w->Scene = [&] { w->GLView->GLDraw(*e, TMatrix3::_1(), TVector3(0.0), nullptr); };
  // GL_LINES over the face's points: the first two make the line, from
  // y = -1 to 0.
  const int x = int(w->GLView->vpWidth / 2 - 0.5 * PixelsPerUnit()), y = w->GLView->vpHeight / 2;
  auto blueNear = [&](const TFrame& f) {
    for (int dy = -1; dy <= 1; ++dy) {
      const uint8_t* p = f.At(x, y + dy);
      if (p[2] > 200 && p[0] < 80 && p[1] < 80) return true;
    }
    return false;
  };
  const bool before = graphics::ExternalNormalDisplay;
  graphics::ExternalNormalDisplay = true;
  ASSERT_TRUE(go->IsUsedAsZSurface());
  EXPECT_TRUE(blueNear(Paint()));
  body->ContactGOType = model::cmPolyhedron;
  EXPECT_FALSE(blueNear(Paint()));
  body->ContactGOType = model::cmZSurface;
  graphics::ExternalNormalDisplay = false;
  EXPECT_FALSE(blueNear(Paint()));
  graphics::ExternalNormalDisplay = before;
}
