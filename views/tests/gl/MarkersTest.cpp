// Pictures of the window's own marks read back from the canvas (front view,
// orthographic: model y to the right, z up): grid lines where the axis
// lengths and the grid step put them, axis colours from the saturation, a
// filled L-shaped polygon, point markers, and the centre-beam test.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "base/LocalisedStrings.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AnimationWindow.h"
#include "views/LabelledIcons.h"
#include "views/tests/gl/GLFrame.h"
#include "views/tests/gl/PictureWindow.h"
#include "graphics/GraphicObject.h"
#include "model/forces/LinearForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"

using namespace zq;
using namespace zq::views;

namespace {

class TMarkWindow : public TAnimationWindow {
 public:
  TMarkWindow() : TAnimationWindow(nullptr) { SetOwnerForm(this); }
  std::function<void()> Scene;
  void SingleAWindDraw() override {
    if (Scene) Scene();
  }
};

using zq::views::testing::TFrame;

class Markers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    w = std::make_unique<TMarkWindow>();
    zq::views::testing::ShowForPictures(*w, *w->PaintBox, 240, 200);
    w->SetBgColor(0);
    w->CameraView(w->miFront);
    w->GLView->SetProjectionType(ptOrtho);
  }
  TFrame Paint() {
    w->FormResize();
    w->FormPaint();
    TFrame f;
    EXPECT_TRUE(w->PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
    return f;
  }
  // Screen pixel of a model point (y, z) in the front view.
  int Col(double y) const { return int(std::floor(Frame.W / 2.0 + y * Ppu())); }
  int Row(double z) const { return int(std::floor(Frame.H / 2.0 - z * Ppu())); }
  double Ppu() const { return w->GLView->vpWidth / (2 * w->GLView->clipLeft); }
  // Whether the colour is found within one pixel of (x, y).
  bool Near(int x, int y, int r, int g, int b) const {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (Frame.Is(x + dx, y + dy, r, g, b)) return true;
    return false;
  }

  ui::TScriptedResponder responder;
  std::unique_ptr<TMarkWindow> w;
  TFrame Frame;
};

}  // namespace

// Grid of the y-z plane (type 2) with step 0.4 and characteristic size 0.8:
// lines every 0.5 scene units up to [3 * 0.8 / 0.4] * 0.4 / 0.8 = 3; the
// axes over it in (f, 1, f) and (f, f, 1) with f = 1 - saturation / 100.
TEST_F(Markers, GridLinesAndAxisColoursLandWhereComputed) {
  w->SetCharactSize(0.8);
  w->SetGridStep(0.4);
  w->SetGridType(2);
  w->SetGridColor(ui::RGBColor(64, 64, 0));
  w->Scene = [this] { w->DrawAxes(); };
  for (float saturation : {100.0f, 50.0f}) {
    w->SetAxeSaturation(saturation);
    Frame = Paint();
    ASSERT_GT(Frame.W, 0);
    const int f = int(std::lround(255 * (1 - saturation / 100)));
    // Horizontal grid lines at scene z = +-0.5, +-1; none between.
    for (double z : {0.5, 1.0, -0.5}) EXPECT_TRUE(Near(Col(-0.75), Row(z), 64, 64, 0)) << z;
    EXPECT_TRUE(Frame.Is(Col(-0.75), Row(0.25), 0, 0, 0)) << "between grid lines";
    // Vertical grid lines at scene y = -0.5, 0.5.
    EXPECT_TRUE(Near(Col(-0.5), Row(-0.75), 64, 64, 0));
    EXPECT_TRUE(Near(Col(0.5), Row(-0.75), 64, 64, 0));
    // The y axis to the right, the z axis up, both 3 pixels wide.
    EXPECT_TRUE(Frame.Is(Col(0.75), Row(0), f, 255, f, 3)) << saturation;
    EXPECT_TRUE(Frame.Is(Col(0), Row(0.75), f, f, 255, 3)) << saturation;
    // The grid line through the origin only on the negative half, under the
    // axis on the positive one.
    EXPECT_TRUE(Near(Col(-0.75), Row(0), 64, 64, 0));
  }
  // Without the axes the line through the origin is whole.
  w->SetAxesVisible(false);
  Frame = Paint();
  EXPECT_TRUE(Near(Col(0.75), Row(0), 64, 64, 0));
  // A grid step of 0 becomes half the characteristic size.
  w->SetGridStep(0);
  Frame = Paint();
  EXPECT_DOUBLE_EQ(w->GridStep(), 0.4);
}

// An L of three unit squares: every pixel within its perimeter is filled,
// the notch is not.
TEST_F(Markers, ANonConvexPolygonCoversItsArea) {
  const std::vector<TVector3> L = {{0, -1, -1}, {0, 1, -1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, -1, 1}};
  w->Scene = [&] { w->DrawNonConvexPoly(L, ui::RGBColor(0, 200, 0)); };
  Frame = Paint();
  ASSERT_GT(Frame.W, 0);
  const double ppu = Ppu();
  int inside = 0, filled = 0, wrong = 0;
  for (int y = 0; y < Frame.H; ++y)
    for (int x = 0; x < Frame.W; ++x) {
      const double my = (x + 0.5 - Frame.W / 2.0) / ppu, mz = (Frame.H / 2.0 - y - 0.5) / ppu;
      const double margin = 1.5 / ppu;
      const bool in = my > -1 + margin && my < 1 - margin && mz > -1 + margin && mz < 1 - margin &&
                      !(my > -margin && mz > -margin);
      const bool out = my < -1 - margin || my > 1 + margin || mz < -1 - margin || mz > 1 + margin ||
                       (my > margin && mz > margin);
      const bool green = Frame.At(x, y)[1] > 150 && Frame.At(x, y)[0] < 30;
      if (in) ++inside, filled += green;
      if (out && green) ++wrong;
    }
  EXPECT_GT(inside, 2 * ppu * ppu);
  EXPECT_EQ(filled, inside);
  EXPECT_EQ(wrong, 0);
}

TEST_F(Markers, PointMarkersLinesAndTheirRestores) {
  w->IconsArray.clear();
  w->Scene = [&] {
    TVector3 dot(0, -1, 0), big(0, 1, 0), icon(0, 0, 1);
    w->DrawSinglePoint(dot, nullptr, -2, true, ui::RGBColor(255, 255, 0));
    w->DrawSinglePoint(big, nullptr, 0, true, ui::RGBColor(255, 255, 0));
    // An icon number beyond the icons: the coloured dot.
    w->DrawSinglePoint(icon, nullptr, int(w->IconsArray.size()), true, ui::RGBColor(255, 255, 0));
    EXPECT_NEAR(dot[2], 0, 1e-15);  // the caller's point is now the scene point
    EXPECT_NEAR(dot[1], -1, 1e-15);
    w->DrawPoly(GL_LINES, {TVector3(0, 0, -1)}, ui::RGBColor(255, 0, 0), 3, true);
    w->DrawLine(TVector3(0, -1, -0.5), TVector3(0, 1, -0.5), ui::RGBColor(255, 0, 255), 1);
  };
  Frame = Paint();
  ASSERT_GT(Frame.W, 0);
  // The dot is yellow in its middle, its rim black.
  EXPECT_TRUE(Near(Col(-1), Row(0), 255, 255, 0));
  EXPECT_TRUE(Near(Col(1), Row(0), 255, 255, 0));
  EXPECT_TRUE(Near(Col(0), Row(1), 255, 255, 0));
  EXPECT_TRUE(Near(Col(0.5), Row(-0.5), 255, 0, 255)) << "the line";
  // A polygon of one point draws nothing.
  EXPECT_TRUE(Frame.Is(Col(0), Row(-1), 0, 0, 0));
  GLfloat size = 0, width = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(width, 1);
  // With icons never shown nothing is drawn, and the depth test is as it was.
  w->NeverShowIcons = true;
  bool depth = false;
  w->Scene = [&] {
    TVector3 p(0, 0, 0);
    w->DrawSinglePoint(p, nullptr, -1, false, ui::RGBColor(255, 255, 0));
    depth = glIsEnabled(GL_DEPTH_TEST);
  };
  Frame = Paint();
  EXPECT_TRUE(depth);
  EXPECT_TRUE(Frame.Is(Col(0) + 1, Row(0), 0, 0, 0));
}

// The view's centre inside, outside and on an edge of a triangle; the mark
// under the mouse is kept as state and drawn over the frame.
TEST_F(Markers, TheCentreBeamAndTheMarkUnderTheMouse) {
  Frame = Paint();
  EXPECT_TRUE(w->BeamInTriangle(TVector3(0, -1, -1), TVector3(0, 1, -1), TVector3(0, 0, 1)));
  EXPECT_TRUE(w->BeamInTriangle(TVector3(0, 0, 1), TVector3(0, 1, -1), TVector3(0, -1, -1)));
  EXPECT_FALSE(w->BeamInTriangle(TVector3(0, 0.5, -1), TVector3(0, 2, -1), TVector3(0, 1, 1)));
  EXPECT_FALSE(w->BeamInTriangle(TVector3(0, -1, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)));
  w->DrawSelection(50, 40, 0);
  w->DrawSelection(50, 40, 0);
  EXPECT_TRUE(w->Selection.Shown);
  Frame = Paint();
  EXPECT_TRUE(Frame.Is(50, 40, 255, 255, 255));
  EXPECT_TRUE(Frame.Is(56, 40, 255, 255, 255));
  EXPECT_TRUE(Frame.Is(50, 34, 255, 255, 255));
  EXPECT_TRUE(Frame.Is(50, 46, 255, 255, 255));
  EXPECT_TRUE(Frame.Is(60, 40, 0, 0, 0));
  // Full-size cross lines.
  w->DrawSelection(50, 40, 1);
  Frame = Paint();
  EXPECT_TRUE(Frame.Is(Frame.W - 3, 40, 255, 255, 255));
  EXPECT_TRUE(Frame.Is(50, Frame.H - 3, 255, 255, 255));
  w->DrawSelection(50, 40, 5);
  EXPECT_TRUE(w->Selection.Shown);
  Frame = Paint();
  EXPECT_TRUE(Frame.Is(50, 40, 0, 0, 0));
}

// The rubber band of the zoom by rectangle: drawn between the press and the
// pointer while the button is held (inverting the black background), gone
// after the release, which zooms.
TEST_F(Markers, TheRubberBandFollowsThePointer) {
  Frame = Paint();
  w->tbtnZoomByRectangleClick(w->tbtnZoomByRectangle);
  w->PaintBoxMouseDown(w->PaintBox, ui::mbLeft, {ui::ssLeft}, 40, 30);
  w->PaintBoxMouseMove(w->PaintBox, {ui::ssLeft}, 120, 90);
  ASSERT_TRUE(w->RectDrawMode());
  Frame = Paint();
  for (int x : {40, 80, 120}) {
    EXPECT_TRUE(Frame.Is(x, 30, 255, 255, 255)) << x;
    EXPECT_TRUE(Frame.Is(x, 90, 255, 255, 255)) << x;
  }
  for (int y : {30, 60, 90}) {
    EXPECT_TRUE(Frame.Is(40, y, 255, 255, 255)) << y;
    EXPECT_TRUE(Frame.Is(120, y, 255, 255, 255)) << y;
  }
  EXPECT_TRUE(Frame.Is(80, 60, 0, 0, 0));
  EXPECT_TRUE(Frame.Is(121, 91, 0, 0, 0));
  // The band moves with the pointer.
  w->PaintBoxMouseMove(w->PaintBox, {ui::ssLeft}, 100, 70);
  Frame = Paint();
  EXPECT_TRUE(Frame.Is(100, 50, 255, 255, 255));
  EXPECT_TRUE(Frame.Is(120, 90, 0, 0, 0));
  w->PaintBoxMouseUp(w->PaintBox, ui::mbLeft, {}, 100, 70);
  EXPECT_FALSE(w->RectDrawMode());
  Frame = Paint();
  EXPECT_TRUE(Frame.Is(100, 50, 0, 0, 0));
}

namespace {

// A linear force from body A (at (0, -1, 0)) to body B (at (0, 1, 0.8)),
// its end point B1 one unit above A's origin.
struct TLinearForceScene : TGlobalBodies {
  model::TZQMBSObject Model;
  model::TBody* A = Model.AddBody("A");
  model::TBody* B = Model.AddBody("B");
  model::TLFrc Force{&Model};
  TLinearForceScene() {
    A->Position = TVector3(0, -1, 0);
    B->Position = TVector3(0, 1, 0.8);
    Force.SetBody1(A);
    Force.SetBody2(B);
    Force.SetAttachmentPoint21(3, "1");
  }
};

}  // namespace

// The end point of a linear force: a white line from point 1 to B1, the
// marker at B1, the axes of A's frame at both, and point 2 with B's frame.
TEST_F(Markers, ALinearForcesEndPointWithItsLineAndAxes) {
  TLinearForceScene s;
  w->IconsArray.clear();
  w->Scene = [&] { w->DrawElementEndPoint(&s.Force); };
  Frame = Paint();
  EXPECT_TRUE(Near(Col(-1), Row(0.5), 255, 255, 255)) << "the line";
  EXPECT_TRUE(Near(Col(-1), Row(1), 255, 255, 0)) << "the marker at B1";
  EXPECT_TRUE(Near(Col(-0.9), Row(0), 0, 255, 0)) << "A's y axis at point 1";
  EXPECT_TRUE(Near(Col(-0.9), Row(1), 0, 255, 0)) << "A's y axis at B1";
  EXPECT_TRUE(Near(Col(1.1), Row(0.8), 0, 255, 0)) << "B's y axis at point 2";
  EXPECT_TRUE(Near(Col(1), Row(0.9), 0, 0, 255)) << "B's z axis at point 2";
  EXPECT_TRUE(Frame.Is(Col(0), Row(0.5), 0, 0, 0));
  GLboolean depth = GL_FALSE;
  w->Scene = [&] {
    w->DrawElementEndPoint(&s.Force);
    depth = glIsEnabled(GL_DEPTH_TEST);
  };
  Frame = Paint();
  EXPECT_TRUE(depth);
  // Point 2 found from B1: its frame is not drawn again.
  s.Force.SetAutoDetection2(true);
  w->Scene = [&] { w->DrawElementEndPoint(&s.Force); };
  Frame = Paint();
  EXPECT_FALSE(Near(Col(1.1), Row(0.8), 0, 255, 0));
  // The dissipative kind has no end point.
  s.Force.SetAutoDetection2(false);
  s.Force.SetElementType(1);
  Frame = Paint();
  EXPECT_TRUE(Frame.Is(Col(-1), Row(0.5), 0, 0, 0));
}

// The axes triad in the lower left corner of the front view: x towards the
// viewer (its line has no length), y to the right, z up, each labelled in
// its colour 1.2 axis lengths (30 pixels) out from the corner point (25, 25).
TEST_F(Markers, TheAxesTriadWithItsLabels) {
  auto count = [&](int x0, int x1, int y0, int y1, int r, int g, int b) {
    int n = 0;  // y upwards from the bottom row
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y)
        if (Frame.Is(x, Frame.H - 1 - y, r, g, b, 0)) ++n;
    return n;
  };
  Frame = Paint();
  EXPECT_EQ(count(0, 100, 0, 100, 1, 254, 0), 0);
  w->DrawSmallAxes = true;
  Frame = Paint();
  EXPECT_GT(count(35, 45, 24, 25, 1, 254, 0), 5) << "the y axis";
  EXPECT_GT(count(24, 25, 35, 45, 0, 0, 255), 5) << "the z axis";
  EXPECT_GT(count(57, 75, 8, 25, 1, 254, 0), 5) << "the Y label";
  EXPECT_GT(count(28, 45, 38, 55, 0, 0, 255), 5) << "the Z label";
  EXPECT_GT(count(28, 45, 8, 25, 255, 0, 0), 5) << "the X label";
  EXPECT_EQ(count(100, 200, 100, 160, 255, 0, 0), 0);
}

// A labelled icon drawn at a point shows its picture there (its outline
// black, its tag coloured), not the yellow dot.
TEST_F(Markers, AnIconMarkerShowsItsPicture) {
  for (int i = 0; i < LabelledIconCount; ++i) w->IconsArray.push_back(IconImageBytes(LabelledIcon(i)));
  w->Scene = [&] {
    TVector3 p(0, 0, 0);
    w->DrawSinglePoint(p, nullptr, 3, true, ui::RGBColor(255, 255, 0));
  };
  Frame = Paint();
  int coloured = 0, yellow = 0;
  for (int x = Col(0) - 2; x < Col(0) + 18; ++x)
    for (int y = Row(0) - 18; y < Row(0) + 2; ++y) {
      const uint8_t* px = Frame.At(x, y);
      if (px[0] + px[1] + px[2] > 150) ++coloured;
      if (Frame.Is(x, y, 255, 255, 0)) ++yellow;
    }
  EXPECT_GT(coloured, 100);
  EXPECT_EQ(yellow, 0);
  ui::testing::RenderToPng(*w, "animation_window_icon_marker");
}

// A linear force with a picture and its end point B1 given: besides the
// stretched picture, A's frame at B1.
TEST_F(Markers, ALinearForcesPictureShowsTheAxesOfItsEndPoint) {
  TLinearForceScene s;
  auto* go = new graphics::TGraphicObject(&s.Model);
  s.Model.GOList.Add(go);
  s.Force.SetGOIndex(0);
  ASSERT_GE(s.Force.GOIndex(), 0);
  w->Scene = [&] { w->DrawBiLinkElement(&s.Force, false); };
  Frame = Paint();
  EXPECT_TRUE(Near(Col(-0.9), Row(1), 0, 255, 0)) << "A's y axis at B1";
  EXPECT_TRUE(Near(Col(-1), Row(1.1), 0, 0, 255)) << "A's z axis at B1";
  s.Force.SetElementType(1);
  Frame = Paint();
  EXPECT_FALSE(Near(Col(-0.9), Row(1), 0, 255, 0)) << "not for the dissipative kind";
}
