// Picking on known scenes, in both projections: the body under the mouse
// with its face point in body axes and the face normal, the nearer of two
// boxes in line, the coordinate axes, a vertex mark, objects met on a line,
// a stream that overflows the buffer, and the view put back afterwards,
// also when the drawing throws. The mouse pixel of a scene point and the
// expected points come from gluProject and gluUnProject of the view's own
// matrices.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <stdexcept>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ParameterLists.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Responder.h"
#include "views/AnimationWindow.h"
#include "views/Picking.h"
#include "views/tests/gl/SceneWindow.h"

using namespace zq;
using namespace zq::views;
using namespace zq::views::testing;

namespace {


// A body carrying a box of 1 x 1 x 1: x and y from -0.5 to 0.5, z from 0
// to 1 in body axes.
struct TBoxBody {
  model::TZQMBSObject Model;
  graphics::TGraphicObject GO{&Model};
  model::TBody Body;
  TBoxBody() {
    auto* bar = new graphics::TGraphicElement(&Model);
    bar->SetGrElementType(graphics::TGrElementKind::BAR);
    std::get<graphics::IBarRec>(bar->inpelem).box = {"1", "1", "1"};
    bar->GetDataGraphElem(true);
    bar->fGLVisibleSide = graphics::vsBoth;
    GO.GEList.Add(bar);
  }
};

TMatrix3 TurnZ(double Degrees) {
  const double a = Degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  return TMatrix3{c, -s, 0, s, c, 0, 0, 0, 1};
}

class Picking : public ::testing::TestWithParam<TProjectionType> {
 protected:
  void SetUp() override {
    savedMarkers = model::PickMarkers;
    std::string why;
    w = OpenSceneWindow(GetParam(), why);
    if (!w) GTEST_SKIP() << "OpenGL is not available: " << why;
    if (!PickedVertexPoint) InitAnimationWindowsUnit();
    for (size_t k = 0; k < 3; ++k) model::PickMarkers[k] = &markers[k];
    PickBufferSize = PickBufferStart;
    w->SetMousePickMode(true);
    w->SetAutoMouseDetection(true);
    w->FormResize();
    w->FormPaint();
  }
  void TearDown() override { model::PickMarkers = savedMarkers; }

  void DrawBody(TBoxBody& b) { w->DrawGO(&b.GO, b.Body.Orientation, b.Body.Position, false, false, &b.Body); }

  void Matrices(double mv[16], double pr[16], int vp[4]) const { FrameMatrices(*w, mv, pr, vp); }
  // The scene point of a model point.
  TVector3 Scene(const TVector3& r) const { return GLBaseMatrix().mul_v(r / w->CharactSize()); }
  // The mouse pixel (y downwards) of the model point.
  void Mouse(const TVector3& r, int& X, int& Y) const {
    double x, y;
    ModelPointPixel(*w, r, x, y);
    X = int(std::floor(x));
    Y = int(std::floor(y));
  }
  // The beam through the mouse pixel (model axes and units) met with the
  // plane through Point with normal n.
  TVector3 BeamOnPlane(int X, int Y, const TVector3& Point, const TVector3& n) const {
    double mv[16], pr[16];
    int vp[4];
    Matrices(mv, pr, vp);
    TVector3 a, b;
    gluUnProject(X, vp[3] - Y, 0, mv, pr, vp, &a[1], &a[2], &a[3]);
    gluUnProject(X, vp[3] - Y, 1, mv, pr, vp, &b[1], &b[2], &b[3]);
    a = GLBaseMatrix().mul_v(a, true) * w->CharactSize();
    b = GLBaseMatrix().mul_v(b, true) * w->CharactSize();
    const TVector3 d = b - a;
    return a + d * ((n * (Point - a)) / (n * d));
  }
  // The size of one pixel (model units) at the model point.
  double PixelSize(const TVector3& r) const {
    const TObjectView& v = *w->GLView;
    if (v.ProjectionType() == ptOrtho) return 2 * v.clipLeft / v.vpWidth * w->CharactSize();
    const TVector3 p = v.As0.mul_v(r / w->CharactSize()) - v.TargetPnt;
    return (v.FDistance - p[3]) * v.muv * w->CharactSize();
  }
  TObject* Pick(int X, int Y, TVector3& P, TVector3& N, bool NeedNormal = false, model::TGrid* Grid = nullptr) {
    return w->GetNearestObject(X, Y, P, N, Grid, NeedNormal);
  }

  ui::TScriptedResponder responder;
  std::unique_ptr<TSceneWindow> w;
  std::array<TObject, 3> markers;
  std::array<TObject*, 3> savedMarkers{};
};

std::string ProjectionName(const ::testing::TestParamInfo<TProjectionType>& Info) {
  return Info.param == ptOrtho ? "Orthographic" : "Perspective";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothProjections, Picking, ::testing::Values(ptOrtho, ptPerspective), ProjectionName);

// A click at the projected centre of a box's front face gives its body and
// the face point in body axes within one pixel; the face normal comes
// exactly for a face seen head-on and to 1e-5 for a turned one (in body
// axes both are the face's own normal x).
TEST_P(Picking, TheBoxUnderTheMouseGivesItsBodyFacePointAndNormal) {
  for (double turn : {0.0, 30.0}) {
    TBoxBody box;
    box.Body.Position = TVector3(0.3, -0.2, -0.4);
    box.Body.Orientation = TurnZ(turn);
    w->Scene = [&] { DrawBody(box); };
    const TVector3 centre = box.Body.Position + box.Body.Orientation.mul_v(TVector3(0.5, 0, 0.5));
    int X, Y;
    Mouse(centre, X, Y);
    TVector3 P(9.0), N(9.0);
    TObject* got = Pick(X, Y, P, N, true);
    ASSERT_EQ(got, &box.Body) << turn;
    // The expected point: the beam through the pixel on the front face.
    const TVector3 nGlobal = box.Body.Orientation.mul_v(TVector3(1, 0, 0));
    const TVector3 hit = BeamOnPlane(X, Y, centre, nGlobal);
    const TVector3 expected = box.Body.Orientation.mul_v(hit - box.Body.Position, true);
    const double pixel = PixelSize(centre);
    EXPECT_LT((P - expected).abs(), pixel) << turn << " pixel " << pixel;
    EXPECT_NEAR(P[1], 0.5, pixel) << "on the front face";
    if (turn == 0) {
      EXPECT_EQ(N, TVector3(1, 0, 0));
    } else {
      EXPECT_NEAR(N[1], 1, 1e-5);
      EXPECT_NEAR(N[2], 0, 1e-5);
      EXPECT_NEAR(N[3], 0, 1e-5);
    }
    // Without the normal asked, none comes.
    TObject* again = Pick(X, Y, P, N, false);
    EXPECT_EQ(again, &box.Body);
    EXPECT_EQ(N, TVector3(0.0));
  }
}

// Two boxes in line: the nearer one wins, whichever is drawn first.
TEST_P(Picking, OfTwoBoxesInLineTheNearerWins) {
  TBoxBody front, back;
  front.Body.Position = TVector3(1, 0, -0.5);
  back.Body.Position = TVector3(-1, 0, -0.5);
  int X, Y;
  Mouse(TVector3(1.5, 0, 0), X, Y);
  for (bool frontFirst : {true, false}) {
    // The scene outlives the loop (the picks below draw it): the order is
    // kept by value.
    w->Scene = [&, frontFirst] {
      DrawBody(frontFirst ? front : back);
      DrawBody(frontFirst ? back : front);
    };
    TVector3 P, N;
    EXPECT_EQ(Pick(X, Y, P, N), &front.Body) << frontFirst;
    EXPECT_NEAR(P[1], 0.5, 1e-3);
  }
  // Beside both, nothing: an empty stream is no overflow, one rendering
  // and the buffer as it was.
  Mouse(TVector3(1.5, 1.2, 1.2), X, Y);
  TVector3 P, N;
  EXPECT_EQ(Pick(X, Y, P, N), nullptr);
  EXPECT_EQ(PickRenderCount, 1);
  EXPECT_EQ(PickBufferSize, PickBufferStart);
  w->Scene = nullptr;
  EXPECT_EQ(Pick(X, Y, P, N), nullptr);
  EXPECT_EQ(PickRenderCount, 1);
  EXPECT_EQ(PickBufferSize, PickBufferStart);
}

// The coordinate axes give their marker objects; a vertex mark gives the
// vertex point with its index and graphic object.
TEST_P(Picking, AxesGiveTheirMarkersAndVertexMarksTheVertexPoint) {
  w->SetGridType(0);
  w->SetAxesVisible(true);
  TBoxBody box;
  TSinglePoint vertex(nullptr);
  vertex.Index = 7;
  vertex.SimulationElement = &box.GO;
  TVector3 mark(0, -1, 1);
  w->Scene = [&] {
    w->DrawAxes();
    TVector3 r = mark;
    w->DrawSinglePoint(r, &vertex, -1, true, 0x00FFFF);
  };
  struct Case {
    TVector3 at;
    TObject* expected;
  } cases[] = {{{0, 1.2, 0}, &markers[1]}, {{0, 0, 1.2}, &markers[2]}, {{0, 0.8, 0}, &markers[1]}};
  for (const Case& c : cases) {
    int X, Y;
    Mouse(c.at, X, Y);
    TVector3 P, N;
    EXPECT_EQ(Pick(X, Y, P, N), c.expected) << c.at[2] << " " << c.at[3];
  }
  int X, Y;
  Mouse(mark, X, Y);
  PickedVertexPoint->Index = -1;
  PickedVertexPoint->SimulationElement = nullptr;
  TVector3 P, N;
  EXPECT_EQ(Pick(X, Y, P, N), PickedVertexPoint);
  EXPECT_EQ(PickedVertexPoint->Index, 7);
  EXPECT_EQ(PickedVertexPoint->SimulationElement, &box.GO);
}

// An object of the class NearAllClass met on a line wins over the nearer
// face; without the class the face wins.
TEST_P(Picking, AnObjectOfTheNearAllClassOnALineWins) {
  TBoxBody box;
  box.Body.Position = TVector3(0, 0, -0.5);
  model::TZQ3DPoint onLine;
  w->Scene = [&] {
    DrawBody(box);
    // A line behind the box, through the click.
    w->DrawElementLine(TVector3(-2, -2, 0), TVector3(-2, 2, 0), 0xFF, 1, false, &onLine);
  };
  int X, Y;
  Mouse(TVector3(0.5, 0, 0), X, Y);
  TVector3 P, N;
  EXPECT_EQ(Pick(X, Y, P, N), &box.Body);
  w->NearAllClass = model::TZQ3DPoint::StaticClass();
  EXPECT_EQ(Pick(X, Y, P, N), &onLine);
  w->NearAllClass = model::TBody::StaticClass();
  EXPECT_EQ(Pick(X, Y, P, N), &box.Body);
}

// A stream above the starting buffer size: the buffer doubles, the pick
// finds the nearest face, and the next pick renders once with the grown
// buffer.
TEST_P(Picking, AnOverflowingStreamIsPickedAfterTheBufferDoubles) {
  model::TZQMBSObject model;
  graphics::TGraphicObject go(&model);
  auto* mesh = new graphics::TGraphicElement(&model);
  mesh->SetGrElementType(graphics::TGrElementKind::ASC);
  auto& a = std::get<graphics::IASCRec>(mesh->inpelem);
  // 12 000 large triangles stacked along model x (towards the viewer), each
  // covering the pick window: about 50 floats each once clipped.
  const int layers = 12000;
  for (int k = 0; k < layers; ++k) {
    const double x = -1 + 2.0 * k / layers;
    const int n = int(a.VertexArray.size());
    a.VertexArray.push_back(TVector3(x, -1, -1));
    a.VertexArray.push_back(TVector3(x, 1, -1));
    a.VertexArray.push_back(TVector3(x, 0, 1));
    a.TriangleArray.push_back({n + 1, n + 2, n + 3});
  }
  a.AscVertexCount = int32_t(a.VertexArray.size());
  a.AscFaceCount = int32_t(a.TriangleArray.size());
  mesh->GetDataGraphElem(true);
  mesh->fGLVisibleSide = graphics::vsBoth;
  go.GEList.Add(mesh);
  model::TBody body;
  w->Scene = [&] { w->DrawGO(&go, TMatrix3::_1(), TVector3(0.0), false, false, &body); };
  int X, Y;
  Mouse(TVector3(0, 0, 0), X, Y);
  ASSERT_EQ(PickBufferSize, PickBufferStart);
  TVector3 P, N;
  EXPECT_EQ(Pick(X, Y, P, N), &body);
  EXPECT_EQ(PickRenderCount, 2);
  EXPECT_EQ(PickBufferSize, 2 * PickBufferStart);
  // The nearest layer, within the depth resolution of the stream.
  EXPECT_NEAR(P[1], 1 - 2.0 / layers, 3e-3);
  EXPECT_EQ(Pick(X, Y, P, N), &body);
  EXPECT_EQ(PickRenderCount, 1);
  EXPECT_EQ(PickBufferSize, 2 * PickBufferStart);
  // Past the limit the pick gives up and the size falls back; from there
  // the doublings end at the limit itself, which holds this stream (above
  // 10 000 * 2^6).
  PickBufferSize = PickBufferLimit + 1;
  EXPECT_EQ(Pick(X, Y, P, N), nullptr);
  EXPECT_EQ(PickBufferSize, PickBufferFallback);
  EXPECT_EQ(Pick(X, Y, P, N), &body);
  EXPECT_EQ(PickRenderCount, 8);
  EXPECT_EQ(PickBufferSize, PickBufferLimit);
}

// The grid under the mouse: the beam meets the plane where gluUnProject's
// beam does; the snapped point is the nearest multiple of the step.
TEST_P(Picking, TheGridPointIsWhereTheBeamMeetsThePlane) {
  model::TGrid grid;
  grid.SetStdGrid(0);
  grid.Point = TVector3(0, 0, 0.25);
  w->SetCharactSize(2);
  w->CameraView(w->miDimetry);
  w->FormPaint();
  for (auto [X, Y] : {std::pair{120, 100}, {30, 170}, {200, 20}}) {
    w->CalcGridPoint(X, Y, &grid);
    ASSERT_TRUE(grid.Intersect);
    const TVector3 expected = BeamOnPlane(X, Y, grid.Point, grid.Normal);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(grid.GridPoint[k], expected[k], 1e-9) << X << " " << Y;
  }
  // Seen edge-on (the beam at the view's centre runs along the plane): no
  // intersection.
  model::TGrid side;
  side.SetStdGrid(0);
  side.Intersect = true;
  w->CameraView(w->miFront);
  w->FormPaint();
  w->CalcGridPoint(w->GLView->vpWidth / 2, w->GLView->vpHeight / 2, &side);
  EXPECT_FALSE(side.Intersect);
  // Snapping: step 0.5 in 2 parts.
  w->SetCurrentGrid(&grid);
  w->SetGridStep(0.5);
  w->GrigDiscretization = 2;
  grid.GridPoint = TVector3(0.13, -0.37, 0.6);
  TVector3 snapped(9.0);
  w->GetGridNearestPoint(snapped);
  EXPECT_EQ(snapped, TVector3(0.25, -0.25, 0.5));
  grid.Intersect = false;
  snapped = TVector3(9.0);
  w->GetGridNearestPoint(snapped);
  EXPECT_EQ(snapped, TVector3(9.0));
  w->SetCurrentGrid(nullptr);
}

// The pixel of a model point agrees with gluProject of the frame's
// matrices within rounding, off the centre and with a turned camera.
TEST_P(Picking, PointToMouseAgreesWithGluProject) {
  w->CameraView(w->miDimetry);
  w->SetCharactSize(0.5);
  w->GLView->TargetPnt = TVector3(0.2, -0.1, 0);
  w->FormPaint();
  for (const TVector3& r : {TVector3(0, 0, 0), TVector3(0.3, -0.4, 0.2), TVector3(-0.5, 0.6, -0.3)}) {
    double mv[16], pr[16], wx, wy, wz;
    int vp[4];
    Matrices(mv, pr, vp);
    const TVector3 s = Scene(r);
    gluProject(s[1], s[2], s[3], mv, pr, vp, &wx, &wy, &wz);
    int X = -1, Y = -1;
    w->PointToMouse(r, X, Y);
    EXPECT_LE(std::fabs(X - wx), 1.0) << r[1];
    EXPECT_LE(std::fabs(Y - (vp[3] - wy)), 1.0) << r[1];
    int dx = -1, dy = -1;
    w->PointToViewPort(r, dx, dy);
    EXPECT_LE(std::fabs(dx - (wx - vp[2] / 2.0)), 0.5 + 1e-9) << r[1];
    EXPECT_LE(std::fabs(dy - (wy - vp[3] / 2.0)), 0.5 + 1e-9) << r[1];
  }
  // In perspective a point in the plane of the eye has no pixel: the
  // outputs stay as they were.
  if (GetParam() == ptPerspective) {
    const TObjectView& v = *w->GLView;
    const TVector3 eyePlane = v.As0.mul_v(v.TargetPnt + TVector3(0.3, 0.2, v.FDistance), true) * w->CharactSize();
    int X = -7, Y = -8;
    w->PointToMouse(eyePlane, X, Y);
    EXPECT_EQ(X, -7);
    EXPECT_EQ(Y, -8);
    w->PointToViewPort(eyePlane, X, Y);
    EXPECT_EQ(X, -7);
    EXPECT_EQ(Y, -8);
  }
}

// Picks that answer nil at once and touch neither the point, the grid nor
// the view: picking off, no drawing, the view already in feedback mode,
// mouse detection off. After a pick, and after one whose drawing threw,
// the view is as before.
TEST_P(Picking, RefusedAndFailedPicksLeaveTheViewAsItWas) {
  TBoxBody box;
  w->Scene = [&] { DrawBody(box); };
  int X, Y;
  Mouse(TVector3(0.5, 0, 0.5), X, Y);
  const TObjectView& v = *w->GLView;
  auto state = [&] {
    return std::tuple(v.TargetPnt[1], v.TargetPnt[2], v.TargetPnt[3], v.FViewField, v.FDistance, v.clipLeft,
                      v.clipTop, v.clipNear, v.clipFar, v.vpWidth, v.vpHeight, v.muv, v.Orientation()[1][2],
                      v.ShiftVector[1], v.ShiftVector[2], v.ShiftVector[3]);
  };
  const auto before = state();
  model::TGrid grid;
  grid.SetStdGrid(1);  // facing the viewer
  struct Case {
    const char* what;
    std::function<void(bool)> set;
  } cases[] = {
      {"picking off", [&](bool on) { w->SetMousePickMode(!on); }},
      {"no drawing", [&](bool on) { w->CanDraw = !on; }},
      {"feedback mode", [&](bool on) { w->GLView->FeedBackMode = on; }},
      {"detection off", [&](bool on) { w->SetAutoMouseDetection(!on); }},
  };
  for (const Case& c : cases) {
    c.set(true);
    TVector3 P(7.0), N(7.0);
    grid.Intersect = false;
    grid.GridPoint = TVector3(5.0);
    PickRenderCount = 0;
    EXPECT_EQ(w->GetNearestObject(X, Y, P, N, &grid, true), nullptr) << c.what;
    EXPECT_EQ(P, TVector3(7.0)) << c.what;
    EXPECT_FALSE(grid.Intersect) << c.what;
    EXPECT_EQ(grid.GridPoint, TVector3(5.0)) << c.what;
    EXPECT_EQ(PickRenderCount, 0) << c.what;
    c.set(false);
  }
  TVector3 P, N;
  EXPECT_EQ(Pick(X, Y, P, N, true, &grid), &box.Body);
  EXPECT_TRUE(grid.Intersect);
  EXPECT_EQ(state(), before);
  EXPECT_FALSE(w->GLView->FeedBackMode);
  // The drawing throws: the exception comes through, the view is put back
  // and OpenGL renders again.
  w->Scene = [&] {
    DrawBody(box);
    throw std::runtime_error("drawing failed");
  };
  EXPECT_THROW(Pick(X, Y, P, N, true), std::runtime_error);
  EXPECT_EQ(state(), before);
  EXPECT_FALSE(w->GLView->FeedBackMode);
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_RENDER);
  w->Scene = [&] { DrawBody(box); };
  EXPECT_EQ(Pick(X, Y, P, N), &box.Body);
}
