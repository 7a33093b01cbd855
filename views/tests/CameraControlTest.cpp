// Camera commands without a window: steps against rotation matrices, the
// list of earlier cameras, the standard views, fitting and zooming to a
// band checked by projecting points with GLU.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>

#include "views/CameraControl.h"

using namespace zq;
using namespace zq::views;

namespace {

// Five degrees in radians, about 0.0873. The turn tests take it as the coarse step; a fine step is
// a tenth of it, half a degree.
constexpr double Deg5 = 5 * M_PI / 180;

// Compares element by element with 1-based indices, as TMatrix3 is read throughout. EXPECT_NEAR
// accepts a difference equal to the tolerance, so a tolerance of 0 asks for exactly equal
// elements; the reset and no-turn checks rely on that.
void ExpectMatrixNear(const TMatrix3& a, const TMatrix3& b, double tol, const std::string& what) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << what << " [" << i << "][" << j << "]";
}

// Expands along the first row. The sign matters to the caller: a reflection also gives the
// identity when multiplied by its transpose, and only a determinant of +1 tells a rotation from
// it.
double Det(const TMatrix3& m) {
  return m[1][1] * (m[2][2] * m[3][3] - m[2][3] * m[3][2]) - m[1][2] * (m[2][1] * m[3][3] - m[2][3] * m[3][1]) +
         m[1][3] * (m[2][1] * m[3][2] - m[2][2] * m[3][1]);
}

// The type and the viewport size are set before the two compute calls, so that projection and
// shift are worked out from the final values. A test that later changes the clip width or the
// target has to repeat the matching call before it projects.
TViewGeometry MakeView(TProjectionType type, int w, int h) {
  TViewGeometry v;
  v.SwitchProjectionType(type);
  v.vpWidth = w;
  v.vpHeight = h;
  v.ComputeProjection(true);
  v.ComputeShift();
  return v;
}

// Window coordinates (x from the left, y from the top) of a point given in
// view axes (the scene as the camera's orientation has turned it).
void Project(const TViewGeometry& v, const TVector3& p, double& x, double& y) {
  // Works on a copy, so the caller keeps its orientation. The shift is computed again after the
  // orientation is replaced and before the modelview matrix is read.
  TViewGeometry plain = v;
  plain.SetOrientationMatrix(TMatrix3::_1());
  double mv[16], pr[16];
  plain.ComputeShift();
  plain.ModelviewMatrix(mv);
  plain.ProjectionMatrix(pr);
  const GLint vp[4] = {0, 0, v.vpWidth, v.vpHeight};
  // Identity orientation: the modelview takes world axes; view axes are
  // world axes with the orientation removed.
  double wx, wy, wz;
  // TVector3 counts from 1, hence p[1] to p[3]. EXPECT reports a failed projection but lets the
  // test go on, so wx and wy are meaningful only when GLU returns GL_TRUE.
  EXPECT_EQ(gluProject(p[1], p[2], p[3], mv, pr, vp, &wx, &wy, &wz), GL_TRUE);
  x = wx;
  // GLU measures window y from the bottom, mouse positions run from the top. In a viewport 300
  // high a result of 225 becomes 75.
  y = v.vpHeight - wy;
}

}  // namespace

TEST(CameraStep, TurnsAreElementaryRotationsOnTheRightOrLeft) {
  struct Case {
    int code;
    int axis;
    double angle;
  } cases[] = {{csTurnXPlus, 3, Deg5},  {csTurnXMinus, 3, -Deg5}, {csTurnYPlus, 1, Deg5},
               {csTurnYMinus, 1, -Deg5}, {csTurnZPlus, 2, Deg5},  {csTurnZMinus, 2, -Deg5}};
  // A start other than the identity is needed here: with the identity, multiplying on the left and
  // on the right would give the same matrix and the screen flag would go untested.
  const TMatrix3 start = StandardViewMatrix(10);
  for (const auto& c : cases) {
    for (int fine = 0; fine < 2; ++fine) {
      for (int screen = 0; screen < 2; ++screen) {
        const double a = c.angle * (fine ? 0.1 : 1);
        // Closed form of R_k(a).
        TMatrix3 e = TMatrix3::_1();
        // Cyclic successors of the axis: axis 3 gives i = 1 and j = 2, axis 1 gives 2 and 3, axis
        // 2 gives 3 and 1. This keeps the sign of the turn right-handed for all three axes, so one
        // formula serves the whole table.
        const int i = c.axis % 3 + 1, j = i % 3 + 1;
        e[i][i] = std::cos(a), e[i][j] = -std::sin(a), e[j][i] = std::sin(a), e[j][j] = std::cos(a);
        TMatrix3 m = start;
        TViewGeometry v = MakeView(ptPerspective, 400, 300);
        const TVector3 target = v.TargetPnt;
        const auto r = ApplyCameraStep(c.code, fine, screen, 10, m, v);
        EXPECT_TRUE(r.Changed);
        // With the screen flag the turn is multiplied on the left of the orientation, without it
        // on the right.
        ExpectMatrixNear(m, screen ? e.mul(start) : start.mul(e), 1e-14,
                         "code " + std::to_string(c.code) + " fine " + std::to_string(fine));
        // A turn must leave the target exactly where it was, hence equality without a tolerance.
        EXPECT_EQ(v.TargetPnt, target);
      }
    }
  }
  // A point on the model's y axis turned about Z (view axis 2) by 5 degrees.
  TMatrix3 m = TMatrix3::_1();
  TViewGeometry v = MakeView(ptPerspective, 400, 300);
  ApplyCameraStep(csTurnZPlus, false, false, 10, m, v);
  // The product picks out the third column of m, so p is (sin 5°, 0, cos 5°), about (0.0872, 0,
  // 0.9962). The positive first component fixes the direction of a plus turn.
  const TVector3 p = m.mul_v(TVector3(0, 0, 1));  // view axis 3 turned about 2
  EXPECT_NEAR(p[1], std::sin(Deg5), 1e-15);
  EXPECT_NEAR(p[3], std::cos(Deg5), 1e-15);
}

TEST(CameraStep, TranslationsAndZoomsByProjection) {
  struct Case {
    int code;
    bool fine;
    TVector3 persp;  // in units of b
    double orthoFactor;
  } cases[] = {{csTargetXPlus, false, {1, 0, 0}, 1}, {csTargetXMinus, false, {-1, 0, 0}, 1},
               {csTargetYMinus, false, {0, -1, 0}, 1}, {csTargetYPlus, true, {0, 1, 0}, 1},
               {csZoomIn, false, {0, 0, -3}, 0.9},   {csZoomOut, false, {0, 0, 3}, 1.1},
               {csZoomIn, true, {0, 0, -3}, 0.98},   {csZoomOut, true, {0, 0, 3}, 1.02}};
  for (const auto& c : cases) {
    TMatrix3 m = TMatrix3::_1();
    TViewGeometry v = MakeView(ptPerspective, 400, 300);
    v.TargetPnt = TVector3(0, 0, 2);
    // b = f * 10 % * (10 + 2)
    const double b = (c.fine ? 0.1 : 1) * 0.1 * 12;
    // The coarse b is 0.1 * 12 = 1.2 and the fine one 0.12. A coarse zoom in therefore takes the
    // target's third component from 2 to 2 - 3 * 1.2 = -1.6, a fine one to 2 - 0.36 = 1.64.
    ApplyCameraStep(c.code, c.fine, false, 10, m, v);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(v.TargetPnt[k], (k == 3 ? 2 : 0) + c.persp[k] * b, 1e-12) << c.code;
    ExpectMatrixNear(m, TMatrix3::_1(), 0, "no turn");

    TViewGeometry o = MakeView(ptOrtho, 400, 300);
    o.clipLeft = 5;
    const auto r = ApplyCameraStep(c.code, c.fine, false, 10, m, o);
    // Moving along the view axis changes no size in an orthographic view, so zooming scales
    // clipLeft instead: 5 becomes 4.5 for a coarse step in and 4.9 for a fine one. The target
    // stays at the origin.
    if (c.code == csZoomIn || c.code == csZoomOut) {
      EXPECT_NEAR(o.clipLeft, 5 * c.orthoFactor, 1e-12) << c.code;
      EXPECT_TRUE(r.NeedInitScene);
      EXPECT_EQ(o.TargetPnt, TVector3(0.0));
    } else {
      // b = f * 0.1 * clipLeft
      const double bo = (c.fine ? 0.1 : 1) * 0.1 * 5;
      // Here the step follows the visible width: 0.5 for a coarse step and 0.05 for a fine one at
      // a clipLeft of 5. The zoom rows never get here, so the third component is expected to stay
      // 0.
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(o.TargetPnt[k], c.persp[k] * bo, 1e-12) << c.code;
    }
  }
  TMatrix3 m = StandardViewMatrix(10);
  TViewGeometry v = MakeView(ptPerspective, 400, 300);
  v.TargetPnt = TVector3(1, 2, 3);
  // Orientation and target are both set away from their defaults first, so the checks below show
  // that the reset restores each of them.
  EXPECT_TRUE(ApplyCameraStep(csReset, false, false, 10, m, v).Reset);
  ExpectMatrixNear(m, TMatrix3::_1(), 0, "reset");
  EXPECT_EQ(v.TargetPnt, TVector3(0.0));
  EXPECT_FALSE(ApplyCameraStep(15, false, false, 10, m, v).Changed);
}

TEST(CameraUndo, TwentyEntriesDropTheOldest) {
  TCameraUndoList list;
  TMatrix3 o = TMatrix3::_1();
  TVector3 t(0.0);
  // 21 stores of the cameras 0..20 (target x = number).
  for (int k = 0; k <= 20; ++k) list.Store(TMatrix3::_1(), TVector3(k, 0, 0));
  // The list is full at 20, so storing camera 20 pushed out camera 0. The undos then give 20 down
  // to 1.
  EXPECT_EQ(list.Index(), 20);
  for (int k = 20; k >= 1; --k) {
    ASSERT_TRUE(list.Undo(o, t));
    EXPECT_EQ(t[1], k);
  }
  // An undo with nothing left returns false and must not touch the output arguments, so t still
  // holds camera 1.
  EXPECT_FALSE(list.Undo(o, t));
  EXPECT_EQ(t[1], 1);
}

TEST(CameraUndo, RedoReachesTheLastStoredEntryOnly) {
  TCameraUndoList list;
  TMatrix3 o;
  TVector3 t(0.0);
  list.Store(TMatrix3::_1(), TVector3(1, 0, 0));  // before step 1
  list.Store(TMatrix3::_1(), TVector3(2, 0, 0));  // before step 2
  ASSERT_TRUE(list.Undo(o, t));
  EXPECT_EQ(t[1], 2);
  ASSERT_TRUE(list.Undo(o, t));
  EXPECT_EQ(t[1], 1);
  ASSERT_TRUE(list.Redo(o, t));
  EXPECT_EQ(t[1], 2);
  // What gets stored is the camera before a step. The one reached after step 2 was never stored,
  // so redo ends at the entry with x = 2 and leaves t alone when it fails.
  EXPECT_FALSE(list.Redo(o, t));
  EXPECT_EQ(t[1], 2);
  // A store after an undo overwrites and keeps the maximum.
  ASSERT_TRUE(list.Undo(o, t));
  // The undo above went back to the first entry, so this store replaces x = 1 by x = 7. The
  // maximum stays at 2, yet redo finds nothing to go to, and the next undo gives the new 7.
  list.Store(TMatrix3::_1(), TVector3(7, 0, 0));
  EXPECT_EQ(list.IndexMax(), 2);
  EXPECT_FALSE(list.Redo(o, t));
  ASSERT_TRUE(list.Undo(o, t));
  EXPECT_EQ(t[1], 7);
}

TEST(StandardViews, OrthonormalAndAxisPermutations) {
  for (int tag = 0; tag <= 10; ++tag) {
    const TMatrix3 m = StandardViewMatrix(tag);
    // The product with the transpose checks unit length and right angles of the rows; the
    // determinant then rules out a mirrored view.
    ExpectMatrixNear(m.mul(m.T()), TMatrix3::_1(), 1e-12, "orthonormal tag " + std::to_string(tag));
    EXPECT_NEAR(Det(m), 1, 1e-12) << tag;
  }
  // Tags 1-6: every element exactly -1, 0 or 1, one nonzero per row.
  for (int tag = 1; tag <= 6; ++tag) {
    const TMatrix3 m = StandardViewMatrix(tag);
    for (int i = 1; i <= 3; ++i) {
      int nonzero = 0;
      for (int j = 1; j <= 3; ++j) {
        // Rounding gives the nearest whole number, and the tolerance of 1e-15 admits the tiny
        // remainder a computed cosine of 90 degrees leaves, about 6e-17. The nonzero count uses
        // the rounded value, so that remainder is not counted.
        const double a = std::round(m[i][j]);
        EXPECT_NEAR(m[i][j], a, 1e-15) << tag;
        nonzero += a != 0;
      }
      EXPECT_EQ(nonzero, 1) << tag;
    }
  }
  ExpectMatrixNear(StandardViewMatrix(1), TMatrix3::_1(), 0, "front");
  // The back view turns half round about view axis 2.
  TMatrix3 back = TMatrix3::_1();
  // Two signs change together, which keeps the determinant at +1: a half turn, not a mirror image.
  back[1][1] = back[3][3] = -1;
  ExpectMatrixNear(StandardViewMatrix(2), back, 1e-15, "back");
  // Regression value of the dimetric view (rows).
  const double dim[3][3] = {{0.17364817766693041, -0.30432233187297814, 0.93660783080024856},
                            {0, 0.95105651629515353, 0.30901699437494745},
                            {-0.98480775301220813, -0.053660237941321708, 0.16514923091291273}};
  // The table counts from 0 and the matrix from 1, hence the shifted indices in the comparison.
  const TMatrix3 d = StandardViewMatrix(10);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(d[i][j], dim[i - 1][j - 1], 1e-12) << i << j;
}

TEST(CameraDrag, StylesTurnByTheClosedForms) {
  const TMatrix3 a = StandardViewMatrix(10);
  const double s = 0.01, dx = 12, dy = -7;
  // The vertical part of the drag: -7 * 0.01 = -0.07 radians about axis 1, multiplied on the right
  // in all the styles below.
  const TMatrix3 pitch = ElementaryMatrix(1, dy * s);
  // Signs that the last argument of DragTurn switches on. For this orientation a[3][3] is about
  // 0.165, a[1][2] about -0.304 and a[2][2] about 0.951, so sx = 1, sy = -1 and sz = 1. Only sy
  // has a zero case, in which the horizontal drag would not turn at all.
  const double sx = a[3][3] > 0 ? 1 : -1, sy = a[1][2] > 0 ? 1 : (a[1][2] < 0 ? -1 : 0), sz = a[2][2] > 0 ? 1 : -1;
  ExpectMatrixNear(DragTurn(0, a, dx, dy, s, true), ElementaryMatrix(3, sx * dx * s).mul(a).mul(pitch), 1e-15, "x");
  ExpectMatrixNear(DragTurn(1, a, dx, dy, s, true), ElementaryMatrix(1, sy * dx * s).mul(a).mul(pitch), 1e-15, "y");
  ExpectMatrixNear(DragTurn(2, a, dx, dy, s, true), ElementaryMatrix(2, sz * dx * s).mul(a).mul(pitch), 1e-15, "z");
  // The same style without the sign rule: the horizontal turn is +0.12 radians here, against -0.12
  // with it.
  ExpectMatrixNear(DragTurn(1, a, dx, dy, s, false), ElementaryMatrix(1, dx * s).mul(a).mul(pitch), 1e-15, "y1");
  // Style 3 applies both turns on the right, the pitch first. Swapping the two factors would give
  // a different matrix, since turns about different axes do not commute.
  ExpectMatrixNear(DragTurn(3, a, dx, dy, s, true), a.mul(pitch).mul(ElementaryMatrix(2, dx * s)), 1e-15, "sphere");
}

TEST(FullView, OrthographicWiderSideAtEightyPercent) {
  // A scene twice as wide as the viewport's proportion, and one taller.
  struct Case {
    TVector3 lo, hi;
  } cases[] = {{{-4, -1, -1}, {4, 1, 1}}, {{1, -3, 0}, {2, 3, 2}}};
  for (const auto& c : cases) {
    TViewGeometry v = MakeView(ptOrtho, 400, 300);
    ASSERT_TRUE(FitExtents(c.lo, c.hi, v));
    // The orthographic fit changes clipLeft, so the projection has to be computed again before the
    // corners are projected.
    v.ComputeProjection(true);
    v.ComputeShift();
    double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
    for (int k = 0; k < 8; ++k) {
      // The three bits of k choose the low or high bound per axis, which visits all eight corners:
      // k = 5 takes the high x, the low y and the high z.
      const TVector3 p(k & 1 ? c.hi[1] : c.lo[1], k & 2 ? c.hi[2] : c.lo[2], k & 4 ? c.hi[3] : c.lo[3]);
      double x, y;
      Project(v, p, x, y);
      xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    EXPECT_GE(xmin, 0);
    EXPECT_LE(xmax, 400);
    EXPECT_GE(ymin, 0);
    EXPECT_LE(ymax, 300);
    // The box is 8 by 2 in the first case, a ratio of 4 against the viewport's 1.33, so the width
    // fills 80 percent. The second is 1 by 6, so its height does.
    const bool wide = (c.hi[1] - c.lo[1]) / (c.hi[2] - c.lo[2]) > 400.0 / 300;
    if (wide)
      EXPECT_NEAR((xmax - xmin) / 400, 0.8, 1e-9);
    else
      EXPECT_NEAR((ymax - ymin) / 300, 0.8, 1e-9);
  }
  // The half width of the wide scene divided by 0.8.
  TViewGeometry v = MakeView(ptOrtho, 400, 300);
  FitExtents({-4, -1, -1}, {4, 1, 1}, v);
  // Half the width is 4, and 4 / 0.8 = 5: the box then covers 8 of the 10 visible units.
  // FitExtents sets this itself, before any compute call.
  EXPECT_DOUBLE_EQ(v.clipLeft, 4 / 0.8);
}

TEST(FullView, PerspectiveCornersInsideAndEmptyScenesUnchanged) {
  for (const TVector3 hi : {TVector3(4, 1, 1), TVector3(1, 3, 0.5)}) {
    TViewGeometry v = MakeView(ptPerspective, 400, 300);
    const TVector3 lo = -hi;
    ASSERT_TRUE(FitExtents(lo, hi, v));
    // In perspective the apparent size of a corner depends on its depth, so no fixed share of the
    // viewport is checked, only that the eight corners lie inside it, with 1e-9 pixels for
    // rounding.
    v.ComputeShift();
    for (int k = 0; k < 8; ++k) {
      const TVector3 p(k & 1 ? hi[1] : lo[1], k & 2 ? hi[2] : lo[2], k & 4 ? hi[3] : lo[3]);
      double x, y;
      Project(v, p, x, y);
      EXPECT_GE(x, -1e-9);
      EXPECT_LE(x, 400 + 1e-9);
      EXPECT_GE(y, -1e-9);
      EXPECT_LE(y, 300 + 1e-9);
    }
  }
  TViewGeometry v = MakeView(ptOrtho, 400, 300);
  const double clip = v.clipLeft;
  // A box without size or without width cannot be fitted. The call must return false and leave
  // both the clip width and the target as they were.
  EXPECT_FALSE(FitExtents(TVector3(0.0), TVector3(0.0), v));
  EXPECT_FALSE(FitExtents({0, -1, 0}, {0, 1, 0}, v));  // no extent in x
  EXPECT_EQ(v.clipLeft, clip);
  EXPECT_EQ(v.TargetPnt, TVector3(0.0));
}

TEST(ZoomRectangle, BandCornersGoToTheViewportEdges) {
  // The second case is dragged from the lower right to the upper left, so the corners must be put
  // in order first. The tolerance of one pixel leaves room for a band side rounded to whole
  // pixels.
  struct Case {
    TProjectionType type;
    int x1, y1, x2, y2;
    double tolPx;
  } cases[] = {{ptOrtho, 100, 50, 300, 200, 1}, {ptOrtho, 250, 220, 50, 100, 1},
               {ptPerspective, 100, 75, 300, 225, 1}, {ptPerspective, 120, 90, 200, 150, 1}};
  for (const auto& c : cases) {
    TViewGeometry v = MakeView(c.type, 400, 300);
    v.TargetPnt = TVector3(0.3, -0.2, 0);
    v.ComputeShift();
    // The scene points (plane z = 0) under the band's corners, widened to
    // the viewport's proportions as the zoom does.
    int xa = std::min(c.x1, c.x2), xb = std::max(c.x1, c.x2), ya = std::min(c.y1, c.y2), yb = std::max(c.y1, c.y2);
    // The upper left corner stays and the band grows to the right or downwards. Only the second
    // case grows: 200 by 120 has the ratio 1.67, above 1.33, so its height becomes 200 * 0.75 =
    // 150 and yb 250. The others already have the viewport's proportions.
    if (double(xb - xa) / (yb - ya) > 400.0 / 300)
      yb = ya + int(std::lround((xb - xa) * 0.75));
    else
      xb = xa + int(std::lround((yb - ya) * 4.0 / 3));
    auto under = [&](double x, double y) {
      // Intersect the eye beam with the plane z = 0 (view axes).
      double mv[16], pr[16];
      v.ModelviewMatrix(mv);
      v.ProjectionMatrix(pr);
      const GLint vp[4] = {0, 0, 400, 300};
      double n[3], f[3];
      gluUnProject(x, 300 - y, 0, mv, pr, vp, &n[0], &n[1], &n[2]);
      gluUnProject(x, 300 - y, 1, mv, pr, vp, &f[0], &f[1], &f[2]);
      // Depths 0 and 1 give the beam's ends on the near and far planes; t is the share of the way
      // at which z reaches 0. With z = 8 and z = -8 at the ends t is 0.5. The beam must not run
      // parallel to the plane.
      const double t = n[2] / (n[2] - f[2]);
      return TVector3(n[0] + t * (f[0] - n[0]), n[1] + t * (f[1] - n[1]), 0);
    };
    // The lambda reads v by reference, so both points have to be taken before ZoomToRectangle
    // changes the view.
    const TVector3 pa = under(xa, ya), pb = under(xb, yb);
    ASSERT_TRUE(ZoomToRectangle(c.x1, c.y1, c.x2, c.y2, v));
    v.ComputeProjection(true);
    v.ComputeShift();
    double x, y;
    Project(v, pa, x, y);
    EXPECT_NEAR(x, 0, c.tolPx) << c.type;
    EXPECT_NEAR(y, 0, c.tolPx) << c.type;
    Project(v, pb, x, y);
    EXPECT_NEAR(x, 400, c.tolPx) << c.type;
    EXPECT_NEAR(y, 300, c.tolPx) << c.type;
  }
  TViewGeometry v = MakeView(ptOrtho, 400, 300);
  // A band without width or without height has no usable proportions and is refused.
  EXPECT_FALSE(ZoomToRectangle(10, 10, 10, 50, v));
  EXPECT_FALSE(ZoomToRectangle(10, 10, 50, 10, v));
}

TEST(CameraKeys, KeysGiveTheirSteps) {
  // Shift reverses X and Y only without Ctrl: with both held X turns the plus way. Ctrl with Z
  // gives no step at all, while Alt does not alter it.
  struct Case {
    uint16_t key;
    bool shift, ctrl, alt;
    int step;
  } cases[] = {{8, false, false, false, csUndo},       {8, true, true, false, csRedo},
               {37, false, false, false, csTargetXPlus}, {38, false, false, false, csTargetYMinus},
               {39, false, false, false, csTargetXMinus}, {40, false, false, false, csTargetYPlus},
               {'R', false, false, false, csReset},    {'X', true, false, false, csTurnXMinus},
               {'X', false, true, false, csTurnXPlus}, {'X', true, true, false, csTurnXPlus},
               {'Y', true, false, false, csTurnYMinus}, {'Y', false, false, false, csTurnYPlus},
               {'Z', false, true, false, csNone},      {'Z', true, false, false, csTurnZMinus},
               {'Z', false, false, true, csTurnZPlus}, {107, false, false, false, csZoomIn},
               {109, false, false, false, csZoomOut},  {'Q', false, false, false, csNone}};
  for (const auto& c : cases)
    EXPECT_EQ(KeyToCameraStep(c.key, c.shift, c.ctrl, c.alt), c.step) << c.key << c.shift << c.ctrl << c.alt;
}

// Zoom to a point: the scene point under the click (on the target plane)
// comes to the viewport's centre once the ten steps have turned the view
// and moved the target (the zoom steps move along the view axis only).
TEST(PointZoom, TheClickedPointComesToTheCentre) {
  struct Case {
    TProjectionType type;
    int x, y;
    double tolPx;
  } cases[] = {{ptOrtho, 100, 50, 1e-9}, {ptOrtho, 399, 299, 1e-9}, {ptPerspective, 300, 60, 1e-6},
               {ptPerspective, 20, 280, 1e-6}, {ptPerspective, 200, 150, 1e-9}};
  for (const auto& c : cases) {
    TViewGeometry v = MakeView(c.type, 400, 300);
    v.TargetPnt = TVector3(0.3, -0.2, 0);
    v.ComputeShift();
    double mv[16], pr[16];
    v.ModelviewMatrix(mv);
    v.ProjectionMatrix(pr);
    const GLint vp[4] = {0, 0, 400, 300};
    // The point under the click on the plane z = 0 of the view axes.
    double n[3], f[3];
    gluUnProject(c.x, 300 - c.y, 0, mv, pr, vp, &n[0], &n[1], &n[2]);
    gluUnProject(c.x, 300 - c.y, 1, mv, pr, vp, &f[0], &f[1], &f[2]);
    const double t = n[2] / (n[2] - f[2]);
    const TVector3 p(n[0] + t * (f[0] - n[0]), n[1] + t * (f[1] - n[1]), 0);

    const TPointZoom z = PointZoomGoal(c.x, c.y, v);
    // The axis must have unit length even for the click at (200, 150), where the point already
    // lies in the centre.
    EXPECT_NEAR(z.Axis.abs(), 1, 1e-12);
    TMatrix3 o = v.fOrientation;
    // Each step starts from the orientation the previous one returned; only all ten together make
    // up the full turn.
    for (int e = 1; e <= 10; ++e) o = PointZoomStepOrientation(o, z);
    if (c.type == ptOrtho) {
      // An orthographic view reaches the point by moving the target alone. The angle is exactly 0
      // and ten steps must not add any rounding error to the orientation.
      EXPECT_EQ(z.Angle, 0);
      ExpectMatrixNear(o, v.fOrientation, 0, "no turn");
    }
    v.SetOrientationMatrix(o);
    // Only the two components across the view are taken from the goal. The third stays as it is,
    // because depth belongs to the zoom steps.
    v.TargetPnt[1] = z.Goal[1];
    v.TargetPnt[2] = z.Goal[2];
    v.ComputeShift();
    double x, y;
    // The point turned with the view: its view axes after the turn.
    Project(v, o.mul_v(p, true), x, y);
    EXPECT_NEAR(x, 200, c.tolPx) << c.type << " " << c.x << "," << c.y;
    EXPECT_NEAR(y, 150, c.tolPx) << c.type << " " << c.x << "," << c.y;
  }
}

TEST(CameraCursors, HeldKeysChooseTheCursor) {
  // The cursor now showing matters too: Shift alone turns the rotate cursor into zoom but keeps
  // the move cursor. Where rotating is not possible, move takes the place of rotate.
  struct Case {
    bool shift, ctrl, alt, middle;
    int current;
    bool canRotate;
    int expected;
  } cases[] = {
      {true, false, false, true, ccRotate, true, ccMove},    {true, false, false, false, ccMove, true, ccMove},
      {true, true, false, false, ccRotate, true, ccRotate},  {true, true, false, false, ccRotate, false, ccMove},
      {true, false, true, false, ccZoom, true, ccZoomPoint}, {false, true, false, false, ccRotate, true, ccMove},
      {true, false, false, false, ccRotate, true, ccZoom},   {false, false, false, false, ccMove, true, ccRotate},
      {false, false, false, false, ccZoom, false, ccMove},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CameraCursorForKeys(c.shift, c.ctrl, c.alt, c.middle, c.current, c.canRotate), c.expected)
        << c.shift << c.ctrl << c.alt << c.middle << " " << c.current << " " << c.canRotate;
  // This function is given no current cursor. With the first two arguments false the last one
  // decides between rotate and move.
  EXPECT_EQ(CameraCursorAfterKeyUp(true, true, true), ccMove);
  EXPECT_EQ(CameraCursorAfterKeyUp(true, false, true), ccZoom);
  EXPECT_EQ(CameraCursorAfterKeyUp(false, false, true), ccRotate);
  EXPECT_EQ(CameraCursorAfterKeyUp(false, false, false), ccMove);
}
