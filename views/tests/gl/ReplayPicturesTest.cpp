// The player's frames against the run's own numbers: the samples are run,
// their result files read back by hand (not through the replay), and the
// pictures' pixels compared with points projected by the frame's own
// matrices (gluProject). Seen from the side (the mechanisms move in the
// model's x-z plane), orthographic, without the axes, so that the coloured
// pixels are those of the pictures.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/ui/IconsUnit.h"
#include "model/bodies/Body.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/tests/support/RunPlayer.h"
#include "views/tests/RunSample.h"
#include "views/tests/gl/GLFrame.h"

using namespace zq;
using namespace zq::views;
using zq::views::testing::TFrame;

namespace {

// The frames of a result file as written: header "xva." (singles) or
// "xvad####" (doubles), then frames of Length values each.
std::vector<std::vector<double>> ReadXvaByHand(const std::string& File, int Length) {
  std::ifstream in(File, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<double>> frames;
  if (bytes.size() < 4) return frames;
  const bool twice = bytes[3] == 'd';
  const size_t record = twice ? 8 : 4;
  for (size_t at = record; at + record * size_t(Length) <= bytes.size(); at += record * size_t(Length)) {
    std::vector<double> f;
    for (int k = 0; k < Length; ++k) {
      const char* p = &bytes[at + record * size_t(k)];
      if (twice) {
        double d;
        std::memcpy(&d, p, 8);
        f.push_back(d);
      } else {
        float s;
        std::memcpy(&s, p, 4);
        f.push_back(s);
      }
    }
    frames.push_back(f);
  }
  return frames;
}

struct TPixelSet {
  double X = 0, Y = 0;  // centroid, window pixels from the lower left corner
  int Count = 0;
};

template <class Pred>
TPixelSet Centroid(const TFrame& F, Pred Take) {
  TPixelSet s;
  for (int row = 0; row < F.H; ++row)
    for (int x = 0; x < F.W; ++x)
      if (Take(F.At(x, row))) {
        s.X += x + 0.5;
        s.Y += F.H - row - 0.5;
        ++s.Count;
      }
  if (s.Count) s.X /= s.Count, s.Y /= s.Count;
  return s;
}

// A model point in window pixels through the matrices the last frame was
// drawn with, read back from OpenGL.
void Project(TRunPlayerWindow& W, const TVector3& p, double& x, double& y) {
  W.PaintBox->MakeCurrent();
  double mv[16], pr[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  const TVector3 q = GLBaseMatrix().mul_v(p.sub(W.CameraTranslation).mul_r(1 / W.CharactSize()));
  double z;
  gluProject(q[1], q[2], q[3], mv, pr, vp, &x, &y, &z);
}

bool Blue(const uint8_t* p) { return p[2] > 100 && p[0] < 60 && p[1] < 60; }
bool Green(const uint8_t* p) { return p[1] > 100 && p[0] < 60 && p[2] < 60; }

class ReplayPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  }
  // A side view of the player: the x-z plane on the screen, orthographic.
  static void SideView(TRunPlayerWindow& W) {
    W.SetClientSize(640, 480);
    W.Show();
    ui::testing::Settle();
    W.SetAxesVisible(false);
    W.GLView->SetProjectionType(ptOrtho);
    W.GLView->clipLeft = 1.6 / W.CharactSize();
    W.AViewR = StandardViewMatrix(3);
    W.FormResize();
    W.GLView->InitScene();
    W.FormPaint();
  }
  ui::TScriptedResponder responder;
};

}  // namespace

// The pendulum's bob (a blue ball 1 below the pivot on a link turning about
// the y axis): its centre at the angle q of a frame is (-sin q, 0, -cos q).
TEST_F(ReplayPictures, ThePendulumsBobSitsWhereTheRunsAngleProjects) {
  TRunReplay replay;
  ASSERT_TRUE(sample::PendulumReplay(replay));
  // Time, angle, rate, acceleration: one coordinate, no cut joint.
  const auto values = ReadXvaByHand(replay.ResultFile, 4);
  ASSERT_EQ(values.size(), replay.Frames.size());
  EXPECT_NEAR(values[0][1], 120 * M_PI / 180, 1e-6);
  {
    base::TIconsDataModule icons(nullptr);
    base::IconsDataModule = &icons;
    TRunPlayerWindow w(nullptr, replay);
    SideView(w);
    int checked = 0;
    for (size_t k = 0; k < values.size(); k += 10) {
      w.SetFrame(int(k));
      TFrame f;
      ASSERT_TRUE(w.PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
      const TPixelSet bob = Centroid(f, Blue);
      const double q = values[k][1];
      double x, y;
      Project(w, TVector3(-std::sin(q), 0, -std::cos(q)), x, y);
      ASSERT_GT(bob.Count, 100) << "frame " << k;
      EXPECT_NEAR(bob.X, x, 1.5) << "frame " << k;
      EXPECT_NEAR(bob.Y, y, 1.5) << "frame " << k;
      ++checked;
    }
    EXPECT_GE(checked, 5);
    ui::testing::RenderToPng(w, "run_player_side_view");
    base::IconsDataModule = nullptr;
  }
  FreeRunReplay(replay);
}

// The crank-slider's slider (green) keeps to its guide, the model's x axis,
// in every frame, between the dead centres r + l and l - r, and moves.
TEST_F(ReplayPictures, TheCrankSlidersSliderStaysOnItsGuide) {
  TRunReplay replay;
  ASSERT_TRUE(sample::SampleReplay("CrankSliderPictureModel", 0.6, replay));
  ASSERT_GE(replay.Frames.size(), 50u);
  {
    base::TIconsDataModule icons(nullptr);
    base::IconsDataModule = &icons;
    TRunPlayerWindow w(nullptr, replay);
    SideView(w);
    double x0, y0, x1, y1, xin, yin, xout, yout;
    Project(w, TVector3(0, 0, 0), x0, y0);
    Project(w, TVector3(1, 0, 0), x1, y1);
    Project(w, TVector3(0.2, 0, 0), xin, yin);
    Project(w, TVector3(0.4, 0, 0), xout, yout);
    const double len = std::hypot(x1 - x0, y1 - y0);
    ASSERT_GT(len, 10);
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < w.FrameCount(); ++k) {
      w.SetFrame(k);
      TFrame f;
      ASSERT_TRUE(w.PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
      const TPixelSet slider = Centroid(f, Green);

      ASSERT_GT(slider.Count, 50) << "frame " << k;
      // Distance from the guide's line, and the place along it.
      const double across = ((x1 - x0) * (slider.Y - y0) - (y1 - y0) * (slider.X - x0)) / len;
      const double along = ((x1 - x0) * (slider.X - x0) + (y1 - y0) * (slider.Y - y0)) / len;
      EXPECT_NEAR(across, 0, 1.5) << "frame " << k;
      lo = std::min(lo, along);
      hi = std::max(hi, along);
    }
    const double inner = std::hypot(xin - x0, yin - y0), outer = std::hypot(xout - x0, yout - y0);
    EXPECT_GE(lo, inner - 1.5);
    EXPECT_LE(hi, outer + 1.5);
    EXPECT_GT(hi - lo, 5);  // it slides
    ui::testing::RenderToPng(w, "run_player_crank_slider");
    base::IconsDataModule = nullptr;
  }
  FreeRunReplay(replay);
}

// Full view in the replay window: the frame's pictures (without grid and
// axes) fill 80 % of the viewport along their wider side, centred.
TEST_F(ReplayPictures, FullViewFitsTheFramesPictures) {
  TRunReplay replay;
  ASSERT_TRUE(sample::PendulumReplay(replay));
  {
    TRunPlayerWindow w(nullptr, replay);
    SideView(w);
    w.SetGridType(0);
    w.GLView->clipLeft *= 7;
    w.GLView->InitScene();
    w.SetFrame(0);
    w.tbtnFullViewClick(w.tbtnFullView);
    TFrame f;
    ASSERT_TRUE(w.PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
    int x0 = f.W, x1 = -1, y0 = f.H, y1 = -1;
    for (int y = 0; y < f.H; ++y)
      for (int x = 0; x < f.W; ++x)
        if (!f.Is(x, y, 255, 255, 255, 8)) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, x0);
    const double w80 = (x1 - x0 + 1) / (0.8 * f.W), h80 = (y1 - y0 + 1) / (0.8 * f.H);
    EXPECT_NEAR(std::max(w80, h80), 1, 3.0 / f.H);
    EXPECT_LE(std::min(w80, h80), 1 + 3.0 / f.H);
    EXPECT_NEAR((x0 + x1) / 2.0, f.W / 2.0, 2);
    EXPECT_NEAR((y0 + y1) / 2.0, f.H / 2.0, 2);
  }
  FreeRunReplay(replay);
}
