// Mouse editing of the point-curve editor as a person does it: double
// clicks adding nodes, dragging nodes (with the order rule of a function),
// closing a contour, picking and Ctrl-picking segments, the rubber band,
// the selection bar, the context menus and the commands, the keys.
#include <gtest/gtest.h>

#include <cmath>

#include "graphs/tests/PlotEditorTestSupport.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/MouseInput.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::AddCurve;
using zq::graphs::testing::Pixel;
using zq::graphs::testing::PlotEditorTest;
namespace t = zq::ui::testing;
using curves::TCurve;

namespace {
class PlotEditorMouse : public PlotEditorTest {
 protected:
  void SetUp() override {
    PlotEditorTest::SetUp();
    W = Editor();
    t::ShowAndActivate(*W);
    W->SetRange(-1, 5, -1, 3, true);
    W->FormPaint(nullptr);
  }
  void TearDown() override {
    W.reset();
    PlotEditorTest::TearDown();
  }
  // A click of the left button at a pixel (Ctrl held when asked).
  void Click(TPoint P, bool Ctrl = false) {
    TShiftState s{ssLeft};
    if (Ctrl) s.Include(ssCtrl);
    t::MousePress(*W->PaintBox, mbLeft, s, P.X, P.Y);
    t::MouseRelease(*W->PaintBox, mbLeft, Ctrl ? TShiftState{ssCtrl} : TShiftState{}, P.X, P.Y);
  }
  // A double click: the press and release, then the double click.
  void DoubleClick(TPoint P) {
    Click(P);
    W->PaintBoxDblClick(W->PaintBox);
  }
  void Drag(TPoint From, TPoint To) {
    t::MousePress(*W->PaintBox, mbLeft, {ssLeft}, From.X, From.Y);
    t::MouseMoveTo(*W->PaintBox, {ssLeft}, (From.X + To.X) / 2, (From.Y + To.Y) / 2);
    t::MouseMoveTo(*W->PaintBox, {ssLeft}, To.X, To.Y);
    t::MouseRelease(*W->PaintBox, mbLeft, {}, To.X, To.Y);
  }
  // What the window makes of a pixel.
  std::pair<double, double> Plane(TPoint P) {
    double x, y;
    W->CoordFromClientToReal(P.X, P.Y, x, y);
    return {x, y};
  }
  std::unique_ptr<TPlotWindow> W;
};

int Type(const TCurve* P) { return curves::CurveTypeOf(P->CurveClass()); }
}  // namespace

TEST_F(PlotEditorMouse, DoubleClicksInFreeModeStartAndExtendACurve) {
  const TPoint a = Pixel(*W, 1, 1), b = Pixel(*W, 2, 1.5);
  DoubleClick(a);
  ASSERT_EQ(W->Continuums->Count(), 1);
  ASSERT_EQ(W->Continuums->GetItem(0)->Count(), 1);
  EXPECT_NEAR(W->Continuums->GetItem(0)->GetItem(0)->X(), Plane(a).first, 1e-9);
  EXPECT_NEAR(W->Continuums->GetItem(0)->GetItem(0)->Y(), Plane(a).second, 1e-9);
  DoubleClick(b);
  ASSERT_EQ(W->Continuums->GetItem(0)->Count(), 2);
  EXPECT_EQ(Type(W->Continuums->GetItem(0)->GetItem(1)), curves::ctLine);
  EXPECT_NEAR(W->Continuums->GetItem(0)->GetItem(1)->X(), Plane(b).first, 1e-9);
  // A double click near the first node puts the new node before it.
  DoubleClick(Pixel(*W, 0.5, 1));
  ASSERT_EQ(W->Continuums->GetItem(0)->Count(), 3);
  EXPECT_NEAR(W->Continuums->GetItem(0)->GetItem(0)->X(), Plane(Pixel(*W, 0.5, 1)).first, 1e-9);
}

TEST_F(PlotEditorMouse, ADoubleClickWithoutASegmentTypeAddsNothing) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {1, 1, curves::ctCircle}, {2, 0}});
  c->GetItem(1)->SetSelected(true);
  c->GetItem(2)->SetSelected(true);
  W->FormPaint(nullptr);
  ASSERT_EQ(W->CurveTypeComboBox->ItemIndex(), -1);
  W->LastXdown = Pixel(*W, 4, 2).X;
  W->LastYdown = Pixel(*W, 4, 2).Y;
  W->PaintBoxDblClick(nullptr);
  EXPECT_EQ(W->Continuums->Count(), 1);
  EXPECT_EQ(c->Count(), 3);
}

TEST_F(PlotEditorMouse, AFarDoubleClickAsksForANewCurve) {
  // The timer's own 100 ms may pass while the question is answered on a
  // slow machine; the test looks at its state, not at its length.
  W->Timer->SetInterval(60000);
  DoubleClick(Pixel(*W, 0, 0));
  TScriptedResponder r;
  r.AnswerMessage(mrYes);
  DoubleClick(Pixel(*W, 4.5, 2.5));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(850));
  EXPECT_EQ(W->Continuums->Count(), 2);
  // The press the system sends after the double click is ignored.
  EXPECT_TRUE(W->WasDoubleClick);
  EXPECT_TRUE(W->Timer->Enabled());
  W->Timer->Tick();
  EXPECT_FALSE(W->WasDoubleClick);
  EXPECT_FALSE(W->Timer->Enabled());
}

TEST_F(PlotEditorMouse, DoubleClicksInFunctionMode) {
  W->SetFunctionOnly(true);
  AddCurve(*W, {{0, 0}, {1, 1}, {2, 0}});
  W->CurveTypeComboBox->SelectByUser(1);
  W->FormPaint(nullptr);
  // Left of the first node: prepended, the old node 0 takes the chosen type.
  DoubleClick(Pixel(*W, -0.5, 1));
  TContinuum* c = W->Continuums->Items(0);
  ASSERT_EQ(c->Count(), 4);
  EXPECT_NEAR(c->GetItem(0)->X(), Plane(Pixel(*W, -0.5, 1)).first, 1e-9);
  EXPECT_EQ(c->GetItem(1)->X(), 0);
  EXPECT_EQ(Type(c->GetItem(1)), curves::ctSpline);
  // Between two nodes: a node of the type of the segment it splits.
  DoubleClick(Pixel(*W, 1.5, 2));
  ASSERT_EQ(c->Count(), 5);
  EXPECT_NEAR(c->GetItem(3)->X(), Plane(Pixel(*W, 1.5, 2)).first, 1e-9);
  EXPECT_EQ(Type(c->GetItem(3)), curves::ctLine);
  // Right of the last one: appended.
  DoubleClick(Pixel(*W, 3, 0));
  EXPECT_EQ(c->Count(), 6);
  EXPECT_NEAR(c->Last()->X(), Plane(Pixel(*W, 3, 0)).first, 1e-9);
}

TEST_F(PlotEditorMouse, DraggingANodeOfAFunctionKeepsTheOrderInX) {
  W->SetFunctionOnly(true);
  TContinuum* c = AddCurve(*W, {{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  W->FormPaint(nullptr);
  const TPoint node = Pixel(*W, 1, 1);
  t::MousePress(*W->PaintBox, mbLeft, {ssLeft}, node.X, node.Y);
  EXPECT_EQ(W->DraggedPoint, c->GetItem(1));
  const TPoint ok = Pixel(*W, 1.5, 2);
  t::MouseMoveTo(*W->PaintBox, {ssLeft}, ok.X, ok.Y);
  EXPECT_NEAR(c->GetItem(1)->X(), Plane(ok).first, 1e-9);
  EXPECT_NEAR(c->GetItem(1)->Y(), Plane(ok).second, 1e-9);
  // Past the right neighbour: refused, the node stays at its last place.
  const TPoint past = Pixel(*W, 2.5, 2);
  t::MouseMoveTo(*W->PaintBox, {ssLeft}, past.X, past.Y);
  EXPECT_NEAR(c->GetItem(1)->X(), Plane(ok).first, 1e-9);
  t::MouseRelease(*W->PaintBox, mbLeft, {}, past.X, past.Y);
  EXPECT_EQ(W->DraggedPoint, nullptr);
}

TEST_F(PlotEditorMouse, DraggingAnEndOntoTheOtherAsksToClose) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  W->FormPaint(nullptr);
  bool changed = false;
  W->OnContinuumsChanged = [&](TObject*) { changed = true; };
  TScriptedResponder r;
  r.AnswerMessage(mrYes);
  const TPoint first = Pixel(*W, 0, 0);
  Drag(Pixel(*W, 0, 2), {first.X + 3, first.Y - 3});
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(739));
  EXPECT_TRUE(c->Closed());
  EXPECT_TRUE(changed);
  // Three nodes: no question.
  TContinuum* d = AddCurve(*W, {{3, 0}, {4, 0}, {4, 1}});
  W->FormPaint(nullptr);
  const TPoint start = Pixel(*W, 3, 0);
  Drag(Pixel(*W, 4, 1), {start.X + 2, start.Y + 2});
  EXPECT_EQ(r.Messages.size(), 1u);
  EXPECT_FALSE(d->Closed());
}

TEST_F(PlotEditorMouse, PickingAndCtrlPickingSegments) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  W->FormPaint(nullptr);
  W->N8Click(nullptr);
  Click(Pixel(*W, 1.5, 0), true);
  EXPECT_TRUE(c->GetItem(1)->Selected());
  EXPECT_FALSE(c->GetItem(2)->Selected());
  EXPECT_TRUE(c->GetItem(3)->Selected());
  Click(Pixel(*W, 0.5, 0));
  EXPECT_TRUE(c->GetItem(1)->Selected());
  EXPECT_FALSE(c->GetItem(2)->Selected());
  EXPECT_FALSE(c->GetItem(3)->Selected());
  EXPECT_EQ(W->LastCurve, c->GetItem(1));
}

TEST_F(PlotEditorMouse, TheRubberBandSelectsTheSameEitherWay) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 2.5}});
  W->FormPaint(nullptr);
  for (bool leftToRight : {true, false}) {
    for (int j = 0; j < c->Count(); ++j) c->GetItem(j)->SetSelected(false);
    const TPoint a = Pixel(*W, -0.5, 2), b = Pixel(*W, 3.5, -0.5);
    Drag(leftToRight ? a : b, leftToRight ? b : a);
    EXPECT_FALSE(W->SelectingMode);
    EXPECT_TRUE(c->GetItem(1)->Selected()) << leftToRight;
    EXPECT_TRUE(c->GetItem(3)->Selected()) << leftToRight;
    EXPECT_FALSE(c->GetItem(4)->Selected()) << leftToRight;
  }
}

TEST_F(PlotEditorMouse, DraggingTheSelectionBarMovesEveryNodeOnce) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {1, 0}, {2, 1}, {3, 1}});
  c->GetItem(1)->SetSelected(true);
  c->GetItem(2)->SetSelected(true);
  W->FormPaint(nullptr);
  ASSERT_TRUE(W->SelectionBar);
  const TPoint inside = Pixel(*W, 1, 0.5);
  t::MouseMoveTo(*W->PaintBox, {}, inside.X, inside.Y);
  EXPECT_EQ(W->MouseMode(), mmInsideSelectionBar);
  t::MousePress(*W->PaintBox, mbLeft, {ssLeft}, inside.X, inside.Y);
  EXPECT_EQ(W->MouseMode(), mmDragSelection);
  const TPoint to = {inside.X + 30, inside.Y - 20};
  t::MouseMoveTo(*W->PaintBox, {ssLeft}, to.X, to.Y);
  t::MouseRelease(*W->PaintBox, mbLeft, {}, to.X, to.Y);
  EXPECT_EQ(W->MouseMode(), mmInsideSelectionBar);
  const double dx = Plane(to).first - Plane(inside).first, dy = Plane(to).second - Plane(inside).second;
  EXPECT_NEAR(c->GetItem(0)->X(), dx, 1e-9);
  EXPECT_NEAR(c->GetItem(1)->X(), 1 + dx, 1e-9);
  EXPECT_NEAR(c->GetItem(2)->Y(), 1 + dy, 1e-9);
  EXPECT_EQ(c->GetItem(3)->X(), 3);
  // Leaving the bar returns to the editor's handlers.
  t::MouseMoveTo(*W->PaintBox, {}, 2, 2);
  EXPECT_EQ(W->MouseMode(), mmObsolete);
  // An illegal mode is refused with its internal error.
  TScriptedResponder r;
  W->SetMouseMode(7);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, "Internal error: illegal mouse mode");
  EXPECT_EQ(W->MouseMode(), mmObsolete);
}

TEST_F(PlotEditorMouse, ContextMenusAndTheirCommands) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {2, 0}, {2, 2, curves::ctCircle}});
  W->FormPaint(nullptr);
  // Over a segment: the curve menu, its own type disabled.
  const TPoint seg = Pixel(*W, 1, 0);
  t::MouseMoveTo(*W->PaintBox, {}, seg.X, seg.Y);
  t::MousePress(*W->PaintBox, mbRight, {ssRight}, seg.X, seg.Y);
  t::MouseRelease(*W->PaintBox, mbRight, {}, seg.X, seg.Y);
  ASSERT_EQ(Popups.size(), 1u);
  EXPECT_EQ(Popups[0], W->puCurve);
  EXPECT_FALSE(W->Convertinto1->Items(0)->Enabled());
  EXPECT_TRUE(W->Convertinto1->Items(3)->Enabled());
  EXPECT_NE(W->Convertinto1->Caption().find(curves::CurveTypeName(curves::ctLine)), std::string::npos);
  // Reversing a line and an arc gives the arc and the line.
  W->N6Click(nullptr);
  ASSERT_EQ(c->Count(), 3);
  EXPECT_EQ(c->GetItem(0)->X(), 2);
  EXPECT_EQ(c->GetItem(0)->Y(), 2);
  EXPECT_EQ(Type(c->GetItem(1)), curves::ctCircle);
  EXPECT_EQ(Type(c->GetItem(2)), curves::ctLine);
  EXPECT_EQ(c->GetItem(2)->X(), 0);
  // A right click on empty space: the background menu; a new curve whose
  // node follows the mouse until the next click.
  const TPoint empty = Pixel(*W, 4, 2.5);
  t::MouseMoveTo(*W->PaintBox, {}, empty.X, empty.Y);
  t::MousePress(*W->PaintBox, mbRight, {ssRight}, empty.X, empty.Y);
  t::MouseRelease(*W->PaintBox, mbRight, {}, empty.X, empty.Y);
  ASSERT_EQ(Popups.size(), 2u);
  EXPECT_EQ(Popups[1], W->puBackground);
  W->N7->Click();
  ASSERT_EQ(W->Continuums->Count(), 2);
  TCurve* node = W->Continuums->GetItem(1)->GetItem(0);
  EXPECT_EQ(W->DraggedPoint, node);
  const TPoint there = Pixel(*W, 3.5, 1.5);
  t::MouseMoveTo(*W->PaintBox, {}, there.X, there.Y);
  EXPECT_NEAR(node->X(), Plane(there).first, 1e-9);
  t::MousePress(*W->PaintBox, mbLeft, {ssLeft}, there.X, there.Y);
  t::MouseRelease(*W->PaintBox, mbLeft, {}, there.X, there.Y);
  EXPECT_EQ(W->DraggedPoint, nullptr);
  // Over a node: the point menu; smoothness and deletion.
  const TPoint p = Pixel(*W, 2, 0);
  t::MouseMoveTo(*W->PaintBox, {}, p.X, p.Y);
  ASSERT_NE(W->LastPoint, nullptr);
  t::MousePress(*W->PaintBox, mbRight, {ssRight}, p.X, p.Y);
  t::MouseRelease(*W->PaintBox, mbRight, {}, p.X, p.Y);
  EXPECT_EQ(Popups.back(), W->puPoint);
  W->miSmooth->Click();
  EXPECT_EQ(c->GetItem(1)->Smooth(), W->miSmooth->Checked());
  W->Delete2->Click();
  EXPECT_EQ(c->Count(), 2);
  EXPECT_EQ(W->LastPoint, nullptr);
}

TEST_F(PlotEditorMouse, DeletingSelectedSegments) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {1, 0}, {2, 0}});
  AddCurve(*W, {{0, 2}, {1, 2}});
  W->FormPaint(nullptr);
  c->GetItem(1)->SetSelected(true);
  c->GetItem(2)->SetSelected(true);
  TScriptedResponder r;
  // Declined: nothing changes.
  r.AnswerMessage(mrNo);
  W->btnDeleteClick(nullptr);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(740));
  EXPECT_EQ(W->Continuums->Count(), 2);
  EXPECT_EQ(c->Count(), 3);
  // Every segment of the continuum: it leaves the list and the list view.
  r.AnswerMessage(mrYes);
  W->btnDeleteClick(nullptr);
  ASSERT_EQ(W->Continuums->Count(), 1);
  ASSERT_EQ(W->ListView1->ItemCount(), 1);
  EXPECT_EQ(W->ListView1->Items(0)->Caption(), "Curve1");
  EXPECT_TRUE(W->Modified());
}

TEST_F(PlotEditorMouse, InsertingRotatingClosingAndTheDialogs) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {2, 0}, {2, 1}});
  W->FormPaint(nullptr);
  const TPoint seg = Pixel(*W, 1, 0);
  t::MouseMoveTo(*W->PaintBox, {}, seg.X, seg.Y);
  ASSERT_EQ(W->LastCurve, c->GetItem(1));
  // A double click on a segment inserts a point there.
  W->PaintBoxDblClick(nullptr);
  ASSERT_EQ(c->Count(), 4);
  EXPECT_NEAR(c->GetItem(1)->X(), 1, 0.05);
  EXPECT_EQ(W->LastCurve, nullptr);
  t::MouseMoveTo(*W->PaintBox, {}, seg.X + 40, seg.Y);
  ASSERT_NE(W->LastCurve, nullptr);
  W->N901Click(nullptr);
  EXPECT_EQ(c->GetItem(2)->X(), 0);
  EXPECT_EQ(c->GetItem(2)->Y(), 2);
  EXPECT_EQ(c->GetItem(3)->X(), -1);
  EXPECT_EQ(c->GetItem(3)->Y(), 2);
  W->LastCurve = c->GetItem(2);
  W->miClosed->Click();
  EXPECT_TRUE(c->Closed());
  EXPECT_TRUE(W->PltPntInspector->cbClosed->Checked());
  TScriptedResponder r;
  r.OnModalForm([](TCustomForm& f) {
    auto& d = dynamic_cast<TCurveProperties&>(f);
    d.ParamSpinEdit->SetValue(0.25);
    d.Button1->Click();
  });
  W->Properties1->Click();
  EXPECT_EQ(c->Parameter(), 0.25);
  W->LastPoint = c->GetItem(1);
  r.OnModalForm([](TCustomForm& f) {
    auto& d = dynamic_cast<TPointProp&>(f);
    EXPECT_EQ(d.Caption(), "Точка");
    d.seCoordX->SetValue(-3);
    d.seCoordY->SetValue(0.5);
    d.cbSmooth->SetChecked(false);
    d.Button1->Click();
  });
  W->Pointroperties->Click();
  EXPECT_EQ(c->GetItem(1)->X(), -3);
  EXPECT_EQ(c->GetItem(1)->Y(), 0.5);
  EXPECT_FALSE(c->GetItem(1)->Smooth());
}

TEST_F(PlotEditorMouse, KeysCopyPasteAndDelete) {
  TContinuum* c = AddCurve(*W, {{0, 0}, {1, 0}, {2, 1}});
  W->FormPaint(nullptr);
  Click(Pixel(*W, 0.5, 0));
  ASSERT_TRUE(c->GetItem(1)->Selected());
  Clipboard().SetAsText("");
  uint16_t key = 'C';
  t::FocusControl(*W->btnForControl);
  W->FormKeyDown(W.get(), key, {ssCtrl});
  EXPECT_EQ(key, 0);
  TContinuumListView read;
  ASSERT_TRUE(read.ReadFromString(Clipboard().AsText()));
  EXPECT_EQ(read.GetItem(0)->Count(), 2);
  key = VK_INSERT;
  W->FormKeyDown(W.get(), key, {ssShift});
  EXPECT_EQ(W->Continuums->Count(), 2);
  TScriptedResponder r;
  r.AnswerMessage(mrYes);
  W->N8Click(nullptr);
  key = VK_DELETE;
  W->FormKeyDown(W.get(), key, {});
  EXPECT_EQ(W->Continuums->Count(), 0);
}
