// Pictures of the OpenGL view read back from the canvas's framebuffer: the
// cleared frame, a lit graphic element against the fixed-function lighting
// equation, the projection matrices and the material switches; a view
// without a canvas makes no OpenGL call. Needs a display with OpenGL
// (tools/test.sh runs the tests under xvfb-run); without one the drawing
// tests skip and say why.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QMenu>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/ui/IconsUnit.h"
#include "graphics/GraphicElement.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AnimationWindow.h"
#include "views/tests/support/RunPlayer.h"
#include "views/tests/RunSample.h"

using namespace zq;
using namespace zq::views;

namespace {

bool NoOpenGL(std::string& Why) { return !ui::TGLCanvas::OpenGLAvailable(Why); }

// A window that draws one graphic element, placed at the model point Centre.
class TElementWindow : public TAnimationWindow {
 public:
  explicit TElementWindow(graphics::TGraphicElement* E) : TAnimationWindow(nullptr), Element(E) {
    SetOwnerForm(this);
  }
  void SingleAWindDraw() override {
    if (!Element) return;
    GLView->GLDraw(*Element, TMatrix3::_1(), Centre.mul_r(1 / CharactSize()), nullptr);
  }
  graphics::TGraphicElement* Element;
  TVector3 Centre{0.0};
};

struct TFrame {
  std::vector<uint8_t> Rgba;
  int W = 0, H = 0;
  const uint8_t* At(int x, int y) const { return &Rgba[size_t(y * W + x) * 4]; }
};

TFrame Paint(TAnimationWindow& W) {
  W.FormResize();
  W.FormPaint();
  TFrame f;
  EXPECT_TRUE(W.PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
  return f;
}

void ExpectColour(const uint8_t* px, int r, int g, int b, const std::string& what) {
  EXPECT_NEAR(px[0], r, 1) << what;
  EXPECT_NEAR(px[1], g, 1) << what;
  EXPECT_NEAR(px[2], b, 1) << what;
}

class ViewPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  }
  ui::TScriptedResponder responder;
};

}  // namespace

TEST_F(ViewPictures, AViewWithoutCanvasTouchesNoOpenGL) {
  TObjectView v;
  v.SetViewField(45);
  v.SetProjectionType(ptOrtho);
  v.SetViewPort(0, 0, 300, 200);
  v.InitScene();
  v.RefreshView();
  v.ViewClear();
  v.FinishDraw();
  EXPECT_EQ(v.SetupCount, 0);
  EXPECT_FALSE(v.HasContext());
  EXPECT_EQ(v.ViewField(), 45);
  EXPECT_EQ(v.ProjectionType(), ptOrtho);
  EXPECT_EQ(v.vpWidth, 300);
  EXPECT_EQ(responder.Messages.size(), 0u);
}

TEST_F(ViewPictures, ClearedFrameIsTheBackgroundAndWhiteInHiddenLineMode) {
  std::string why;
  if (NoOpenGL(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  TElementWindow w(nullptr);
  w.SetClientSize(200, 160);
  w.Show();
  ui::testing::Settle();
  w.SetBgColor(ui::RGBColor(51, 102, 153));
  TFrame f = Paint(w);
  ASSERT_GT(f.W, 0);
  ExpectColour(f.At(f.W / 2, f.H / 2), 51, 102, 153, "background");
  ExpectColour(f.At(1, f.H - 2), 51, 102, 153, "background corner");
  w.SetGraphicsType(gtHiddenLineRemoved);
  f = Paint(w);
  ExpectColour(f.At(f.W / 2, f.H / 2), 255, 255, 255, "hidden-line background");
  EXPECT_EQ(responder.Messages.size(), 0u);
  EXPECT_GT(w.FramesDrawn, 0);
}

// A box seen from the front (model x towards the viewer) under the default
// light, which shines from the eye along the view axis: the face looking at
// the viewer has emission + 0.2 ambient (the default scene ambient) +
// diffuse + specular (n.l = n.h = 1); around it the black background.
TEST_F(ViewPictures, ALitBoxHasItsMaterialsColourWhereItFacesTheLight) {
  std::string why;
  if (NoOpenGL(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  model::TZQMBSObject model;
  graphics::TGraphicElement bar(&model);
  bar.SetGrElementType(graphics::TGrElementKind::BAR);
  std::get<graphics::IBarRec>(bar.inpelem).box = {"1", "1", "1"};
  bar.GetDataGraphElem(true);
  ASSERT_NE(bar.datelem, nullptr);
  graphics::TMaterial& m = bar.Material;
  m.Diffuse = {0.5f, 0.1f, 0.1f, 1};
  m.Specular = {0.1f, 0.1f, 0.1f, 1};
  m.Ambient = {0.5f, 0, 0, 1};
  m.Emission = {0.1f, 0, 0, 1};
  m.Shininess = 30;
  TElementWindow w(&bar);
  w.Centre = TVector3(0, 0, -0.5);  // the bar stands on its base: centred on the origin
  w.SetClientSize(240, 200);
  w.Show();
  ui::testing::Settle();
  w.SetBgColor(0);
  w.CameraView(w.miFront);
  const TFrame f = Paint(w);
  ASSERT_GT(f.W, 0);
  ExpectColour(f.At(f.W / 2, f.H / 2), 204, 51, 51, "lit face");
  // The whole face is lit: a grid of points within 80 % of its half size
  // (0.5 at distance 10 in a field of 30 degrees).
  const double half = 0.5 / (10 * std::tan(M_PI / 12)) * (f.H / 2.0);
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j)
      ExpectColour(f.At(f.W / 2 + int(0.4 * i * half), f.H / 2 + int(0.4 * j * half)), 204, 51, 51,
                   "face point " + std::to_string(i) + "," + std::to_string(j));
  ExpectColour(f.At(2, 2), 0, 0, 0, "background");
  ExpectColour(f.At(f.W - 3, f.H - 3), 0, 0, 0, "background");
  // Twice the characteristic size: the box shrinks to half on screen, the
  // colour stays.
  const auto* edgeBefore = f.At(f.W / 2 + int(0.4 * f.H / 2 / (10 * std::tan(M_PI / 12))), f.H / 2);
  ExpectColour(edgeBefore, 204, 51, 51, "inside the face");
  w.SetCharactSize(2);
  const TFrame g = Paint(w);
  ExpectColour(g.At(g.W / 2, g.H / 2), 204, 51, 51, "lit face at half size");
  ExpectColour(g.At(g.W / 2 + int(0.4 * g.H / 2 / (10 * std::tan(M_PI / 12))), g.H / 2), 0, 0, 0,
               "outside the half-size face");
  w.SetCharactSize(1);
  w.CameraView(w.miDimetry);
  w.FormPaint();
  ui::testing::RenderToPng(w, "animation_window_lit_box");
}

TEST_F(ViewPictures, ProjectionMatricesAndMaterialSwitches) {
  std::string why;
  if (NoOpenGL(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  TElementWindow w(nullptr);
  w.SetClientSize(300, 200);
  w.Show();
  ui::testing::Settle();
  w.FormResize();
  for (TProjectionType type : {ptOrtho, ptPerspective}) {
    w.GLView->SetProjectionType(type);
    w.GLView->InitScene();
    double gl[16], ours[16];
    glGetDoublev(GL_PROJECTION_MATRIX, gl);
    w.GLView->ProjectionMatrix(ours);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(gl[k], ours[k], 1e-6 * std::max(1.0, std::fabs(ours[k]))) << k;
  }
  // A viewport of height 0: RefreshView leaves the viewport, InitScene the
  // aspect ratio, the pixel size and the projection.
  GLint before[4], after[4];
  glGetIntegerv(GL_VIEWPORT, before);
  double projection[16], projectionAfter[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const double aspect = w.GLView->AspectR, muv = w.GLView->muv;
  w.GLView->vpHeight = 0;
  w.GLView->RefreshView();
  glGetIntegerv(GL_VIEWPORT, after);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k], before[k]);
  w.GLView->InitScene();
  EXPECT_EQ(w.GLView->AspectR, aspect);
  EXPECT_EQ(w.GLView->muv, muv);
  glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(projectionAfter[k], projection[k]) << k;
  w.FormResize();

  TMaterial m;
  InitDefMaterial(m);
  m.Transparency = 0.999;
  ApplyMaterial(m);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  m.Transparency = 1;
  ApplyMaterial(m);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  m.Texture = true;
  ApplyMaterial(m);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  float diffuse[4];
  glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
  EXPECT_NEAR(diffuse[0], 166 / 255.0, 1e-6);
  // The default light: light 0 on, white, shining along the view axis.
  w.GLView->ViewClear();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  float position[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_EQ(position[2], 10);
  EXPECT_EQ(position[3], 0);
}

TEST_F(ViewPictures, PictureOfTheWindowWithToolBarMenuAndStatusBar) {
  std::string why;
  if (NoOpenGL(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  model::TZQMBSObject model;
  graphics::TGraphicElement bar(&model);
  bar.SetGrElementType(graphics::TGrElementKind::BAR);
  std::get<graphics::IBarRec>(bar.inpelem).box = {"1.5", "1", "0.6"};
  bar.GetDataGraphElem(true);
  bar.Material.Diffuse = {0.8f, 0.2f, 0.2f, 1};
  base::TIconsDataModule icons(nullptr);
  base::IconsDataModule = &icons;
  TElementWindow w(&bar);
  w.StatusBar->SetVisible(true);
  w.StatusBar->SetPanelCount(2, 160);
  w.StatusBar->SetPanelText(0, "t = 0.000 s");
  w.StatusBar->SetPanelText(1, w.Caption());
  w.SetBgColor(ui::RGBColor(60, 60, 70));
  w.Show();
  ui::testing::Settle();
  w.FormResize();
  w.FormPaint();
  ui::testing::Settle();
  EXPECT_FALSE(ui::testing::RenderToPng(w, "animation_window").empty());
  // The pop-up menu as it opens over the view.
  w.PopupMenu->OnPopup(w.PopupMenu);
  QMenu* menu = w.PopupMenu->QtMenu();
  menu->adjustSize();
  EXPECT_TRUE(menu->grab().save(QString::fromStdString(ui::testing::ShotsDirectory() + "/animation_window_menu.png")));
  base::IconsDataModule = nullptr;
}

// The player of the sample pendulum's run: the red link and blue ball on
// the grey support, in another place at the run's end than at its start.
TEST_F(ViewPictures, ThePlayerDrawsTheRunsPictures) {
  std::string why;
  if (NoOpenGL(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  TRunReplay replay;
  ASSERT_TRUE(sample::PendulumReplay(replay));
  {
    base::TIconsDataModule icons(nullptr);
    base::IconsDataModule = &icons;
    TRunPlayerWindow w(nullptr, replay);
    w.SetClientSize(760, 480);
    w.Show();
    ui::testing::Settle();
    auto redAndBlue = [&](std::vector<int>& reds) {
      const TFrame f = Paint(w);
      int red = 0, blue = 0;
      reds.clear();
      for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) {
          const uint8_t* p = f.At(x, y);
          if (p[0] > 120 && p[1] < 60 && p[2] < 60) ++red, reds.push_back(y * f.W + x);
          if (p[2] > 120 && p[0] < 60 && p[1] < 60) ++blue;
        }
      return std::pair{red, blue};
    };
    std::vector<int> first, last;
    w.SetFrame(0);
    const auto [red0, blue0] = redAndBlue(first);
    EXPECT_EQ(w.PicturesDrawn, 2);  // the support (the scene) and the link
    EXPECT_GT(red0, 50);
    EXPECT_GT(blue0, 20);
    w.SetFrame(w.FrameCount() - 1);
    const auto [red1, blue1] = redAndBlue(last);
    EXPECT_GT(red1, 50);
    EXPECT_GT(blue1, 20);
    EXPECT_NE(first, last);  // the link moved
    ui::testing::RenderToPng(w, "run_player_end");
    w.SetFrame(0);
    w.FormPaint();
    ui::testing::RenderToPng(w, "run_player_start");
    base::IconsDataModule = nullptr;
  }
  FreeRunReplay(replay);
}

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
