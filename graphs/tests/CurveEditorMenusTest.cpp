// The curve editor's node and segment menus (opened by a right click, their
// operations), the move of the selected segments, and the derivative and
// curvature graphs of its tools menu, offscreen.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTreeView>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveDerivatives.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/curveeditor/CurveEditorGraphs.h"
#include "graphs/plot2d/PltPntInspector.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/testing/MouseInput.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using curves::ctBSpline;
using curves::ctLine;
using curves::ctSpline;

namespace {

struct TNode {
  double X, Y;
  curves::TCurveType Kind = ctLine;
};

curves::TCustomContinuum* AddCurve(curves::TContinuumList& L, const std::vector<TNode>& Nodes) {
  curves::TCustomContinuum* c = L.AddNew();
  for (const TNode& n : Nodes) c->Add(curves::CurveClassOf(n.Kind)->CreateXY(n.X, n.Y));
  return c;
}

int KindAt(const curves::TCustomContinuum* C, int I) { return curves::CurveTypeOf(C->GetItem(I)->CurveClass()); }

class CurveEditorMenus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
  // A shown editor on the curves, the view fixed to [-1, 4] × [-1, 3];
  // menus are recorded instead of shown.
  TCurveEditorFrm* Editor(const std::vector<std::vector<TNode>>& Curves, bool FunctionOnly) {
    auto* f = new TCurveEditorFrm(nullptr);
    f->SetClientSize(900, 520);
    fGuard = f->Widget();
    fForm = f;
    f->fGrWin->SetFunctionOnly(FunctionOnly);
    curves::TContinuumList src;
    for (const auto& c : Curves) AddCurve(src, c);
    f->SetMultiCurves(Curves.size() > 1);
    f->EditContinuumList(src);
    f->Show();
    ui::testing::Settle();
    G = f->fGrWin;
    G->XAxis->SetRanges(-1, 4, false);
    G->YAxis->SetRanges(-1, 3, false);
    G->ShowPopupMenu = [this](TPopupMenu* M, int, int) { Shown.push_back(M); };
    return f;
  }
  std::pair<int, int> Px(double X, double Y) {
    int x, y;
    G->RealToScreen(X, Y, x, y);
    return {x, y};
  }
  // A right click after the mouse came to the point (hover first).
  void RightClickAt(double X, double Y) {
    auto [x, y] = Px(X, Y);
    ui::testing::MouseMoveTo(*G->PaintBox, {}, x, y);
    ui::testing::MousePress(*G->PaintBox, mbRight, {}, x, y);
    ui::testing::MouseRelease(*G->PaintBox, mbRight, {}, x, y);
  }
  void TearDown() override {
    ui::testing::Settle();
    if (fGuard) delete fForm;
    Shown.clear();
  }
  TCurveEditorGraphs* G = nullptr;
  std::vector<TPopupMenu*> Shown;
  QPointer<QWidget> fGuard;
  TCurveEditorFrm* fForm = nullptr;
  ui::TScriptedResponder Responder;
};

}  // namespace

TEST_F(CurveEditorMenus, ARightClickOpensTheNodeOrTheSegmentMenu) {
  TCurveEditorFrm* f = Editor({{{0, 0}, {1, 1, ctSpline}, {2, 0}, {3, 1}}}, false);
  curves::TCustomContinuum* c = f->Continuum();
  c->GetItem(1)->SetSmooth(false);
  RightClickAt(1, 1);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], G->puPoint);
  EXPECT_EQ(G->LastPoint, c->GetItem(1));
  EXPECT_FALSE(G->miSmooth->Checked());
  EXPECT_FALSE(G->miKeyPointProfile->Visible());  // without key points
  // The middle of segment 2 (a line from (1, 1) to (2, 0)).
  RightClickAt(1.5, 0.5);
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[1], G->puCurve);
  EXPECT_EQ(G->LastCurve, c->GetItem(2));
  const std::string line = curves::CurveTypeName(ctLine);
  EXPECT_EQ(G->Convertinto1->Caption(), Format(base::LocalisedStrings(757), {line}));
  // The form's kinds, each enabled but the segment's own.
  const std::vector<std::string> kinds = f->Table().AllowedKindNames();
  ASSERT_EQ(G->Convertinto1->Count(), int(kinds.size()));
  for (int i = 0; i < G->Convertinto1->Count(); ++i) {
    EXPECT_EQ(G->Convertinto1->Items(i)->Caption(), kinds[size_t(i)]);
    EXPECT_EQ(G->Convertinto1->Items(i)->Enabled(), kinds[size_t(i)] != line) << kinds[size_t(i)];
  }
  EXPECT_FALSE(G->miClosed->Checked());
  EXPECT_FALSE(G->Delete1->Visible());
  EXPECT_FALSE(G->Properties1->Visible());
  // A converting item changes the hovered segment's kind.
  for (int i = 0; i < G->Convertinto1->Count(); ++i)
    if (G->Convertinto1->Items(i)->Caption() == curves::CurveTypeName(ctSpline)) G->Convertinto1->Items(i)->Click();
  EXPECT_EQ(KindAt(f->Continuum(), 2), ctSpline);
  // A right click on empty space opens neither menu.
  const size_t before = Shown.size();
  RightClickAt(3.5, 2.5);
  EXPECT_EQ(Shown.size(), before);
}

// Every kind and smoothness name fits its cell of the point tree: Qt's item
// text keeps the focus-frame margin plus one pixel on either side.
TEST_F(CurveEditorMenus, TheKindAndSmoothnessCellsShowTheirNamesWhole) {
  TCurveEditorFrm* f = Editor({{{0, 0}, {1, 1, ctSpline}, {2, 0, ctBSpline}, {3, 1, curves::ctSpline1}}}, false);
  f->SetCurveSet(curves::TCurveSet{ctLine, ctSpline, ctBSpline, curves::ctCircle, curves::ctSpline1});
  ui::testing::Settle();
  ASSERT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(3), curvedata::pcKind), base::LocalisedStrings(533));
  QTreeView* v = f->vsTree->View();
  const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
  for (int c : {int(curvedata::pcKind), int(curvedata::pcSmooth)}) {
    std::vector<std::string> names = f->Table().CellChoices(c);
    for (int i = 0; i < f->vsTree->Root(0)->Count(); ++i) names.push_back(f->vsTree->Text(f->vsTree->Root(0)->Child(i), c));
    for (const std::string& name : names)
      EXPECT_LE(v->fontMetrics().horizontalAdvance(QString::fromStdString(name)) + margin, v->columnWidth(c)) << name;
  }
  EXPECT_LE(v->header()->length(), v->viewport()->width()) << "the panel shows every column";
}

TEST_F(CurveEditorMenus, NodeMenuOperations) {
  TCurveEditorFrm* f = Editor({{{0, 0}, {1, 1}, {2, 0}}}, false);
  curves::TCustomContinuum* c = f->Continuum();
  // Properties: the dialog shows the node; OK moves it and makes an undo step.
  RightClickAt(1, 1);
  double shownX = -1, shownY = -1;
  Responder.OnModalForm([&](TCustomForm& F) {
    auto& d = dynamic_cast<TPointProp&>(F);
    shownX = d.seCoordX->Value();
    shownY = d.seCoordY->Value();
    d.seCoordX->SetValue(1.25);
    d.seCoordY->SetValue(2.5);
    d.Button1->Click();
  });
  const int steps = G->UndoList.Count();
  G->Pointroperties->Click();
  EXPECT_EQ(shownX, 1);
  EXPECT_EQ(shownY, 1);
  EXPECT_EQ(c->GetItem(1)->X(), 1.25);
  EXPECT_EQ(c->GetItem(1)->Y(), 2.5);
  EXPECT_EQ(G->UndoList.Count(), steps + 1);
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(1), curvedata::pcX), "1.25");
  // The same values again: no step.
  Responder.OnModalForm([](TCustomForm& F) { dynamic_cast<TPointProp&>(F).Button1->Click(); });
  G->Pointroperties->Click();
  EXPECT_EQ(G->UndoList.Count(), steps + 1);
  // Smoothness toggles the node's flag.
  const bool smooth = c->GetItem(1)->Smooth();
  G->miSmoothClick(G->miSmooth);
  EXPECT_EQ(c->GetItem(1)->Smooth(), !smooth);
  EXPECT_EQ(G->miSmooth->Checked(), !smooth);
  // Delete removes the node.
  G->Delete2->Click();
  ASSERT_EQ(c->Count(), 2);
  EXPECT_EQ(c->GetItem(1)->X(), 2);
  EXPECT_EQ(G->LastPoint, nullptr);
  EXPECT_EQ(f->vsTree->Root(0)->Count(), 2);
}

TEST_F(CurveEditorMenus, TheProfileBoundaryMarkSwapsMinusOneAndZero) {
  Editor({{{0, 0}, {1, 1}, {2, 0}}}, false);
  G->SetUseKeyPoints(true);
  curves::TCurve* n = G->Continuum()->GetItem(1);
  struct {
    int Before, After;
    bool Checked;  // shown before the click
  } cases[] = {{-1, 0, false}, {0, -1, true}, {1, 1, false}};
  for (const auto& k : cases) {
    n->Marked = k.Before;
    RightClickAt(1, 1);
    EXPECT_TRUE(G->miKeyPointProfile->Visible());
    EXPECT_EQ(G->miKeyPointProfile->Checked(), k.Checked) << k.Before;
    G->miKeyPointProfile->Click();
    EXPECT_EQ(n->Marked, k.After) << k.Before;
  }
}

// Removing the last node of a curve, or the only segment of a curve, takes
// the curve out of the list; the editor's current curve must not go on
// naming it (the paint and the tree rebuild afterwards would read freed
// memory).
TEST_F(CurveEditorMenus, RemovingACurveFromAMenuLeavesNoReferenceToIt) {
  struct {
    const char* Name;
    bool Segment;  // the hidden delete of the segment menu, else the node menu's delete
  } cases[] = {{"the only node from the node menu", false}, {"the only segment with the hidden delete", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    std::vector<TNode> lone = k.Segment ? std::vector<TNode>{{0, 2}, {3, 2}} : std::vector<TNode>{{1.5, 2}};
    TCurveEditorFrm* f = Editor({{{0, 0}, {1, 1}, {2, 0}}, lone}, false);
    curves::TCustomContinuum* gone = f->ContinuumList()->GetItem(1);
    G->SetContinuum(gone);
    if (k.Segment) {
      RightClickAt(1.5, 2);
      ASSERT_EQ(G->LastCurve, gone->GetItem(1));
      Responder.AnswerMessage(mrYes);
      G->Delete1->Click();
      ASSERT_EQ(Responder.Messages.size(), 1u);
      EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(740));
    } else {
      RightClickAt(1.5, 2);
      ASSERT_EQ(G->LastPoint, gone->GetItem(0));
      G->Delete2->Click();
    }
    ASSERT_EQ(f->ContinuumList()->Count(), 1);
    EXPECT_EQ(G->Continuum(), f->ContinuumList()->GetItem(0));
    EXPECT_EQ(G->LastPoint, nullptr);
    EXPECT_EQ(G->LastCurve, nullptr);
    // The tree and the picture are made again from what is left.
    f->RefreshTree();
    G->Refresh();
    ui::testing::Settle();
    EXPECT_EQ(f->vsTree->Count(), 1);
    EXPECT_EQ(f->vsTree->Root(0)->Count(), 3);
    TearDown();
    Responder.Messages.clear();
  }
}

TEST_F(CurveEditorMenus, TheHiddenDeleteAsks740AndNoKeepsEverything) {
  TCurveEditorFrm* f = Editor({{{0, 0}, {1, 1}, {2, 0}, {3, 1}}}, false);
  curves::TCustomContinuum* c = f->Continuum();
  c->GetItem(3)->SetSelected(true);
  RightClickAt(0.5, 0.5);  // segment 1 hovered: it counts as selected
  Responder.AnswerMessage(mrNo);
  G->Delete1->Click();
  EXPECT_EQ(c->Count(), 4);
  Responder.AnswerMessage(mrYes);
  G->Delete1->Click();
  // Segments 3 and 1 go (nodes 3 and 1); node 0 never does.
  ASSERT_EQ(c->Count(), 2);
  EXPECT_EQ(c->GetItem(0)->X(), 0);
  EXPECT_EQ(c->GetItem(1)->X(), 2);
  EXPECT_EQ(Responder.Messages.size(), 2u);
  EXPECT_TRUE(G->Modified());
}

TEST_F(CurveEditorMenus, SegmentMenuOperations) {
  struct {
    const char* Name;
    void (TCurveEditorGraphs::*Click)(TObject*);
    std::vector<TNode> After;  // the nodes of the curve afterwards (kinds included)
    bool AllSelected;
  } cases[] = {
      {"insert a node at the projection", &TCurveEditorGraphs::Insertpoint1Click,
       {{0, 0}, {1, 1, ctSpline}, {1.5, 0.5}, {2, 0}, {3, 1, ctBSpline}}, false},
      {"select the whole curve", &TCurveEditorGraphs::SelectContinuumClick,
       {{0, 0}, {1, 1, ctSpline}, {2, 0}, {3, 1, ctBSpline}}, true},
      // Each segment keeps its kind: (0,0)-(1,1) a spline, (1,1)-(2,0) a
      // line, (2,0)-(3,1) a B-spline.
      {"reverse the order", &TCurveEditorGraphs::N6Click,
       {{3, 1}, {2, 0, ctBSpline}, {1, 1}, {0, 0, ctSpline}}, false},
      {"rotate by 90 degrees", &TCurveEditorGraphs::miRotate90Click,
       {{0, 0}, {-1, 1, ctSpline}, {0, 2}, {-1, 3, ctBSpline}}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    TCurveEditorFrm* f = Editor({{{0, 0}, {1, 1, ctSpline}, {2, 0}, {3, 1, ctBSpline}}}, false);
    // The hovered segment: the line from (1, 1) to (2, 0), at its middle.
    int x, y;
    G->RealToScreen(1.5, 0.5, x, y);
    G->LastCurve = G->CurveAt(x, y);
    ASSERT_EQ(G->LastCurve, f->Continuum()->GetItem(2));
    G->LastXprj = 1.5, G->LastYprj = 0.5;
    (G->*k.Click)(nullptr);
    curves::TCustomContinuum* c = f->Continuum();
    ASSERT_EQ(c->Count(), int(k.After.size()));
    for (int i = 0; i < c->Count(); ++i) {
      EXPECT_NEAR(c->GetItem(i)->X(), k.After[size_t(i)].X, 1e-9) << i;
      EXPECT_NEAR(c->GetItem(i)->Y(), k.After[size_t(i)].Y, 1e-9) << i;
      if (i > 0) EXPECT_EQ(KindAt(c, i), k.After[size_t(i)].Kind) << i;
      EXPECT_EQ(c->GetItem(i)->Selected(), k.AllSelected) << i;
    }
    EXPECT_EQ(f->vsTree->Root(0)->Count(), c->Count());
    TearDown();
  }
}

TEST_F(CurveEditorMenus, ClosedAndTheCurvesParameter) {
  TCurveEditorFrm* f = Editor({{{0, 0}, {1, 1}, {2, 0}, {3, 1}}}, false);
  RightClickAt(0.5, 0.5);
  EXPECT_FALSE(G->miClosed->Checked());
  G->miClosed->Click();
  EXPECT_TRUE(f->Continuum()->Closed());
  RightClickAt(0.5, 0.5);
  EXPECT_TRUE(G->miClosed->Checked());
  G->miClosed->Click();
  EXPECT_FALSE(f->Continuum()->Closed());
  // The parameter dialog: Cancel keeps it, OK stores it.
  f->Continuum()->SetParameter(0.5);
  for (int answer : {mrCancel, mrOk}) {
    RightClickAt(0.5, 0.5);
    G->SetModified(false);
    double shown = -1;
    Responder.OnModalForm([&](TCustomForm& F) {
      auto& d = dynamic_cast<TCurveProperties&>(F);
      shown = d.ParamSpinEdit->Value();
      d.ParamSpinEdit->SetValue(2.5);
      (answer == mrOk ? d.Button1 : d.Button2)->Click();
    });
    G->Properties1->Click();
    EXPECT_EQ(shown, 0.5);
    EXPECT_EQ(f->Continuum()->Parameter(), answer == mrOk ? 2.5 : 0.5);
    EXPECT_EQ(G->Modified(), answer == mrOk);
  }
}

TEST_F(CurveEditorMenus, DraggingTheSelectionMovesItsNodesUnderTheFunctionRule) {
  TCurveEditorFrm* f = Editor({{{0, 0}, {1, 1}, {2, 0}, {3, 1}}}, true);
  curves::TCustomContinuum* c = f->Continuum();
  c->GetItem(2)->SetSelected(true);  // segment (1, 1)-(2, 0)
  G->Refresh();
  ASSERT_TRUE(G->SelectionBar);
  TControl& pb = *G->PaintBox;
  auto [x0, y0] = Px(1.5, 0.5);
  auto [x1, y1] = Px(1.75, 1.0);
  ui::testing::MousePress(pb, mbLeft, {}, x0, y0);
  ui::testing::MouseMoveTo(pb, TShiftState{ssLeft}, x1, y1);
  ui::testing::MouseRelease(pb, mbLeft, {}, x1, y1);
  double ax, ay, bx, by;
  G->CoordFromClientToReal(x0, y0, ax, ay);
  G->CoordFromClientToReal(x1, y1, bx, by);
  const double dx = bx - ax, dy = by - ay;
  EXPECT_NEAR(c->GetItem(1)->X(), 1 + dx, 1e-6);
  EXPECT_NEAR(c->GetItem(1)->Y(), 1 + dy, 1e-6);
  EXPECT_NEAR(c->GetItem(2)->X(), 2 + dx, 1e-6);
  EXPECT_NEAR(c->GetItem(0)->X(), 0, 0);
  EXPECT_NEAR(c->GetItem(3)->X(), 3, 0);
  EXPECT_EQ(G->Mode(), gaMouseMove);
  // A step taking the selection's right end past node 3 is refused.
  const double x1b = c->GetItem(1)->X(), x2b = c->GetItem(2)->X();
  G->Refresh();
  auto [x2, y2] = Px((x1b + x2b) / 2, (c->GetItem(1)->Y() + c->GetItem(2)->Y()) / 2);
  auto [x3, y3] = Px((x1b + x2b) / 2 + 1.5, 0.5);
  ui::testing::MousePress(pb, mbLeft, {}, x2, y2);
  ui::testing::MouseMoveTo(pb, TShiftState{ssLeft}, x3, y3);
  ui::testing::MouseRelease(pb, mbLeft, {}, x3, y3);
  EXPECT_EQ(c->GetItem(1)->X(), x1b);
  EXPECT_EQ(c->GetItem(2)->X(), x2b);
}

// ---- the derivative and curvature graphs -------------------------------------------------

namespace {

// y = x² on [-1, 1] by splines through 41 nodes.
void Parabola(curves::TCustomContinuum& C) {
  for (int i = 0; i <= 40; ++i) {
    const double x = -1 + i * 0.05;
    C.Add(curves::CurveClassOf(ctSpline)->CreateXY(x, x * x));
  }
}

}  // namespace

TEST_F(CurveEditorMenus, DerivativesAndCurvatureOfAParabola) {
  curves::TContinuumList l;
  curves::TCustomContinuum* c = l.AddNew();
  Parabola(*c);
  struct {
    int Kind;
    double (*Exact)(double);
    double Tolerance;
  } cases[] = {
      {1, [](double x) { return 2 * x; }, 1e-3},
      {2, [](double) { return 2.0; }, 2e-2},
      {3, [](double x) { return 2 / std::pow(1 + 4 * x * x, 1.5); }, 2e-2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Kind);
    std::vector<double> xs, ys;
    ASSERT_TRUE(CurveDerivativePoints(*c, k.Kind, true, xs, ys));
    ASSERT_EQ(xs.size(), 2001u);
    // x runs over the nodes' span (for the curvature: x at the arc
    // coordinates of the end nodes).
    EXPECT_NEAR(xs.front(), -1, k.Kind == 3 ? 1e-3 : 1e-9);
    EXPECT_NEAR(xs.back(), 1, k.Kind == 3 ? 1e-3 : 1e-9);
    // Away from the ends, where the spline's end conditions bend it.
    for (size_t i = 0; i < xs.size(); ++i)
      if (std::abs(xs[i]) <= 0.8) EXPECT_NEAR(ys[i], k.Exact(xs[i]), k.Tolerance) << xs[i];
  }
  // The abscissae of the first derivative are equally spaced.
  std::vector<double> xs, ys;
  CurveDerivativePoints(*c, 1, true, xs, ys);
  EXPECT_NEAR(xs[1000], 0, 1e-12);
  EXPECT_NEAR(xs[1] - xs[0], 0.001, 1e-12);
}

TEST_F(CurveEditorMenus, TheCurvatureOfACircleIsOneOverItsRadius) {
  // A circle node after its centre: the full circle of radius 2 about (1, 1).
  curves::TContinuumList l;
  curves::TCustomContinuum* c = l.AddNew();
  const double R = 2;
  c->Add(curves::CurveClassOf(ctLine)->CreateXY(1, 1));
  c->Add(curves::CurveClassOf(curves::ctCircle)->CreateXY(1 + R, 1));
  std::vector<double> xs, ys;
  ASSERT_TRUE(CurveDerivativePoints(*c, 3, false, xs, ys));
  ASSERT_EQ(ys.size(), 2001u);
  for (size_t i = 0; i < ys.size(); i += 50) EXPECT_NEAR(std::abs(ys[i]), 1 / R, 1e-6) << xs[i];
  // Over the arc coordinate: from the first node's to the last node's.
  EXPECT_LT(xs.front(), xs.back());
}

TEST_F(CurveEditorMenus, ToolsMenuGraphsAndTheirErrors) {
  TCurveEditorFrm* f = Editor({{{0, 0}}}, true);
  // One node: 1932 and no window.
  f->miDeriv->Click();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(1932));
  EXPECT_EQ(f->fDerivativeWindow, nullptr);
  TearDown();
  f = Editor({{{0, 0}, {1, 1}, {2, 4}}}, true);
  std::vector<TZQVarGraphs*> added;
  f->OnAddGraphWindow = [&](TZQVarGraphs* W) { added.push_back(W); };
  f->miDeriv->Click();
  f->miDeriv2->Click();
  f->miCurvature->Click();
  ASSERT_NE(f->fDerivativeWindow, nullptr);
  ASSERT_NE(f->fSmoothnessWindow, nullptr);
  EXPECT_EQ(added.size(), 3u);
  EXPECT_EQ(f->fDerivativeWindow->Count(), 2);
  EXPECT_EQ(f->fSmoothnessWindow->Count(), 1);
  EXPECT_EQ(f->fDerivativeWindow->GetVars(0)->GetName(), base::LocalisedStrings(743));
  EXPECT_EQ(f->fDerivativeWindow->GetVars(1)->GetName(), base::LocalisedStrings(744));
  EXPECT_EQ(f->fSmoothnessWindow->GetVars(0)->GetName(), base::LocalisedStrings(745));
  EXPECT_EQ(f->fDerivativeWindow->GetVars(0)->XValues.size(), 2001u);
  // A closed window is forgotten, and the editor is told.
  std::vector<TZQVarGraphs*> gone;
  f->OnDestroyGraphWindowExternal = [&](TZQVarGraphs* W) { gone.push_back(W); };
  TZQVarGraphs* w = f->fSmoothnessWindow;
  delete w;
  EXPECT_EQ(f->fSmoothnessWindow, nullptr);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0], w);
  f->OnAddGraphWindow = nullptr;
  f->OnDestroyGraphWindowExternal = nullptr;
  // The second derivative and the smoothed curvature only for functions.
  for (bool function : {true, false}) {
    f->fGrWin->SetFunctionOnly(function);
    f->tlbDerivClick(nullptr);
    EXPECT_EQ(f->miDeriv2->Visible(), function);
    EXPECT_EQ(f->miCurvature2->Visible(), function);
    EXPECT_TRUE(f->miCurvature->Visible());
  }
}
