// The 3D view as a person sees it: the animation window is shown on an X
// server of the test's own with a window manager, the screen is read back
// through the X server, and the view's area on it must be the picture the
// view reads from its own framebuffer (what pictures, copies and offscreen
// renders give). Shown after its context was made and before, after the
// window manager resized the window, and for frames drawn outside a paint
// as a run's animation draws them.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QImage>
#include <QSet>
#include <QWidget>

#include "base/ui/IconsUnit.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/RealDisplay.h"
#include "views/tests/gl/GLFrame.h"
#include "views/tests/gl/SceneWindow.h"

using namespace zq;
using namespace zq::views;
using namespace zq::views::testing;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

// A scene in normalized coordinates: a blue field, a red triangle turned
// by Angle and a green square at the lower left.
void DrawScene(double Angle) {
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor3f(0.2f, 0.3f, 0.8f);
  glRectf(-1, -1, 1, 1);
  glBegin(GL_TRIANGLES);
  glColor3f(0.9f, 0.1f, 0.1f);
  for (int k = 0; k < 3; ++k) glVertex2d(0.7 * std::cos(Angle + k * 2.0944), 0.7 * std::sin(Angle + k * 2.0944));
  glEnd();
  glColor3f(0.1f, 0.8f, 0.2f);
  glRectf(-0.95f, -0.95f, -0.6f, -0.6f);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// The view's own picture: its framebuffer as it is.
QImage Framebuffer(TAnimationWindow& W) {
  TFrame f;
  if (!W.PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H)) return {};
  return QImage(f.Rgba.data(), f.W, f.H, f.W * 4, QImage::Format_RGBX8888).convertToFormat(QImage::Format_RGB32);
}

// The share of the picture's pixels near the colour.
double Share(const QImage& I, int R, int G, int B) {
  long n = 0;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) {
      const QRgb p = I.pixel(x, y);
      if (std::abs(qRed(p) - R) < 20 && std::abs(qGreen(p) - G) < 20 && std::abs(qBlue(p) - B) < 20) ++n;
    }
  return I.isNull() ? 0 : double(n) / (double(I.width()) * I.height());
}

class OnScreenView : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
    std::string why;
    w = OpenSceneWindowHidden(why);
    if (!w) GTEST_SKIP() << "OpenGL is not available: " << why;
  }
  std::unique_ptr<TSceneWindow> OpenSceneWindowHidden(std::string& Why) {
    if (!ui::TGLCanvas::OpenGLAvailable(Why)) return nullptr;
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    auto s = std::make_unique<TSceneWindow>();
    s->SetClientSize(360, 300);
    s->Scene = [this] { DrawScene(Angle); };
    return s;
  }
  void Show(TSceneWindow& W) {
    W.Show();
    uit::Settle();
    W.CameraView(W.miFront);
  }
  // Grabs the screen until the view's area shows the view's own picture
  // (at most a few seconds); the last share of differing pixels.
  double ScreenAgainstFramebuffer(const std::string& Name) {
    double diff = 1;
    QImage onScreen, own;
    uit::TRealDisplay::WaitFor(
        [&] {
          own = Framebuffer(*w);
          onScreen = gDisplay->Grab().copy(uit::ScreenRect(*w->PaintBox->Widget()));
          diff = uit::DifferentPixels(onScreen, own, 8);
          return diff < 0.005;
        },
        6000);
    uit::SaveShot(onScreen, "onscreen_" + Name + "_screen");
    uit::SaveShot(own, "onscreen_" + Name + "_framebuffer");
    // The picture is the scene, not an empty field that happens to agree.
    EXPECT_GT(Share(own, 230, 26, 26), 0.1) << Name;
    EXPECT_GT(Share(own, 26, 204, 51), 0.02) << Name;
    return diff;
  }
  double Angle = 0.3;
  std::unique_ptr<TSceneWindow> w;
};

TEST_F(OnScreenView, ShowsWhatItsFramebufferHoldsWhetherTheContextCameBeforeOrAtTheShow) {
  // The views make their context when they are built, before the window
  // is first shown; a second window makes it at its show.
  ASSERT_TRUE(w->PaintBox->EnsureContext());
  Show(*w);
  EXPECT_LT(ScreenAgainstFramebuffer("context_first"), 0.005);

  std::string why;
  auto second = OpenSceneWindowHidden(why);
  ASSERT_TRUE(second);
  Show(*second);
  std::swap(w, second);
  EXPECT_LT(ScreenAgainstFramebuffer("context_at_show"), 0.005);
}

TEST_F(OnScreenView, ShowsTheSceneAfterTheWindowManagerResizedTheWindow) {
  ASSERT_TRUE(w->PaintBox->EnsureContext());
  Show(*w);
  ASSERT_LT(ScreenAgainstFramebuffer("before_resize"), 0.005);
  const QSize before = w->PaintBox->Widget()->size();
  const std::string id = std::to_string(w->Widget()->winId());
  ASSERT_TRUE(gDisplay->XDoTool({"windowsize", "--sync", id, "520", "430"}));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return w->PaintBox->Widget()->size() != before; }));
  EXPECT_LT(ScreenAgainstFramebuffer("after_resize"), 0.005);
  EXPECT_EQ(Framebuffer(*w).size(), w->PaintBox->Widget()->size());
}

TEST_F(OnScreenView, ShowsFramesDrawnOutsideAPaintAsARunAnimatesThem) {
  Show(*w);
  ASSERT_LT(ScreenAgainstFramebuffer("frame_0"), 0.005);
  const QImage first = gDisplay->Grab().copy(uit::ScreenRect(*w->PaintBox->Widget()));
  for (int frame = 1; frame <= 3; ++frame) {
    Angle += 0.8;
    w->FormPaint();
    EXPECT_LT(ScreenAgainstFramebuffer("frame_" + std::to_string(frame)), 0.005) << frame;
  }
  const QImage last = gDisplay->Grab().copy(uit::ScreenRect(*w->PaintBox->Widget()));
  // The triangle turned on the screen.
  EXPECT_GT(uit::DifferentPixels(first, last, 8), 0.05);
}

// Every shown button of the window's tool bar shows a picture from the
// program's icons: on the screen its area holds more than the button's face.
TEST_F(OnScreenView, EveryToolButtonShowsItsIcon) {
  base::TIconsDataModule icons(nullptr);
  base::IconsDataModule = &icons;
  std::string why;
  auto win = std::make_unique<TSceneWindow>();
  win->Scene = [this] { DrawScene(Angle); };
  win->SetClientSize(1025, 400);
  Show(*win);
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  uit::Settle();
  const QImage shot = gDisplay->Grab();
  uit::SaveShot(shot.copy(uit::ScreenRect(*win->ToolBarButtons->Widget())), "animation_window_tool_bar");
  ui::TToolBar& bar = *win->ToolBarButtons;
  for (int i = 0; i < bar.ButtonCount(); ++i) {
    auto* b = dynamic_cast<ui::TToolButton*>(bar.Items(i));
    if (!b || b->Style() == ui::tbsDivider || !b->Widget()->isVisible()) continue;
    const QImage face = shot.copy(uit::ScreenRect(*b->Widget()).adjusted(4, 4, -4, -4));
    QSet<QRgb> colours;
    for (int y = 0; y < face.height(); ++y)
      for (int x = 0; x < face.width(); ++x) colours.insert(face.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << b->Name() << " (picture " << b->ImageIndex() << ") shows no icon";
  }
  win.reset();
  base::IconsDataModule = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests starts no server.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
