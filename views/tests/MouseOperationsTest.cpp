// Mouse operations of the animation window without OpenGL: the operation
// state (buttons, cursors, graphics type, vertices shown), the prompts of
// every construction click by click, the frames, points and vectors they
// hand over, the cancel of a waiting request, and the clicks that are
// ignored.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/ParameterLists.h"
#include "platform/ui/Responder.h"
#include "views/AnimationWindow.h"

using namespace zq;
using namespace zq::views;

namespace {

// A frame handed over: origin and axes (the columns of its orientation).
struct TFrameGot {
  TVector3 Origin, X, Y, Z;
};
// A point or vector handed over.
struct TNormalGot {
  TVector3 Vector, Point;
  TObject* Object = nullptr;
};

class MouseOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    if (!PickedVertexPoint) InitAnimationWindowsUnit();
    w.SetonSendInfo([this](const std::string& s) { Prompts.push_back(s); });
  }
  // Asks for a frame and records what comes.
  void AskFrame() {
    w.SetOnGetSC([this](model::TGrid* g) {
      ++FrameCalls;
      if (!g) return;
      auto col = [&](int j) { return TVector3(g->Orientation[1][j], g->Orientation[2][j], g->Orientation[3][j]); };
      Frame = TFrameGot{g->Point, col(1), col(2), col(3)};
    });
  }
  void AskNormal() {
    w.SetonGetNormal([this](const TVector3& v, const TVector3& p, TObject* o) {
      ++NormalCalls;
      Normal = TNormalGot{v, p, o};
    });
  }
  // The prompts as text numbers (-1 for a text that is none of 1166..1192).
  std::vector<int> PromptNumbers() const {
    std::vector<int> n;
    for (const std::string& s : Prompts) {
      int k = -1;
      for (int t = 1166; t <= 1192 && k < 0; ++t)
        if (s == base::LocalisedStrings(t)) k = t;
      n.push_back(k);
    }
    return n;
  }
  static void ExpectNear(const TVector3& a, const TVector3& b, double tol, const std::string& what) {
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << what << " [" << k << "]";
  }

  ui::TScriptedResponder responder;
  TAnimationWindow w{nullptr};
  model::TBody body;
  std::vector<std::string> Prompts;
  int FrameCalls = 0, NormalCalls = 0;
  std::optional<TFrameGot> Frame;
  std::optional<TNormalGot> Normal;
};

}  // namespace

// Every construction from its start through its clicks: the prompt after
// the start and after each click, and what it hands over.
TEST_F(MouseOperations, ConstructionsPromptClickByClickAndHandOverTheirResult) {
  const TVector3 z(0.0), nz(0, 0, 1);
  struct Click {
    TVector3 p, n;
  };
  struct Case {
    TMouseOperation op;
    std::vector<Click> clicks;
    std::vector<int> prompts;
    bool frame;
    TVector3 origin, vector;  // the frame's origin or the point handed over; the vector handed over
  } cases[] = {
      {moSCByNormalAndPoint, {{{1, 1, 1}, {0, 0, 2}}, {{3, 1, 5}, z}}, {1172, 1173, 1167}, true, {1, 1, 1}, z},
      {moSCBy3Point, {{{0, 0, 0}, z}, {{1, 0, 0}, z}, {{0, 1, 0}, z}}, {1178, 1173, 1179, 1167}, true, {0, 0, 0}, z},
      {moSCBy4Point,
       {{{0, 0, 0}, z}, {{2, 0, 0}, z}, {{5, 5, 0}, z}, {{5, 6, 0}, z}},
       {1174, 1175, 1176, 1177, 1167},
       true,
       {1, 0, 0},
       z},
      {moGetSC, {{{1, 2, 3}, z}}, {1166, 1167}, false, {1, 2, 3}, nz},
      {moSinglePoint, {{{1, 2, 3}, z}}, {1166, 1167}, false, {1, 2, 3}, nz},
      {moVectorByNormal, {{{1, 2, 3}, {0, 3, 4}}}, {1166, 1167}, false, {1, 2, 3}, {0, 0.6, 0.8}},
      {moVectorBy2Points, {{{1, 1, 1}, z}, {{1, 1, 3}, z}}, {1168, 1169, 1167}, false, {1, 1, 1}, {0, 0, 1}},
      {moPointBy2Points, {{{1, 1, 1}, z}, {{3, 5, 1}, z}}, {1170, 1171, 1167}, false, {2, 3, 1}, nz},
      {moPointByCircleCenter,
       {{{1, 0, 0}, z}, {{0, 1, 0}, z}, {{-1, 0, 0}, z}},
       {1190, 1191, 1192, 1167},
       false,
       {0, 0, 0},
       {0, 0, 1}},
      {moVectorByCircleCenter,
       {{{3, 2, 2}, z}, {{2, 3, 2}, z}, {{1, 2, 2}, z}},
       {1190, 1191, 1192, 1167},
       false,
       {2, 2, 2},
       {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const std::string what = "operation " + std::to_string(int(c.op));
    Prompts.clear();
    FrameCalls = NormalCalls = 0;
    Frame.reset();
    Normal.reset();
    if (c.frame) AskFrame();
    else AskNormal();
    w.SetMouseOperation(c.op);
    EXPECT_EQ(w.MouseOperationCount, 0) << what;
    for (const Click& k : c.clicks) {
      if (c.frame)
        w.SCBuildingProcess(&body, k.p, k.n);
      else
        w.NormalBuildingProcess(&body, k.p, k.n);
    }
    EXPECT_EQ(PromptNumbers(), c.prompts) << what;
    if (c.frame) {
      ASSERT_EQ(FrameCalls, 1) << what;
      ExpectNear(Frame->Origin, c.origin, 1e-15, what);
      // A right-handed orthonormal frame.
      ExpectNear(Frame->X.x(Frame->Y), Frame->Z, 1e-15, what);
      EXPECT_NEAR(Frame->X.abs(), 1, 1e-15) << what;
      EXPECT_NEAR(Frame->Y.abs(), 1, 1e-15) << what;
    } else {
      ASSERT_EQ(NormalCalls, 1) << what;
      ExpectNear(Normal->Point, c.origin, 1e-15, what);
      ExpectNear(Normal->Vector, c.vector, 1e-15, what);
      EXPECT_EQ(Normal->Object, &body) << what;
    }
    // The request is used up: one more click shows the prompt again and
    // reaches nobody.
    Prompts.clear();
    if (c.frame)
      w.SCBuildingProcess(&body, c.clicks.back().p, c.clicks.back().n);
    else
      w.NormalBuildingProcess(&body, c.clicks.back().p, c.clicks.back().n);
    EXPECT_EQ(FrameCalls + NormalCalls, 1) << what;
  }
}

// The frames of the three frame constructions: origin and axes.
TEST_F(MouseOperations, FramesHaveTheirOriginAndAxes) {
  struct Case {
    TMouseOperation op;
    bool reverse;
    std::vector<std::pair<TVector3, TVector3>> clicks;
    TVector3 origin, x, y, z;
  } cases[] = {
      // Three points: origin at the first, x to the second, z normal to the plane.
      {moSCBy3Point, false, {{{0, 0, 0}, {}}, {{1, 0, 0}, {}}, {{0, 1, 0}, {}}}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {moSCBy3Point, false, {{{1, 1, 1}, {}}, {{1, 3, 1}, {}}, {{1, 1, 7}, {}}}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      // A face normal: z along it (against it with ReverseNormal), x towards
      // the second point within the face's plane.
      {moSCByNormalAndPoint, false, {{{1, 1, 1}, {0, 0, 2}}, {{3, 1, 5}, {}}}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {moSCByNormalAndPoint, true, {{{1, 1, 1}, {0, 0, 2}}, {{3, 1, 5}, {}}}, {1, 1, 1}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
      // Four points: origin between the first two, x along them, z normal to
      // both directions.
      {moSCBy4Point, false, {{{0, 0, 0}, {}}, {{2, 0, 0}, {}}, {{5, 5, 0}, {}}, {{5, 6, 0}, {}}}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {moSCBy4Point, false, {{{0, 0, 4}, {}}, {{0, 0, 2}, {}}, {{0, 0, 0}, {}}, {{1, 0, 0}, {}}}, {0, 0, 3}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string what = "case " + std::to_string(n++);
    Frame.reset();
    AskFrame();
    w.SetMouseOperation(c.op);
    w.ReverseNormal = c.reverse;
    for (const auto& [p, nn] : c.clicks) w.SCBuildingProcess(&body, p, nn);
    ASSERT_TRUE(Frame) << what;
    ExpectNear(Frame->Origin, c.origin, 1e-15, what + " origin");
    ExpectNear(Frame->X, c.x, 1e-15, what + " x");
    ExpectNear(Frame->Y, c.y, 1e-15, what + " y");
    ExpectNear(Frame->Z, c.z, 1e-15, what + " z");
  }
}

// Clicks that a step does not take change nothing: empty space, an object
// that is neither a body nor a point, the vertex of no graphic object, the
// vertex without a face normal where a normal is needed, repeated and
// collinear points.
TEST_F(MouseOperations, ClicksAStepDoesNotTakeChangeNothing) {
  TObject other;
  graphics::TGraphicObject noGO;
  AskFrame();
  w.SetMouseOperation(moSCBy3Point);
  EXPECT_EQ(PromptNumbers(), std::vector<int>{1178});
  w.SCBuildingProcess(nullptr, TVector3(1, 2, 3), TVector3(0.0));
  w.SCBuildingProcess(&other, TVector3(1, 2, 3), TVector3(0.0));
  PickedVertexPoint->SimulationElement = nullptr;
  PickedVertexPoint->Index = 1;
  w.SCBuildingProcess(PickedVertexPoint, TVector3(1, 2, 3), TVector3(0.0));
  EXPECT_EQ(w.MouseOperationCount, 0);
  EXPECT_EQ(Prompts.size(), 1u);
  // The same point twice gives no direction.
  w.SCBuildingProcess(&body, TVector3(1, 2, 3), TVector3(0.0));
  w.SCBuildingProcess(&body, TVector3(1, 2, 3), TVector3(0.0));
  EXPECT_EQ(w.MouseOperationCount, 1);
  // A third point on the line of the first two gives no plane.
  w.SCBuildingProcess(&body, TVector3(2, 2, 3), TVector3(0.0));
  w.SCBuildingProcess(&body, TVector3(5, 2, 3), TVector3(0.0));
  EXPECT_EQ(w.MouseOperationCount, 2);
  EXPECT_EQ(FrameCalls, 0);

  // The normal of a vertex is needed: none (below 0.01) is no click.
  AskNormal();
  graphics::TGraphicObject go;
  auto* box = new graphics::TGraphicElement(&go);
  box->SetGrElementType(graphics::TGrElementKind::BAR);
  std::get<graphics::IBarRec>(box->inpelem).box = {"1", "2", "3"};
  box->GetDataGraphElem(true);
  go.GEList.Add(box);
  PickedVertexPoint->SimulationElement = &go;
  PickedVertexPoint->Index = 3;
  w.SetMouseOperation(moVectorByNormal);
  w.NormalBuildingProcess(PickedVertexPoint, TVector3(0.0), TVector3(0, 0, 0.009));
  EXPECT_EQ(NormalCalls, 0);
  w.NormalBuildingProcess(PickedVertexPoint, TVector3(0.0), TVector3(0, 0, 0.02));
  ASSERT_EQ(NormalCalls, 1);
  // The vertex's own position stands for the click, not the point passed.
  ExpectNear(Normal->Point, go.GetVertex(3), 0, "vertex");
  ExpectNear(Normal->Vector, TVector3(0, 0, 1), 0, "vertex normal");
  EXPECT_EQ(Normal->Object, PickedVertexPoint);

  // A model point stands for its evaluated coordinates.
  AskNormal();
  model::TZQ3DPoint point;
  point.NumericValue = TVector3(4, 5, 6);
  w.SetMouseOperation(moSinglePoint);
  w.NormalBuildingProcess(&point, TVector3(0.0), TVector3(0.0));
  ASSERT_EQ(NormalCalls, 2);
  ExpectNear(Normal->Point, TVector3(4, 5, 6), 0, "model point");

  // Three points on one line give no circle; repeated points wait.
  AskNormal();
  w.SetMouseOperation(moPointByCircleCenter);
  w.NormalBuildingProcess(&body, TVector3(0, 0, 0), TVector3(0.0));
  w.NormalBuildingProcess(&body, TVector3(0, 0, 5e-6), TVector3(0.0));
  EXPECT_EQ(w.MouseOperationCount, 1);
  w.NormalBuildingProcess(&body, TVector3(1, 1, 1), TVector3(0.0));
  w.NormalBuildingProcess(&body, TVector3(1, 1, 1), TVector3(0.0));
  w.NormalBuildingProcess(&body, TVector3(3, 3, 3), TVector3(0.0));
  EXPECT_EQ(w.MouseOperationCount, 2);
  EXPECT_EQ(NormalCalls, 2);
}

// The centre of the circle through three random points that are not on one
// line is their circumcentre, and the plane normal is normal to the points'
// plane.
TEST_F(MouseOperations, CircleCentreIsTheCircumcentre) {
  std::mt19937_64 rng(78);
  std::uniform_real_distribution<double> u(-10, 10);
  int checked = 0;
  while (checked < 500) {
    const TVector3 p1(u(rng), u(rng), u(rng)), p2(u(rng), u(rng), u(rng)), p3(u(rng), u(rng), u(rng));
    // Closed form: with a = p1 - p3, b = p2 - p3 the centre is
    // p3 + ((|a|^2 b - |b|^2 a) x (a x b)) / (2 |a x b|^2).
    const TVector3 a = p1 - p3, b = p2 - p3, axb = a.x(b);
    if (axb.abs() < 1e-2 * a.abs() * b.abs()) continue;
    const TVector3 centre = p3 + (b * a.abs2() - a * b.abs2()).x(axb) / (2 * axb.abs2());
    const double scale = std::max({1.0, centre.abs(), (p1 - centre).abs()});
    AskNormal();
    w.SetMouseOperation(checked % 2 ? moVectorByCircleCenter : moPointByCircleCenter);
    for (const TVector3& p : {p1, p2, p3}) w.NormalBuildingProcess(&body, p, TVector3(0.0));
    ASSERT_TRUE(Normal);
    ExpectNear(Normal->Point, centre, 1e-9 * scale, "centre");
    EXPECT_NEAR(std::fabs(Normal->Vector * axb.Normalized()), 1, 1e-12);
    Normal.reset();
    ++checked;
  }
}

// Leaving for none or a camera drag tells a waiting request that nothing
// comes (nil frame, zero vectors) and clears it; the request may start a
// new one from its call.
TEST_F(MouseOperations, LeavingTheConstructionCancelsTheWaitingRequest) {
  for (TMouseOperation leave : {moNone, moShift, moZoomInOut, moRotate}) {
    FrameCalls = NormalCalls = 0;
    Frame.reset();
    bool nilFrame = false, rearmed = false;
    w.SetMouseOperation(moSCBy3Point);
    w.SetOnGetSC([&](model::TGrid* g) {
      ++FrameCalls;
      nilFrame = g == nullptr;
    });
    w.SetonGetNormal([&](const TVector3& v, const TVector3& p, TObject* o) {
      ++NormalCalls;
      EXPECT_EQ(v, TVector3(0.0));
      EXPECT_EQ(p, TVector3(0.0));
      EXPECT_EQ(o, nullptr);
      // A form that asks again at once keeps its new request.
      if (!rearmed) w.SetonGetNormal([&](const TVector3&, const TVector3&, TObject*) { rearmed = true; });
    });
    w.SetMouseOperation(leave);
    EXPECT_EQ(FrameCalls, 1);
    EXPECT_TRUE(nilFrame);
    EXPECT_EQ(NormalCalls, 1);
    EXPECT_TRUE(w.FOnGetNormal != nullptr) << "the request made during the cancel call stays";
    EXPECT_EQ(w.fOnGetSC, nullptr);
    w.SetonGetNormal(nullptr);
    // Nothing waits now: a second leave calls nobody.
    w.SetMouseOperation(leave);
    EXPECT_EQ(FrameCalls, 1);
  }
  // Picking an element to drag waits for nothing but forgets the frame request.
  w.SetOnGetSC([&](model::TGrid*) { ++FrameCalls; });
  w.ReverseNormal = true;
  w.SetMouseOperation(moDragBody);
  EXPECT_EQ(w.fOnGetSC, nullptr);
  EXPECT_FALSE(w.ReverseNormal);
}

// The state of each operation: the three drag buttons, the cursor, the
// vertices shown, the graphics type for normals; start and end events.
TEST_F(MouseOperations, EachOperationSetsButtonsCursorAndVertices) {
  int started = 0, ended = 0;
  w.fOnMouseOperation = [&](TObject* s) { started += s == &w; };
  w.fOnEndMouseOperation = [&](TObject* s) { ended += s == &w; };
  for (int k = moNone; k <= moVectorByCircleCenter; ++k) {
    const auto op = TMouseOperation(k);
    const std::string what = "operation " + std::to_string(k);
    w.SetGraphicsType(gtWireFrame);
    started = ended = 0;
    w.SetMouseOperation(op);
    EXPECT_EQ(w.MouseOperation(), op);
    EXPECT_EQ(w.tbtnShift->Down(), op == moShift) << what;
    EXPECT_EQ(w.tbtnZoomInOut->Down(), op == moZoomInOut) << what;
    EXPECT_EQ(w.tbtnRotate->Down(), op == moRotate) << what;
    const bool construction = op >= moSCByNormalAndPoint && op <= moSCBy4Point;
    const bool pointOrVector = op >= moGetSC;
    EXPECT_EQ(w.fVerticesVisible, (construction || pointOrVector) && op != moGetSC) << what;
    EXPECT_EQ(w.GraphicsType(), op == moSCByNormalAndPoint || op == moVectorByNormal ? gtShaded : gtWireFrame)
        << what;
    EXPECT_EQ(started, construction || pointOrVector ? 1 : 0) << what;
    const bool drag = op == moShift || op == moZoomInOut || op == moRotate;
    EXPECT_EQ(ended, construction || pointOrVector || drag ? 0 : 1) << what;
    const ui::TCursor cursor = op == moShift       ? ui::TCursor(1009)
                               : op == moZoomInOut ? ui::TCursor(1011)
                               : op == moRotate    ? ui::TCursor(1010)
                                                   : ui::crDefault;
    if (drag || !(construction || pointOrVector)) {
      EXPECT_EQ(w.PaintBox->Cursor(), cursor) << what;
    }
  }
  // The prompt goes into status panel 1 when nobody takes it.
  w.SetonSendInfo(nullptr);
  w.StatusBar->SetPanelCount(2);
  w.StatusBar->SetPanelText(0, "old");
  w.SetMouseOperation(moVectorBy2Points);
  EXPECT_EQ(w.StatusBar->PanelText(0), "");
  EXPECT_EQ(w.StatusBar->PanelText(1), base::LocalisedStrings(1168));
  w.SendInfo("x");
  EXPECT_EQ(w.StatusBar->PanelText(1), "x");
}

TEST_F(MouseOperations, NamesAndWhatAFormMayStart) {
  struct Case {
    TMouseOperation op;
    int withNormal, without;  // text numbers, 0 for an empty name
  } cases[] = {{moNone, 0, 0},
               {moRotate, 0, 0},
               {moSCByNormalAndPoint, 1180, 1180},
               {moSCBy3Point, 1181, 1182},
               {moSCBy4Point, 1183, 1182},
               {moGetSC, 0, 0},
               {moSinglePoint, 0, 0},
               {moVectorByNormal, 1185, 1185},
               {moVectorBy2Points, 1186, 1186},
               {moPointBy2Points, 1187, 1187},
               {moPointByCircleCenter, 1188, 1188},
               {moVectorByCircleCenter, 1189, 1189}};
  auto text = [](int n) { return n ? base::LocalisedStrings(n) : std::string(); };
  for (const Case& c : cases) {
    w.SetonGetNormal([](const TVector3&, const TVector3&, TObject*) {});
    EXPECT_EQ(w.MouseOperationName(c.op), text(c.withNormal)) << int(c.op);
    w.SetonGetNormal(nullptr);
    EXPECT_EQ(w.MouseOperationName(c.op), text(c.without)) << int(c.op);
  }
  for (int k = moNone; k <= moVectorByCircleCenter; ++k)
    EXPECT_EQ(w.CanDoOperation(TMouseOperation(k)), k == moGetNormal || k == moGetSC) << k;
  // Component dragging ends the running operation and allows none.
  w.SetMouseOperation(moSCBy3Point);
  w.SetCompDragMode(true);
  EXPECT_EQ(w.MouseOperation(), moNone);
  EXPECT_EQ(w.PaintBox->Cursor(), ui::crHandPoint);
  EXPECT_FALSE(w.CanDoOperation(moGetSC));
  w.Selection.SetShown(true);
  w.SetCompDragMode(false);
  EXPECT_FALSE(w.Selection.Shown);
  EXPECT_EQ(w.PaintBox->Cursor(), ui::crDefault);
}
