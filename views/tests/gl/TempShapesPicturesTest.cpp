// Drawn vectors and temporary shapes read back from the canvas: the tip of
// an arrow of known length lies at the projection of Position + L u (both
// projections, gluProject of the frame's matrices); a sphere and a circle
// lie where they are placed; the depth test comes back on; a plane curve
// is drawn as nPoints + 1 lines closing back to its start; the chain's
// strands run between its sprockets; a Z-surface covers its square.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <functional>

#include "curves/Continuum.h"
#include "graphics/AVector.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicObject.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Responder.h"
#include "views/AnimationWindow.h"
#include "views/tests/gl/GLFrame.h"
#include "views/tests/gl/SceneWindow.h"

using namespace zq;
using namespace zq::views;
using namespace zq::views::testing;

namespace {


class TempShapesPictures : public ::testing::TestWithParam<TProjectionType> {
 protected:
  void SetUp() override {
    std::string why;
    w = OpenSceneWindow(GetParam(), why);
    if (!w) GTEST_SKIP() << "OpenGL is not available: " << why;
    w->SetBgColor(ui::RGBColor(51, 102, 153));
    w->SetAxesVisible(false);
  }
  TFrame Paint() {
    w->FormResize();
    w->FormPaint();
    TFrame f;
    EXPECT_TRUE(w->PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
    return f;
  }
  void Pixel(const TVector3& r, double& x, double& y) const { ModelPointPixel(*w, r, x, y); }
  static bool Background(const TFrame& f, int x, int y) { return f.Is(x, y, 51, 102, 153, 1); }

  ui::TScriptedResponder responder;
  std::unique_ptr<TSceneWindow> w;
};

std::string ProjectionName(const ::testing::TestParamInfo<TProjectionType>& Info) {
  return Info.param == ptOrtho ? "Orthographic" : "Perspective";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothProjections, TempShapesPictures, ::testing::Values(ptOrtho, ptPerspective),
                         ProjectionName);

// The arrow's farthest pixel along its direction on the screen is the
// projection of its tip; drawing without the depth test leaves it on.
TEST_P(TempShapesPictures, TheArrowTipLiesAtTheProjectionOfItsEnd) {
  auto picture = graphics::CreateArrowObject();
  struct Case {
    TVector3 position, vector;
    double scale;
  } cases[] = {{{0, -1, 0}, {0, 3, 0}, 2}, {{0, -0.5, -0.5}, {0, 0.6, 0.8}, 1}, {{0.3, 0.4, 0.6}, {0, -1.2, -0.5}, 1}};
  for (const Case& c : cases) {
    graphics::TAVector v;
    v.GO = picture.get();
    v.Visible = true;
    v.Position = c.position;
    v.Vector = c.vector;
    v.SetcScale(c.scale);
    v.SetColorField(0x0000FF);
    bool depthOn = false;
    w->Scene = [&] {
      w->DrawVector(&v, nullptr, false);
      depthOn = glIsEnabled(GL_DEPTH_TEST);
    };
    const TFrame f = Paint();
    ASSERT_GT(f.W, 0);
    EXPECT_TRUE(depthOn);
    const TVector3 tip = c.position + c.vector / c.scale;
    double sx, sy, tx, ty;
    Pixel(c.position, sx, sy);
    Pixel(tip, tx, ty);
    const double len = std::hypot(tx - sx, ty - sy), ux = (tx - sx) / len, uy = (ty - sy) / len;
    double far = -1e9;
    for (int y = 0; y < f.H; ++y)
      for (int x = 0; x < f.W; ++x)
        if (!Background(f, x, y)) far = std::max(far, (x + 0.5 - sx) * ux + (y + 0.5 - sy) * uy);
    // The head's point, four times as long as wide, covers no pixel centre
    // in its last two pixels.
    EXPECT_LE(far, len + 1) << c.vector[2] << " " << c.vector[3];
    EXPECT_GE(far, len - 2.5) << c.vector[2] << " " << c.vector[3];
  }
}

// A sphere fills its disc and no more; a circle about the viewing direction
// is a ring around an empty centre.
TEST_P(TempShapesPictures, SphereAndCircleLieWhereTheyArePlaced) {
  model::TZQMBSObject model;
  w->Scene = [&] { w->DrawSphere(TVector3(0, 0.5, 0), 0.4, &model, true, 0x0000FF, 1, false); };
  TFrame f = Paint();
  double cx, cy, ex, ey;
  Pixel(TVector3(0, 0.5, 0), cx, cy);
  Pixel(TVector3(0, 0.5 + 0.4, 0), ex, ey);
  const double r = std::hypot(ex - cx, ey - cy);
  EXPECT_FALSE(Background(f, int(cx), int(cy)));
  EXPECT_FALSE(Background(f, int(cx + 0.8 * r), int(cy)));
  EXPECT_TRUE(Background(f, int(cx + 1.2 * r) + 1, int(cy)));

  w->Scene = [&] { w->DrawCircle(TVector3(0, 0, 0), TVector3(1, 0, 0), 0.6, &model, false, nullptr, 0x00FF00, 3); };
  f = Paint();
  Pixel(TVector3(0, 0, 0), cx, cy);
  Pixel(TVector3(0, 0.6, 0), ex, ey);
  const double rc = std::hypot(ex - cx, ey - cy);
  EXPECT_TRUE(Background(f, int(cx), int(cy)));
  int ring = 0;
  for (int dx = -2; dx <= 2; ++dx) ring += !Background(f, int(cx + rc) + dx, int(cy));
  EXPECT_GT(ring, 0);
}

// A plane curve: nPoints lines along it and one back to its start, in the
// curve's plane placed by Point and A01; none for nPoints < 0.
TEST_P(TempShapesPictures, APlaneCurveIsDrawnAsClosedLines) {
  curves::TCustomContinuum curve;
  ASSERT_TRUE(curve.ReadFromString("0 0\n1 0\n1 1\n"));
  ASSERT_GT(curve.Count(), 0);
  ASSERT_NEAR(curve.GetParamLength(), 2, 1e-12);
  for (int n : {4, 0, -1}) {
    std::vector<std::pair<TVector3, TVector3>> lines;
    std::vector<GLfloat> buffer(1 << 16);
    Paint();
    w->GLView->FeedBackMode = true;
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    w->GLView->ViewClear();
    w->DrawContinuum(&curve, TVector3(0, 0, 0), TMatrix3::_1(), n, 0x00FFFF, true);
    const GLint count = glRenderMode(GL_RENDER);
    w->GLView->FeedBackMode = false;
    int found = 0;
    for (GLint i = 0; i < count;) {
      const GLfloat t = buffer[size_t(i)];
      if (t == GL_LINE_TOKEN || t == GL_LINE_RESET_TOKEN) {
        ++found;
        i += 7;
      } else if (t == GL_PASS_THROUGH_TOKEN) {
        i += 2;
      } else {
        ADD_FAILURE() << "token " << t;
        break;
      }
    }
    EXPECT_EQ(found, n >= 0 ? n + 1 : 0) << n;
  }
}

// The chain's two strands: from ρ1 to ρ2 off the sprocket centres along
// eF1 × EY (upper) and against eF2 × EY (lower), with the camera
// translation taken off (centres at the origin without a parent element).
TEST_P(TempShapesPictures, TheChainStrandsRunBetweenTheSprockets) {
  model::TChainGearFrc chain(nullptr);
  chain.Radii[1] = 0.5;
  chain.Radii[2] = 1;
  chain.eF1 = TVector3(1, 0, 0);
  chain.eF2 = TVector3(0, 0, 1);
  chain.LocalEY = TVector3(0, 1, 0);
  w->CameraTranslation = TVector3(0, 0.2, 0);
  Paint();
  std::vector<GLfloat> buffer(1 << 12);
  w->GLView->FeedBackMode = true;
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  w->GLView->ViewClear();
  w->DrawChain(&chain);
  const GLint count = glRenderMode(GL_RENDER);
  w->GLView->FeedBackMode = false;
  std::vector<std::array<double, 4>> lines;
  for (GLint i = 0; i < count;) {
    const GLfloat t = buffer[size_t(i)];
    if (t == GL_LINE_TOKEN || t == GL_LINE_RESET_TOKEN) {
      const GLfloat* v = &buffer[size_t(i) + 1];
      lines.push_back({v[0], w->GLView->vpHeight - v[1], v[3], w->GLView->vpHeight - v[4]});
      i += 7;
    } else if (t == GL_PASS_THROUGH_TOKEN) {
      EXPECT_EQ(buffer[size_t(i) + 1], 0) << "no parent element: no pick object";
      i += 2;
    } else {
      ADD_FAILURE() << "token " << t;
      break;
    }
  }
  const TVector3 shift = w->CameraTranslation;
  const std::pair<TVector3, TVector3> expected[2] = {{TVector3(0, 0, 0.5) - shift, TVector3(0, 0, 1) - shift},
                                                     {TVector3(0.5, 0, 0) - shift, TVector3(1, 0, 0) - shift}};
  ASSERT_EQ(lines.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    double ax, ay, bx, by;
    ModelPointPixel(*w, expected[k].first, ax, ay);
    ModelPointPixel(*w, expected[k].second, bx, by);
    EXPECT_NEAR(lines[k][0], ax, 1e-3) << k;
    EXPECT_NEAR(lines[k][1], ay, 1e-3) << k;
    EXPECT_NEAR(lines[k][2], bx, 1e-3) << k;
    EXPECT_NEAR(lines[k][3], by, 1e-3) << k;
  }
}

// A Z-surface of the plane z = 0 turned to face the viewer: a wire square of
// half side CharactSize about its position, nothing beyond.
TEST_P(TempShapesPictures, AZSurfaceCoversItsSquare) {
  model::TZQMBSObject model;
  const TMatrix3 facing{0, 0, 1, 0, 1, 0, -1, 0, 0};  // local z along model x
  const TVector3 at(0, 0.2, -0.1);
  w->Scene = [&] { w->DrawZSurface(at, facing, "0", &model); };
  const TFrame f = Paint();
  double cx, cy, ex, ey;
  Pixel(at, cx, cy);
  Pixel(at + TVector3(0, w->CharactSize(), 0), ex, ey);
  const double half = ex - cx;
  ASSERT_GT(half, 10);
  int inside = 0, outside = 0;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      inside += !Background(f, int(cx + 0.5 * half) + dx, int(cy) + dy);
      outside += !Background(f, int(cx + 1.3 * half) + dx, int(cy) + dy);
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}
