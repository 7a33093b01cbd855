// The numbers of a view without a display: projection defaults and their
// switches, the picking helpers against GLU's own unprojection for random
// cameras, the pixel thresholds of picking, colours and materials.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <random>

#include "views/GLEnvir.h"
#include "views/ViewMath.h"

using namespace zq;
using namespace zq::views;

namespace {

class TScaledView : public TViewGeometry {
 public:
  double Size = 1;
  double OwnerCharactSize() const override { return Size; }
};

void ExpectNear3(const TVector3& a, const TVector3& b, double rel, const std::string& what) {
  const double scale = std::max(1.0, b.abs());
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a[k], b[k], rel * scale) << what << " component " << k;
}

// World (view-world axes) -> model axes.
TVector3 WorldToModel(const TVector3& w) { return GLBaseMatrix().mul_v(w, true); }

TVector3 Unproject(const TViewGeometry& v, double wx, double wy, double wz) {
  double mv[16], pr[16];
  v.ModelviewMatrix(mv);
  v.ProjectionMatrix(pr);
  const GLint vp[4] = {v.vpLeft, v.vpBottom, v.vpWidth, v.vpHeight};
  double x, y, z;
  EXPECT_EQ(gluUnProject(wx, wy, wz, mv, pr, vp, &x, &y, &z), GL_TRUE);
  return TVector3(x, y, z);
}

// World point -> eye coordinates.
TVector3 ToEye(const TViewGeometry& v, const TVector3& w) {
  double mv[16];
  v.ModelviewMatrix(mv);
  TVector3 e;
  for (int r = 0; r < 3; ++r) e[r + 1] = mv[r] * w[1] + mv[4 + r] * w[2] + mv[8 + r] * w[3] + mv[12 + r];
  return e;
}

}  // namespace

TEST(ViewNumbers, BaseMatrixTurnsModelAxesIntoViewAxes) {
  // Model x, y, z become view y, z, x: z is up, y to the right, x towards the viewer.
  const TVector3 w = GLBaseMatrix().mul_v(TVector3(1, 2, 3));
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[2], 3);
  EXPECT_EQ(w[3], 1);
  TMatrix3 e1, e3;
  numerics::ElementaryRotation(e1, 1, -M_PI / 2);
  numerics::ElementaryRotation(e3, 3, -M_PI / 2);
  const TMatrix3 p = e1.mul(e3);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(p[r][c], GLBaseMatrix()[r][c], 1e-15);
}

TEST(ViewNumbers, ProjectionSwitchesRestoreTheirDefaults) {
  TViewGeometry v;
  EXPECT_EQ(v.fTProjectionType, ptPerspective);
  EXPECT_EQ(v.FViewField, 30);
  for (int round = 0; round < 2; ++round) {
    v.TargetPnt = TVector3(1, 2, 3);
    v.FDistance = 7;
    ASSERT_TRUE(v.SwitchProjectionType(ptOrtho));
    EXPECT_EQ(v.clipFar, 10000);
    EXPECT_EQ(v.clipNear, -10000);
    EXPECT_EQ(v.clipLeft, 2);
    EXPECT_EQ(v.FDistance, 0);
    EXPECT_EQ(v.AspectR, 1);
    EXPECT_EQ(v.TargetPnt.abs(), 0);
    v.TargetPnt = TVector3(4, 5, 6);
    EXPECT_FALSE(v.SwitchProjectionType(ptOrtho));  // the same type changes nothing
    EXPECT_EQ(v.TargetPnt[1], 4);
    ASSERT_TRUE(v.SwitchProjectionType(ptPerspective));
    EXPECT_EQ(v.FDistance, 10);
    EXPECT_EQ(v.clipNear, 0.1);
    EXPECT_EQ(v.clipFar, 1000);
    EXPECT_NEAR(v.clipRight, 2.6794919243112, 1e-12);
    EXPECT_EQ(v.clipLeft, -v.clipRight);
    EXPECT_EQ(v.TargetPnt.abs(), 0);
  }
}

TEST(ViewNumbers, AnEmptyViewportLeavesTheProjectionAlone) {
  TViewGeometry v;
  v.vpWidth = 200;
  v.vpHeight = 100;
  ASSERT_TRUE(v.ComputeProjection(true));
  EXPECT_EQ(v.AspectR, 2);
  EXPECT_NEAR(v.muv, 2 * std::tan(M_PI / 12) / 100, 1e-15);
  v.vpHeight = 0;
  EXPECT_FALSE(v.ComputeProjection(true));
  EXPECT_EQ(v.AspectR, 2);
  EXPECT_NEAR(v.muv, 2 * std::tan(M_PI / 12) / 100, 1e-15);
  v.SwitchProjectionType(ptOrtho);
  v.vpWidth = 300;
  v.vpHeight = 150;
  ASSERT_TRUE(v.ComputeProjection(false));
  EXPECT_EQ(v.clipTop, 1);  // half height = half width * 150 / 300
}

// The helpers against gluUnProject of the same matrices and viewport, in
// both projections, for random cameras.
TEST(ViewNumbers, PickingHelpersAgreeWithGluUnProject) {
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> u(-1, 1);
  for (TProjectionType type : {ptOrtho, ptPerspective}) {
    for (int trial = 0; trial < 200; ++trial) {
      TScaledView v;
      v.SwitchProjectionType(type);
      if (type == ptOrtho) v.SwitchProjectionType(ptPerspective), v.SwitchProjectionType(ptOrtho);
      const TVector3 axis(u(rng), u(rng), u(rng));
      v.SetOrientationMatrix(numerics::AxisAngleMatrix(axis, 3 * u(rng)));
      v.TargetPnt = TVector3(5 * u(rng), 5 * u(rng), 5 * u(rng));
      v.Size = 0.5 + 2 * (u(rng) + 1);
      v.vpLeft = int(20 * (u(rng) + 1));
      v.vpBottom = int(20 * (u(rng) + 1));
      v.vpWidth = 200 + int(300 * (u(rng) + 1));
      v.vpHeight = 150 + int(200 * (u(rng) + 1));
      if (type == ptOrtho) {
        v.clipLeft = 1 + 3 * (u(rng) + 1);
      } else {
        v.FViewField = 30 + 20 * u(rng);
        v.FDistance = 5 + 5 * (u(rng) + 1);
      }
      ASSERT_TRUE(v.ComputeProjection(true));
      v.ComputeShift();
      const std::string what = (type == ptOrtho ? "ortho #" : "perspective #") + std::to_string(trial);
      // A pixel of the viewport: xw from the window's left, yu upwards from
      // the viewport's bottom, yd downwards from its top.
      const double xw = v.vpLeft + v.vpWidth * (u(rng) + 1) / 2;
      const double yu = v.vpHeight * (u(rng) + 1) / 2;
      const double yd = v.vpHeight - yu;
      const double zw = (u(rng) + 1) / 2;
      const TVector3 w = Unproject(v, xw, v.vpBottom + yu, zw);

      // UnprojectPoint: the model point, scaled by the characteristic size.
      TVector3 p;
      if (type == ptOrtho) {
        p = v.UnprojectPoint(xw, yd, zw);
      } else {
        const double clipW = -ToEye(v, w)[3];  // the feedback buffer's depth is z * w
        p = v.UnprojectPoint(xw, yu, zw * clipW);
      }
      ExpectNear3(p, WorldToModel(w).mul_r(v.Size), 1e-9, what + " UnprojectPoint");

      // GetEyeBeam: the beam from the near plane along the pixel's ray.
      const TVector3 wNear = Unproject(v, xw, v.vpBottom + yu, 0);
      const TVector3 wFar = Unproject(v, xw, v.vpBottom + yu, 1);
      TVector3 o, d;
      v.GetEyeBeam(xw, yd, o, d);
      const TVector3 ray = WorldToModel(wFar.sub(wNear)).Normalized();
      ExpectNear3(d.Normalized(), ray, 1e-9, what + " beam direction");
      if (type == ptPerspective)
        ExpectNear3(o, WorldToModel(wNear), 1e-9, what + " beam origin");
      else
        ExpectNear3(v.As0.mul_v(o, true), WorldToModel(wNear), 1e-9, what + " beam origin");

      // GlScreenVector (no viewport left edge): r lies on the pixel's ray in
      // eye axes at the depth r.z, e is that ray's slope with z mirrored.
      TVector3 e, r;
      v.GlScreenVector(xw - v.vpLeft, yd, e, r);
      const TVector3 eye = ToEye(v, w);
      if (type == ptOrtho) {
        EXPECT_NEAR(r[1], eye[1], 1e-9 * std::max(1.0, std::fabs(eye[1]))) << what;
        EXPECT_NEAR(r[2], eye[2], 1e-9 * std::max(1.0, std::fabs(eye[2]))) << what;
        EXPECT_EQ(r[3], 10000) << what;
        EXPECT_EQ(e[3], -1);
      } else {
        const double depth = -eye[3];
        EXPECT_NEAR(r[3], v.FDistance + v.TargetPnt[3] - v.clipNear, 1e-12) << what;
        EXPECT_NEAR(e[1] * depth, eye[1], 1e-9 * std::max(1.0, std::fabs(eye[1]))) << what;
        EXPECT_NEAR(e[2] * depth, eye[2], 1e-9 * std::max(1.0, std::fabs(eye[2]))) << what;
        EXPECT_NEAR(r[1], e[1] * r[3], 1e-12 * std::max(1.0, std::fabs(r[1]))) << what;
      }
    }
  }
}

TEST(ViewNumbers, OrthographicCentreAtDepthZeroIsTheNearPlaneOverTheTarget) {
  TScaledView v;
  v.Size = 2;
  v.SwitchProjectionType(ptOrtho);
  v.vpWidth = 400;
  v.vpHeight = 200;
  v.ComputeProjection(true);
  v.SetOrientationMatrix(TMatrix3::_1());
  v.TargetPnt = TVector3(1, 2, 3);
  v.FDistance = 0.5;
  const TVector3 p = v.UnprojectPoint(200, 100, 0);
  // View point: target + (0, 0, distance - near), then model axes, scaled.
  const TVector3 view(1, 2, 3 + 0.5 + 10000);
  ExpectNear3(p, WorldToModel(view).mul_r(2), 1e-15, "centre");
}

TEST(ViewNumbers, PickingDistancesOfLinesAndPoints) {
  TViewGeometry v;
  v.vpWidth = 200;
  v.vpHeight = 100;
  v.ComputeProjection(true);
  TFeedbackVertex line[2];
  line[0].x = 10, line[0].y = 50, line[1].x = 90, line[1].y = 50;
  TFeedbackVertex dot[1];
  dot[0].x = 100, dot[0].y = 40;
  struct Case {
    const char* what;
    bool isLine;
    double x, y;
    bool hit;
  } cases[] = {
      {"7 pixels above the line", true, 50, 57, true},
      {"7.01 pixels above the line", true, 50, 57.01, false},
      {"7 pixels below the line", true, 50, 43, true},
      {"7 pixels beyond the end", true, 97, 50, true},
      {"7.01 pixels beyond the end", true, 97.01, 50, false},
      {"beyond the start, 5 and 5 away", true, 5, 55, false},  // 7.07 from the end
      {"beyond the start, 4 and 5 away", true, 6, 55, true},
      {"21 pixels from the point", false, 100, 61, true},
      {"21.01 pixels from the point", false, 100, 61.01, false},
      {"on the point", false, 100, 40, true},
  };
  for (const Case& c : cases) {
    TVector3 p(0.0);
    const bool hit = c.isLine ? v.PointNearLine(c.x, c.y, line, p) : v.PointNearPoint(c.x, c.y, dot, p, TVector3(0.0), false);
    EXPECT_EQ(hit, c.hit) << c.what;
  }
  // Ends that meet on screen are no line.
  TFeedbackVertex same[2];
  same[0].x = same[1].x = 20, same[0].y = same[1].y = 20;
  TVector3 p;
  EXPECT_FALSE(v.PointNearLine(20, 20, same, p));
  // Over all: the eye point lengthened by the distance / 1000.
  ASSERT_TRUE(v.PointNearPoint(103, 44, dot, p, TVector3(0, 3, 4), true));
  ExpectNear3(p, TVector3(0, 3, 4).mul_r((5 + 0.005) / 5), 1e-15, "over all");
  ASSERT_TRUE(v.PointNearPoint(103, 44, dot, p, TVector3(0.0), true));
  ExpectNear3(p, TVector3(0.005, 0, 0), 1e-15, "over all from the origin");
}

TEST(ViewNumbers, PointInPolygonHitsInsideAndNeverOnAnUnsolvablePlane) {
  TViewGeometry v;
  v.SwitchProjectionType(ptOrtho);
  v.vpWidth = 200;
  v.vpHeight = 200;
  v.ComputeProjection(true);
  auto square = [](double depth) {
    std::vector<TFeedbackVertex> q(4);
    const double xy[4][2] = {{50, 50}, {150, 50}, {150, 150}, {50, 150}};
    for (int k = 0; k < 4; ++k) q[size_t(k)].x = float(xy[k][0]), q[size_t(k)].y = float(xy[k][1]), q[size_t(k)].z = float(depth);
    return q;
  };
  auto q = square(0.25);
  TVector3 p(0.0);
  ASSERT_TRUE(v.PointInPolygon(100, 100, 4, q.data(), p));
  ExpectNear3(p, v.UnprojectPoint(100, 100, 0.25), 1e-9, "inside");
  EXPECT_FALSE(v.PointInPolygon(160, 100, 4, q.data(), p));
  EXPECT_FALSE(v.PointInPolygon(100, 40, 4, q.data(), p));
  // Three first corners on one screen line: their plane has no solution,
  // so there is no point to give and the pick misses (it must not return
  // the view's origin as the picked point).
  std::vector<TFeedbackVertex> edge(5);
  const double xy[5][2] = {{50, 50}, {100, 50}, {150, 50}, {150, 150}, {50, 150}};
  for (int k = 0; k < 5; ++k) edge[size_t(k)].x = float(xy[k][0]), edge[size_t(k)].y = float(xy[k][1]), edge[size_t(k)].z = 0.5f;
  p = TVector3(7, 7, 7);
  EXPECT_FALSE(v.PointInPolygon(100, 100, 5, edge.data(), p));
  EXPECT_EQ(p[1], 7);
}

TEST(ViewNumbers, FaceNormalFromFeedbackVertices) {
  TViewGeometry v;
  v.SwitchProjectionType(ptOrtho);
  v.vpWidth = 200;
  v.vpHeight = 200;
  v.ComputeProjection(true);
  // A face square to the view axis, its depth varying by an amount whose
  // normal component falls below 1e-4: the normal is the view axis, which is
  // the model's x axis for the identity camera.
  TFeedbackVertex tri[3];
  tri[0].x = 10, tri[0].y = 190, tri[0].z = 0.5f;
  tri[1].x = 190, tri[1].y = 190, tri[1].z = 0.5f;
  tri[2].x = 10, tri[2].y = 10, tri[2].z = 0.5f + 1e-12f;
  const TVector3 n = v.ComputeNormal(tri);
  EXPECT_EQ(std::fabs(n[1]), 1);
  EXPECT_EQ(n[2], 0);
  EXPECT_EQ(n[3], 0);
  TFeedbackVertex flat[3];
  flat[0].x = flat[1].x = flat[2].x = 5;
  EXPECT_EQ(v.ComputeNormal(flat).abs(), 0);
}

TEST(ViewColours, ConversionsDefaultMaterialAndScales) {
  TGLColor c{0.1f, 0.2f, 0.3f, 0.4f};
  ColorToGLColor(c, 0x0000FF);
  EXPECT_EQ(c, (TGLColor{1, 0, 0, 0.4f}));
  EXPECT_EQ(GLColorToColor(TGLColor{0.5f, 0.5f, 0.5f, 1}), 0x808080);
  EXPECT_EQ(GLColorToColor(TGLColor{166 / 255.0f, 128 / 255.0f, 99 / 255.0f, 0}), 0x006380A6);
  SetGLColor(c, 0.25f, 0.5f, 0.75f, 1);
  EXPECT_EQ(c, (TGLColor{0.25f, 0.5f, 0.75f, 1}));

  TMaterial m;
  m.Name = "x";
  m.Diffuse = {0, 0, 0, 0.3f};
  m.Ambient = {1, 1, 1, 0.6f};
  m.Shininess = 80;
  m.Transparency = 0.5;
  m.Texture = true;
  InitDefMaterial(m);
  EXPECT_EQ(m.Name, "DefMaterial");
  EXPECT_EQ(m.Diffuse, (TGLColor{166 / 255.0f, 128 / 255.0f, 99 / 255.0f, 0.3f}));
  EXPECT_EQ(m.Specular[0], 166 / 255.0f);
  EXPECT_EQ(m.Ambient, (TGLColor{0, 0, 0, 0.6f}));
  EXPECT_EQ(m.Shininess, 10);
  EXPECT_EQ(m.Transparency, 1);
  EXPECT_FALSE(m.Texture);
  SetMaterialColors(m, 0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(m.Emission, (TGLColor{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(m.Ambient, m.Diffuse);

  TLight light(3);
  EXPECT_EQ(light.Diffuse, (TGLColor{1, 1, 1, 0}));
  EXPECT_EQ(light.Position, (std::array<float, 4>{0, 0, 10, 0}));
  EXPECT_EQ(light.Direction, (std::array<float, 3>{0, 0, -1}));
  EXPECT_FALSE(light.Spot);
  EXPECT_EQ(light.SpotAngle, 90);

  TVectorScales s;
  s.ScaleF = 5;
  s.Init();
  const double expected[10] = {1, 10, 0.1, 1, 10, 100, 100, 0.2, 0.05, 0.025};
  const double got[10] = {s.ScaleV, s.ScaleA, s.ScaleAng, s.ScaleOM, s.ScaleE, s.ScaleF, s.ScaleM, s.ArrowLength, s.ArrowRad, s.VectorRad};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(got[k], expected[k]) << k;
}
