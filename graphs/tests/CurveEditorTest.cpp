// The curve editor: its graph window (the fitted view, the history, the
// drawing) and its form (the point tree, the cell edits, the callers'
// protocol, closing), offscreen.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTreeView>
#include <QPointer>

#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/curveeditor/CurveEditorGraphs.h"
#include "graphs/tests/TestWindow.h"
#include "graphs/variables/GeneralGrParamFrm.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Stream.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/testing/MouseInput.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/rtl/Numbers.h"
#include "modules/curvedata/editor/CurveView.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using curvedata::TPointRow;
using curves::ctBSpline;
using curves::ctCircle;
using curves::ctLine;
using curves::ctSpline;

namespace {

// One node of a test curve. Kind belongs to the segment that ends at the node, so in {{0, 0}, {1,
// 1, ctSpline}} the segment from (0, 0) to (1, 1) is a spline, and the kind of node 0 draws
// nothing. Left out, it is a line.
struct TNode {
  double X, Y;
  curves::TCurveType Kind = ctLine;
};

// Builds the curve node by node inside L and returns it for further changes. The tests never
// delete the result, so use it no longer than the list it was added to.
curves::TCustomContinuum* AddCurve(curves::TContinuumList& L, const std::vector<TNode>& Nodes) {
  curves::TCustomContinuum* c = L.AddNew();
  for (const TNode& n : Nodes) c->Add(curves::CurveClassOf(n.Kind)->CreateXY(n.X, n.Y));
  return c;
}

// Goes from the node's class back to its kind, the reverse of the CurveClassOf call in AddCurve,
// so a test can compare kinds after the editor has changed a node.
int KindAt(const curves::TCustomContinuum* C, int I) { return curves::CurveTypeOf(C->GetItem(I)->CurveClass()); }

// Records the messages and answers them from a script (the dialog's
// cancel choice when the script is done).
class TScriptedMessages {
 public:
  // Installs a handler that captures this, so the object has to stay in place for as long as the
  // handler is set. It is made as a local just before the action whose messages a test wants to
  // see.
  TScriptedMessages() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      // The fallback when no answer is queued: the choice that dismisses the box. A test that
      // expects no message, or does not care about the answer, can leave Answers empty and still
      // not block.
      int a = platform::DismissResult(r.Buttons);
      if (!Answers.empty()) {
        a = Answers.front();
        Answers.pop_front();
      }
      return platform::TMessageAnswer{a, false};
    });
  }
  // Puts back the handler found at construction. Without this the next message would call into a
  // destroyed object.
  ~TScriptedMessages() { platform::SetMessageHandler(fOld); }
  std::vector<std::string> Texts;
  std::deque<int> Answers;

 private:
  platform::TMessageHandler fOld;
};

// Fixture for both halves of the tests. Graph gives a bare graph window owned by the test, while
// NewForm gives the whole editor form, which may release itself on closing and is therefore
// watched through fGuard.
class CurveEditorTest : public ::testing::Test {
 protected:
  // Loaded once for the whole suite, because the expected captions and messages are looked up by
  // number with LocalisedStrings instead of being written out in the tests.
  static void SetUpTestSuite() { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
  std::unique_ptr<TCurveEditorGraphs> Graph(int W = 400, int H = 300) {
    return zq::graphs::testing::Window<TCurveEditorGraphs>(W, H);
  }
  // A form whose release after closing does not leave the test with a
  // dangling pointer.
  TCurveEditorFrm* NewForm() {
    // fGuard and fForm are overwritten here, so a test that needs a second form, such as the loops
    // over cases, must call TearDown first. Otherwise the earlier form would no longer be deleted
    // by anyone.
    auto* f = new TCurveEditorFrm(nullptr);
    f->SetClientSize(900, 520);
    fGuard = f->Widget();
    fForm = f;
    return f;
  }
  void TearDown() override {
    // Pending events run first, because a closed form is released from the event loop. Only then
    // does fGuard tell whether the form still exists. The loops over cases call TearDown
    // themselves, and the framework calls it once more at the end, when a null fGuard makes it do
    // nothing.
    ui::testing::Settle();
    if (fGuard) delete fForm;
  }
  // Watches the form's widget and turns null by itself when the widget is destroyed. fForm is a
  // plain pointer and must not be used once this is null.
  QPointer<QWidget> fGuard;
  TCurveEditorFrm* fForm = nullptr;
};

void ExpectRanges(TZQCustomGraphs& W, double X1, double X2, double Y1, double Y2) {
  EXPECT_NEAR(W.XAxis->Min(), X1, 1e-9);
  EXPECT_NEAR(W.XAxis->Max(), X2, 1e-9);
  EXPECT_NEAR(W.YAxis->Min(), Y1, 1e-9);
  EXPECT_NEAR(W.YAxis->Max(), Y2, 1e-9);
}

// ---- the graph window: full view ---------------------------------------------------

TEST_F(CurveEditorTest, FullViewWithoutCurvesShowsMinus22To22) {
  auto g = Graph();
  // With nothing to fit, the expected view is what a 5 % margin makes of the square from -2 to 2:
  // the width is 4, so 0.2 is added on each side.
  g->SetFullView();
  ExpectRanges(*g, -2.2, 2.2, -2.2, 2.2);
}

// Curves without extent in one or both directions still need a range that is not empty. One node
// at (1, 2) gives x from 1 to 11 and y from -8 to 12, which the margins of 0.5 and 1 widen to
// 0.5..11.5 and -9..13. The vertical line of height 3 gets 3 on each side in x, the horizontal one
// of width 4 gets 4 on each side in y.
TEST_F(CurveEditorTest, FullViewOfDegenerateCurves) {
  struct {
    const char* Name;
    std::vector<TNode> Nodes;
    double X1, X2, Y1, Y2;  // the bounds before 5 % are added on each side
  } cases[] = {
      {"one node", {{1, 2}}, 1, 11, -8, 12},
      {"vertical line", {{0, 0}, {0, 3}}, -3, 3, 0, 3},
      {"horizontal line", {{-1, 4}, {3, 4}}, -1, 3, 0, 8},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    auto g = Graph();
    AddCurve(*g->Continuums, k.Nodes);
    g->SetFullView();
    const double dx = 0.05 * (k.X2 - k.X1), dy = 0.05 * (k.Y2 - k.Y1);
    ExpectRanges(*g, k.X1 - dx, k.X2 + dx, k.Y1 - dy, k.Y2 + dy);
  }
}

TEST_F(CurveEditorTest, FullViewOfAFullCircleIsItsCentrePlusMinusRadius) {
  auto g = Graph();
  // The circle node follows its centre, so the radius is the distance from (2, 1) to (5, 5), that
  // is hypot(3, 4) = 5. The bounds must come from the whole circle and not from its two nodes: x
  // runs from -3 to 7, and 5 % of 10 adds 0.5 on each side.
  AddCurve(*g->Continuums, {{2, 1}, {5, 5, ctCircle}});  // radius 5
  g->SetFullView();
  ExpectRanges(*g, -3 - 0.5, 7 + 0.5, -4 - 0.5, 6 + 0.5);
}

TEST_F(CurveEditorTest, EqualScalingGivesEqualPixelsPerUnitAndShowsTheCurves) {
  // A wide and a tall window, each with a flat and a steep curve, so that the width limits the
  // scale in some cases and the height in others.
  for (auto size : {std::pair{400, 300}, std::pair{300, 420}}) {
    for (const std::vector<TNode>& nodes : {std::vector<TNode>{{0, 0}, {10, 2}}, std::vector<TNode>{{0, 0}, {1, 8}}}) {
      auto g = Graph(size.first, size.second);
      AddCurve(*g->Continuums, nodes);
      g->SetSquare(true);
      g->SetFullView();
      // The scales below are crossed on purpose: the x range times the y scale must give the plot
      // width, and the y range times the x scale its height. With each axis's own scale the check
      // would hold for unequal scaling too.
      const double w = g->GetPlotWidth(), h = g->GetPlotHeight();
      // One unit is as many pixels on both axes, to one pixel over the plot.
      EXPECT_NEAR(g->XAxis->Delta() * g->ScaleY(), w, 1.0);
      EXPECT_NEAR(g->YAxis->Delta() * g->ScaleX(), h, 1.0);
      for (const TNode& n : nodes) {
        EXPECT_LE(g->XAxis->Min(), n.X);
        EXPECT_GE(g->XAxis->Max(), n.X);
        EXPECT_LE(g->YAxis->Min(), n.Y);
        EXPECT_GE(g->YAxis->Max(), n.Y);
      }
    }
  }
}

// The example counts towards the bounds although it is no edited curve: it supplies -4 on the left
// and 6 at the top, where the edited curve reaches just 0 and 1. GetFullView returns the bare
// bounds, without the 5 % that SetFullView adds.
TEST_F(CurveEditorTest, ExampleCurvesWidenTheViewButStayRedCopies) {
  auto g = Graph();
  curves::TContinuumList source;
  auto* example = AddCurve(source, {{-4, 0}, {0, 6}});
  g->SetExample(*example);
  g->SetExample(*example);  // item 0 again, not a second example
  ASSERT_EQ(g->ExampleContinuums->Count(), 1);
  EXPECT_EQ(g->ExampleContinuums->GetItem(0)->Color, uint32_t(clRed));
  AddCurve(*g->Continuums, {{0, 0}, {1, 1}});
  double x1, x2, y1, y2;
  g->GetFullView(x1, x2, y1, y2);
  EXPECT_EQ(x1, -4);
  EXPECT_EQ(y2, 6);
  // The source is moved after the hand-over. The bound staying at -4 proves that the window holds
  // a copy and does not refer to the caller's curve.
  example->GetItem(0)->SetX(-100);
  g->GetFullView(x1, x2, y1, y2);
  EXPECT_EQ(x1, -4);
}

// ---- the graph window: history -----------------------------------------------------

TEST_F(CurveEditorTest, HistoryKeepsTwentyOneSnapshotsAndTheButtonsFollowIt) {
  auto g = Graph();
  auto* c = AddCurve(*g->Continuums, {{0, 0}});
  EXPECT_FALSE(g->tbUndo->Enabled());
  // Each pass stores the state with X = e. Of the 25 stored states the last 21 are kept, those
  // with X from 5 to 25, so the states 1 to 4 have dropped out at the old end.
  for (int e = 1; e <= 25; ++e) {
    g->Continuums->GetItem(0)->GetItem(0)->SetX(e);
    g->PushUndo(nullptr);
  }
  (void)c;
  EXPECT_EQ(g->UndoList.Count(), 21);
  EXPECT_TRUE(g->tbUndo->Enabled());
  EXPECT_FALSE(g->tbRedo->Enabled());
  int steps = 0;
  while (g->tbUndo->Enabled()) {
    g->tbUndoClick(nullptr);
    ++steps;
  }
  // One step fewer than there are snapshots, because the newest one is the present state. Twenty
  // steps back from X = 25 end at X = 5, and one redo gives 6.
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(g->Continuums->GetItem(0)->GetItem(0)->X(), 5);
  EXPECT_TRUE(g->tbRedo->Enabled());
  g->tbRedoClick(nullptr);
  EXPECT_EQ(g->Continuums->GetItem(0)->GetItem(0)->X(), 6);
  // An edit after the undo drops the redo entries.
  g->Continuums->GetItem(0)->GetItem(0)->SetX(99);
  g->PushUndo(nullptr);
  EXPECT_FALSE(g->tbRedo->Enabled());
  // The history stood at X = 6 when the edit came, so the states from 7 to 25 are gone and the
  // list holds 5, 6 and 99.
  EXPECT_EQ(g->UndoList.Count(), 3);
}

TEST_F(CurveEditorTest, ARestoreForgetsTheHoveredAndDraggedNodes) {
  auto g = Graph();
  auto* c = AddCurve(*g->Continuums, {{0, 0}, {1, 1}});
  g->PushUndo(nullptr);
  c->GetItem(1)->SetY(3);
  g->PushUndo(nullptr);
  // All three pointers are aimed at a node of the present state. The undo puts another state in
  // place, so they have to be null afterwards, or later mouse handling would go on with a node of
  // the replaced curves. For the same reason the test reads the nodes again through Continuums
  // instead of using c.
  g->LastPoint = g->LastCurve = g->DraggedPoint = g->Continuums->GetItem(0)->GetItem(1);
  g->tbUndoClick(nullptr);
  EXPECT_EQ(g->LastPoint, nullptr);
  EXPECT_EQ(g->LastCurve, nullptr);
  EXPECT_EQ(g->DraggedPoint, nullptr);
  EXPECT_EQ(g->Continuums->GetItem(0)->GetItem(1)->Y(), 1);
  EXPECT_EQ(g->Continuum(), g->Continuums->GetItem(0));
}

// ---- the graph window: drawing -----------------------------------------------------

// The curves alone on white, drawn at the paint box's size (the window hides
// its status bar, so the box is taller than the window was made for).
QImage CurvesOnly(TCurveEditorGraphs& g, int& W, int& H) {
  // W and H are results: whatever the caller passed is overwritten with the size of the paint box.
  // Callers that scan the picture must use the values as they are after the call.
  W = g.PaintBox->Width();
  H = g.PaintBox->Height();
  TBitmap bmp(W, H);
  // The whole graph is drawn first and then wiped with white before the curves are drawn alone.
  // Grid, axes and texts thus cannot be taken for curve pixels by the tests that count black or
  // gray ones.
  g.DrawGraphs(&bmp.Canvas(), H, W, true);
  bmp.Canvas().Brush = TBrush{clWhite, bsSolid};
  bmp.Canvas().FillRect({0, 0, W, H});
  g.DrawCurves(&bmp.Canvas());
  // Drawing has to be finished before the pixels are read. The deep copy returned below lets the
  // picture outlive the local bitmap.
  bmp.Canvas().Flush();
  return bmp.Image().copy();
}

TEST_F(CurveEditorTest, TheDrawnCircleLiesWithinOnePixelOfItsExactImage) {
  int W = 400, H = 300;
  auto g = Graph(W, H);
  g->CurveWidth = 1;
  // A full circle about (1, -0.5) of radius 2.
  AddCurve(*g->Continuums, {{1, -0.5}, {3, -0.5, ctCircle}});
  g->SetSquare(true);
  g->SetFullView();
  // Drawn with a line width of 1 and at equal scaling, both set above. A wider line would have
  // black pixels further from the exact circle than the limit at the end allows.
  const QImage img = CurvesOnly(*g, W, H);
  img.save(QString::fromStdString(ui::testing::ShotsDirectory() + "/curve_editor_circle.png"), "PNG");
  // The exact image: an ellipse (a circle at equal scaling) in pixels.
  const TRect plot = g->GetDrawPlotRect();
  // Pixels per unit on each axis, taken from the plot rectangle without going through the window's
  // own conversion, so the expected circle does not depend on the code being tested.
  const double sx = (plot.Right - plot.Left) / g->XAxis->Delta(), sy = (plot.Bottom - plot.Top) / g->YAxis->Delta();
  // Screen rows grow downwards, so the row of the centre is measured from the upper end of the y
  // axis: Max - (-0.5) = Max + 0.5.
  const double cx = plot.Left + (1 - g->XAxis->Min()) * sx, cy = plot.Top + (g->YAxis->Max() + 0.5) * sy;
  int black = 0, worst = 0;
  double far = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The mask drops the alpha byte. Only pure black counts as the curve, so pixels of any other
      // shade are passed over.
      if ((img.pixel(x, y) & 0xFFFFFF) != 0) continue;
      // The two node markers are not the curve.
      int nx, ny;
      g->RealToScreen(1, -0.5, nx, ny);
      if (std::abs(x - nx) <= 4 && std::abs(y - ny) <= 4) continue;
      g->RealToScreen(3, -0.5, nx, ny);
      if (std::abs(x - nx) <= 4 && std::abs(y - ny) <= 4) continue;
      ++black;
      // Distance of the pixel centre from the ellipse, along its normal.
      const double u = (x + 0.5 - cx) / (2 * sx), v = (y + 0.5 - cy) / (2 * sy);
      // In the scaled coordinates u and v the exact curve is the unit circle, so r - 1 is the
      // relative error of the radius 2. Multiplied by 2 and the smaller scale it becomes pixels: r
      // = 1.01 at 50 pixels per unit is 0.01 * 2 * 50 = 1 pixel.
      const double r = std::hypot(u, v);
      const double d = std::fabs(r - 1) * 2 * std::min(sx, sy);
      // The place of the largest error is packed into one number for the failure text: pixel (120,
      // 45) becomes 1200045, which the message takes apart again with / and % 10000.
      if (d > far) far = d, worst = x * 10000 + y;
    }
  EXPECT_GT(black, 200);  // the whole circle is drawn
  // One pixel for the drawing plus half the diagonal of a pixel, about 0.71, because the distance
  // is measured from the pixel's centre.
  EXPECT_LE(far, 1.0 + std::sqrt(0.5)) << "worst pixel " << worst / 10000 << "," << worst % 10000;
}

TEST_F(CurveEditorTest, SelectedSegmentsGetTheBoxWithEightHandles) {
  int W = 400, H = 300;
  auto g = Graph(W, H);
  auto* c = AddCurve(*g->Continuums, {{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  g->SetFullView();
  // Item 2 stands for the segment that ends at node 2, so the box has to span nodes 1 and 2, from
  // (1, 1) to (2, 0).
  c->GetItem(2)->SetSelected(true);
  const QImage img = CurvesOnly(*g, W, H);
  ASSERT_TRUE(g->SelectionBar);
  int x1, y1, x2, y2;
  // The corner (1, 0) is the lower left one on the screen. The rectangle keeps y = 0 in Top and y
  // = 1 in Bottom, so Top is the larger number here. Code that uses SelectionRect must not count
  // on Top being above Bottom.
  g->RealToScreen(1, 0, x1, y1);
  g->RealToScreen(2, 1, x2, y2);
  EXPECT_EQ(g->SelectionRect.Left, x1);
  EXPECT_EQ(g->SelectionRect.Top, y1);
  EXPECT_EQ(g->SelectionRect.Right, x2);
  EXPECT_EQ(g->SelectionRect.Bottom, y2);
  // A gray handle at the middle of the left side.
  const QRgb gray = 0x808080;
  const int my = (y1 + y2) / 2;
  // Counts the gray pixels in a square of 7 by 7 around the place of the handle. Twelve of the 49
  // are enough, which leaves room for the exact size and position of the handle.
  int handle = 0;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) handle += (img.pixel(x1 + dx, my + dy) & 0xFFFFFF) == gray;
  EXPECT_GE(handle, 12);
  c->GetItem(2)->SetSelected(false);
  // SelectionBar is worked out while drawing, so it changes with the next picture and not at the
  // moment of deselecting. The returned image is not needed.
  CurvesOnly(*g, W, H);
  EXPECT_FALSE(g->SelectionBar);
}

TEST_F(CurveEditorTest, DrawingAChangedCurveMarksTheWindowModified) {
  int W = 200, H = 150;
  auto g = Graph(W, H);
  auto* c = AddCurve(*g->Continuums, {{0, 0}, {1, 1}});
  // Brings the new curve up to date and clears its flag, so that the first drawing finds nothing
  // changed. The window then learns of the later SetX just by drawing the curve, with no call that
  // reports the edit.
  c->Refresh();
  c->SetModified(false);
  CurvesOnly(*g, W, H);
  EXPECT_FALSE(g->Modified());
  c->GetItem(1)->SetX(2);
  CurvesOnly(*g, W, H);
  EXPECT_TRUE(g->Modified());
}

// ---- the graph window: settings -------------------------------------------------------

TEST_F(CurveEditorTest, SettingsDialogTransfersItsFieldsOnOkOnly) {
  auto g = Graph();
  AddCurve(*g->Continuums, {{0, 0}, {2, 1}});
  g->SetFullView();
  // The fitted left end: the nodes span 0 to 2, so it is 0 - 0.05 * 2 = -0.1. It is compared again
  // after Cancel and, at the end, with the entry in the zoom history.
  const double x1 = g->XAxis->Min();
  // Cancel changes nothing.
  g->ShowParamForm = [](TGeneralGrParamFrm* F) {
    // The field is changed before cancelling, so the unchanged axis below shows that the dialog's
    // values were dropped and not merely equal to the old ones.
    F->XMin->SetValue(-100);
    return int(mrCancel);
  };
  g->tbParametersClick(nullptr);
  EXPECT_EQ(g->XAxis->Min(), x1);
  EXPECT_EQ(g->ScaleCount(), 0);
  bool hidden = false;
  g->ShowParamForm = [&hidden](TGeneralGrParamFrm* F) {
    hidden = !F->ToolBar->Visible() && !F->pCaption->Visible() && !F->pAbscissa->Visible() &&
             !F->chShowOrdinateValue->Visible();
    // The fields must arrive filled from the window. 2 and 3 are the line widths of a new graph
    // window, for plain and for selected segments.
    EXPECT_EQ(F->seGraphsWidth->Value(), 2);
    EXPECT_EQ(F->seSelectedWidth->Value(), 3);
    F->XMin->SetValue(-1);
    F->XMax->SetValue(3);
    F->seGraphsWidth->SetValue(4);
    F->seSelectedWidth->SetValue(5);
    F->cbAutoStepX->SetChecked(false);
    // The new x range is 3 - (-1) = 4, and 4 / 0.001 gives the 4000 steps. That manual step is
    // turned down, while 0.5 on the y axis is accepted, so AutoStepX ends true and AutoStepY
    // false.
    F->ceStepX->SetValue(0.001);  // 4000 grid steps: automatic again
    F->cbAutoStepY->SetChecked(false);
    F->ceStepY->SetValue(0.5);
    F->EditCaption->SetCaption("Profile");
    return int(mrOk);
  };
  g->tbParametersClick(nullptr);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(g->XAxis->Min(), -1);
  EXPECT_EQ(g->XAxis->Max(), 3);
  EXPECT_EQ(g->CurveWidth, 4);
  EXPECT_EQ(g->SelCurveWidth, 5);
  EXPECT_TRUE(g->AutoStepX);
  EXPECT_FALSE(g->AutoStepY);
  EXPECT_EQ(g->ManualStepY, 0.5);
  EXPECT_EQ(g->GraphCaption(), "Profile");
  // The view before the change went into the empty zoom history.
  ASSERT_EQ(g->ScaleCount(), 1);
  EXPECT_EQ(g->Scales(0).XMin, x1);
}

// ---- the form -----------------------------------------------------------------------

TEST_F(CurveEditorTest, EditContinuumBuildsTheTreeAndClearsTheFlags) {
  // Shows the shape of the tree that the later tests rely on: one root row per curve, with one
  // child row per node in the order of the nodes. Root(0)->Child(1) is therefore node 1 of curve
  // 0.
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  auto* c = AddCurve(src, {{0, 0}, {1, 2, ctSpline}, {3, 1, ctSpline}});
  f->EditContinuum(*c);
  ASSERT_EQ(f->vsTree->Count(), 1);
  EXPECT_EQ(f->vsTree->Root(0)->Count(), 3);
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0), 0), base::LocalisedStrings(750) + " 1");
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(1), curvedata::pcY), "2");
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(2), curvedata::pcKind), curves::CurveTypeName(ctSpline));
  EXPECT_FALSE(f->fGrWin->Modified());
  EXPECT_EQ(f->Continuum(), f->ContinuumList()->GetItem(0));
  EXPECT_FALSE(f->vsTree->ColumnVisible(curvedata::pcLength));
  f->SetLengthVisible(true);
  EXPECT_TRUE(f->vsTree->ColumnVisible(curvedata::pcLength));
  // An empty curve gets one line node at the origin.
  TCurveEditorFrm g(nullptr);
  curves::TCustomContinuum empty;
  g.EditContinuum(empty);
  ASSERT_EQ(g.Continuum()->Count(), 1);
  EXPECT_EQ(g.Continuum()->GetItem(0)->X(), 0);
}

// Every visible column of the point tree shows its whole header (by the
// header's own measure of it, "Сглаживание" the widest) without scrolling
// sideways, at the editor's default size and with the length column shown.
TEST_F(CurveEditorTest, ThePointTreeShowsEveryColumnWhole) {
  // Made without NewForm, which would set the size to 900 by 520, while this test is about the
  // default size. The guard has to be set by hand so that TearDown deletes the form.
  auto* f = new TCurveEditorFrm(nullptr);
  fGuard = f->Widget();
  fForm = f;
  // Rows enough for a vertical scroll bar.
  std::vector<TNode> nodes;
  for (int i = 0; i < 80; ++i) nodes.push_back({double(i), double(i % 7)});
  curves::TContinuumList src;
  AddCurve(src, nodes);
  f->EditContinuumList(src);
  ui::testing::ShowAndActivate(*f);
  QTreeView* v = f->vsTree->View();
  auto expectWhole = [v] {
    for (int c = 0; c < curvedata::PointColumnCount; ++c) {
      if (v->isColumnHidden(c)) continue;
      EXPECT_GE(v->header()->sectionSize(c), v->header()->sectionSizeHint(c))
          << v->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    }
    // The vertical bar takes width away from the columns, so the check is worth something only
    // while the bar is there. The 80 rows above make sure of it. A horizontal maximum of 0 means
    // that there is nothing to scroll to.
    EXPECT_TRUE(v->verticalScrollBar()->isVisible());
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0) << "the columns scroll sideways";
  };
  {
    SCOPED_TRACE("default");
    expectWhole();
  }
  f->SetLengthVisible(true);
  ui::testing::Settle();
  {
    SCOPED_TRACE("with the length");
    expectWhole();
  }
}

TEST_F(CurveEditorTest, AfterRefreshTreeTheCurrentCurveIsTheLast) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  AddCurve(src, {{0, 0}, {1, 1}});
  AddCurve(src, {{0, 2}, {1, 3}});
  AddCurve(src, {{0, 4}});
  f->EditContinuumList(src);
  // The first curve is made current beforehand, so the test can tell that RefreshTree itself moves
  // the choice to the last one. Callers that need another curve must set it again after a refresh.
  f->fGrWin->SetContinuum(f->ContinuumList()->GetItem(0));
  f->RefreshTree();
  EXPECT_EQ(f->Continuum(), f->ContinuumList()->GetItem(2));
  EXPECT_EQ(f->RootNode, f->vsTree->Root(2));
}

// The mended hand-in: the history starts at the curves handed in, so the
// first undo goes back to them and not to an empty list.
TEST_F(CurveEditorTest, UndoAfterAHandInReturnsToTheCurvesHandedIn) {
  // Both ways of handing curves in must leave exactly one snapshot, the curves as they came. It is
  // the floor of the history: undo becomes disabled there and does not go back to an empty editor.
  for (bool list : {false, true}) {
    SCOPED_TRACE(list ? "EditContinuumList" : "EditContinuum");
    TCurveEditorFrm* f = NewForm();
    curves::TContinuumList src;
    auto* c = AddCurve(src, {{0, 0}, {1, 2}});
    if (list)
      f->EditContinuumList(src);
    else
      f->EditContinuum(*c);
    EXPECT_EQ(f->fGrWin->UndoList.Count(), 1);
    TTreeGridNode* row = f->vsTree->Root(0)->Child(1);
    // CommitText enters a text as if the user had finished editing the cell, so the node, the tree
    // and the history all follow. The row pointer is not used after this, because the undo builds
    // other rows.
    f->vsTree->CommitText(row, curvedata::pcY, "5");
    EXPECT_EQ(f->Continuum()->GetItem(1)->Y(), 5);
    // The keys are sent to the tree and not to the graph, so this also checks that the form passes
    // Ctrl+Z and Ctrl+Shift+Z on to the graph's history.
    ui::testing::PressKey(*f->vsTree, 'Z', TShiftState{ssCtrl});
    ASSERT_EQ(f->ContinuumList()->Count(), 1);
    ASSERT_EQ(f->Continuum()->Count(), 2);
    EXPECT_EQ(f->Continuum()->GetItem(1)->Y(), 2);
    EXPECT_FALSE(f->fGrWin->tbUndo->Enabled());
    ui::testing::PressKey(*f->vsTree, 'Z', TShiftState{ssCtrl, ssShift});
    EXPECT_EQ(f->Continuum()->GetItem(1)->Y(), 5);
    // The tree shows the restored curves.
    EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(1), curvedata::pcY), "5");
    TearDown();
  }
}

TEST_F(CurveEditorTest, ACellThatIsNotANumberGives682AndKeepsTheNode) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 2}}));
  TScriptedMessages msgs;
  TTreeGridNode* row = f->vsTree->Root(0)->Child(1);
  // A comma is not taken as the decimal sign. The refused text must leave no trace: the node keeps
  // 1, the cell shows 1 again and the history stays at its one snapshot.
  f->vsTree->CommitText(row, curvedata::pcX, "1,5");
  ASSERT_EQ(msgs.Texts.size(), 1u);
  EXPECT_EQ(msgs.Texts[0], base::LocalisedStrings(682));
  EXPECT_EQ(f->Continuum()->GetItem(1)->X(), 1);
  EXPECT_EQ(f->vsTree->Text(row, curvedata::pcX), "1");
  EXPECT_EQ(f->fGrWin->UndoList.Count(), 1);
}

// A coordinate typed into a cell moves the node, and the curve is fitted
// again through the nodes as they now are: the segments' arc lengths in the
// length column, the spline's values and the drawn curve follow the edit
// at once, as after any other change of the nodes.
TEST_F(CurveEditorTest, ACellEditFitsTheCurveAgainThroughTheEditedNode) {
  TCurveEditorFrm* f = NewForm();
  f->SetLengthVisible(true);
  curves::TContinuumList src;
  // Straight segments: the arc lengths are the chords.
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 0}, {2, 0}}));
  TTreeGridNode* curveRow = f->vsTree->Root(0);
  // Reads the length as the user sees it, from the text of the cell. The start value of -1 cannot
  // be a length, so a text that fails to parse also fails the comparison that follows.
  auto length = [&](int Node) {
    double v = -1;
    EXPECT_TRUE(TryTextToFloat(f->vsTree->Text(curveRow->Child(Node), curvedata::pcLength), v));
    return v;
  };
  // The column counts from the start of the curve: node 2 shows 2 for two segments of length 1.
  // With node 1 raised to (1, 1) both segments become sqrt(2), and with node 2 then moved to (1,
  // 0) the second one has length 1, which gives sqrt(2) + 1.
  EXPECT_DOUBLE_EQ(length(2), 2);
  f->vsTree->CommitText(curveRow->Child(1), curvedata::pcY, "1");
  EXPECT_NEAR(length(1), std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(length(2), 2 * std::sqrt(2.0), 1e-12);
  EXPECT_EQ(f->fGrWin->UndoList.Count(), 2);
  f->vsTree->CommitText(curveRow->Child(2), curvedata::pcX, "1");
  EXPECT_NEAR(length(2), std::sqrt(2.0) + 1, 1e-12);
  // The view is not fitted again by a cell edit (only "Показать все", a
  // hand-in, a load and a new or copied curve fit it): a node typed far
  // outside stays outside until the user asks for the full view.
  TCurveEditorGraphs& view = *f->fGrWin;
  const double x1 = view.XAxis->Min(), x2 = view.XAxis->Max(), y1 = view.YAxis->Min(), y2 = view.YAxis->Max();
  // Puts the node at y = 10, above the fitted view. The ranges must stay as they were until
  // SetFullView is called.
  f->vsTree->CommitText(curveRow->Child(2), curvedata::pcY, "10");
  ExpectRanges(view, x1, x2, y1, y2);
  view.SetFullView();
  EXPECT_GE(view.YAxis->Max(), 10);
  TearDown();

  // A spline through four nodes on the x axis; node 2 raised to y = 1. The
  // fitted curve passes through the raised node and is the spline that the
  // same four nodes make when the curve is built with them.
  f = NewForm();
  // src still holds the first curve, which does no harm, because EditContinuum takes the single
  // curve it is given. The old form is gone after TearDown, so the row pointer and the editor's
  // curve are fetched again.
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 0, ctSpline}, {2, 0, ctSpline}, {3, 0, ctSpline}}));
  curveRow = f->vsTree->Root(0);
  curves::TCustomContinuum* edited = f->Continuum();
  // With order 0 the call returns the curve's value at x and no derivative. It is 0 here, since
  // all four nodes lie on the axis, and 1 at x = 2 after the edit.
  EXPECT_NEAR(edited->Derivation_dYdX(0, 1.5), 0, 1e-12);
  f->vsTree->CommitText(curveRow->Child(2), curvedata::pcY, "1");
  curves::TContinuumList fresh;
  curves::TCustomContinuum* made = AddCurve(fresh, {{0, 0}, {1, 0, ctSpline}, {2, 1, ctSpline}, {3, 0, ctSpline}});
  EXPECT_NEAR(edited->Derivation_dYdX(0, 2), 1, 1e-12);
  for (double x : {0.5, 1.5, 2.5}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(edited->Derivation_dYdX(0, x), made->Derivation_dYdX(0, x), 1e-12);
    // Guards against a false pass: if both curves had stayed flat, the comparison above would hold
    // with 0 on both sides.
    EXPECT_GT(std::fabs(edited->Derivation_dYdX(0, x)), 1e-3);
  }
  // The drawn curve: black pixels near the raised node's place, none left
  // at its old place on the axis (markers aside, the curve no longer runs
  // there).
  TCurveEditorGraphs& g = *f->fGrWin;
  g.CurveWidth = 1;
  g.SetFullView();
  int W = 0, H = 0;
  const QImage img = CurvesOnly(g, W, H);
  // Counts black pixels in a square around a point given in curve coordinates. Places outside the
  // picture are skipped, so a point near the edge gives a smaller count and no read outside the
  // image.
  auto blackNear = [&](double X, double Y, int Radius) {
    int px, py, n = 0;
    g.RealToScreen(X, Y, px, py);
    for (int dy = -Radius; dy <= Radius; ++dy)
      for (int dx = -Radius; dx <= Radius; ++dx) {
        const int x = px + dx, y = py + dy;
        if (x >= 0 && y >= 0 && x < W && y < H && (img.pixel(x, y) & 0xFFFFFF) == 0) ++n;
      }
    return n;
  };
  EXPECT_GT(blackNear(2.5, made->Derivation_dYdX(0, 2.5), 2), 0);
  EXPECT_GT(blackNear(1.5, made->Derivation_dYdX(0, 1.5), 2), 0);
  // The old curve ran along the axis here. The spot lies midway between nodes 1 and 2 so that the
  // marker of node 1, which is still on the axis, cannot be counted.
  EXPECT_EQ(blackNear(1.5, 0, 1), 0);
}

TEST_F(CurveEditorTest, KindListsOfferOnlyTheAllowedKinds) {
  TCurveEditorFrm* f = NewForm();
  f->SetCurveSet({ctLine, ctBSpline});
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 2}}));
  const std::vector<std::string> names{curves::CurveTypeName(ctLine), curves::CurveTypeName(ctBSpline)};
  // The tree's callback is called directly, as the tree would do when a kind cell opens. The
  // cell's list and the combo box must offer the same names in the same order, because the combo
  // box is addressed by index.
  EXPECT_EQ(f->vsTree->OnGetPickList(f->vsTree->Root(0)->Child(1), curvedata::pcKind), names);
  ASSERT_EQ(f->CurveTypeComboBox->Items().Count(), 2);
  EXPECT_EQ(f->CurveTypeComboBox->Items()[1], names[1]);
  EXPECT_EQ(f->CurveTypeComboBox->ItemIndex(), 0);
  // Column 0 and the coordinates of curve rows are never edited.
  EXPECT_FALSE(f->vsTree->OnEditing(f->vsTree->Root(0), curvedata::pcX));
  // A curve row does accept a kind, although it has no coordinates to edit.
  EXPECT_TRUE(f->vsTree->OnEditing(f->vsTree->Root(0), curvedata::pcKind));
  EXPECT_FALSE(f->vsTree->OnEditing(f->vsTree->Root(0)->Child(0), curvedata::pcNumber));
}

TEST_F(CurveEditorTest, AKindCellChangeRebuildsTheRowsAndMakesAnUndoStep) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 2}, {2, 0}}));
  f->vsTree->CommitText(f->vsTree->Root(0)->Child(1), curvedata::pcKind, curves::CurveTypeName(ctSpline));
  EXPECT_EQ(KindAt(f->Continuum(), 1), ctSpline);
  // Data2 of a node row is the node itself. After a change of kind it must be the node that is in
  // the curve now, otherwise the next edit of the row would go to the wrong object.
  EXPECT_EQ(f->vsTree->Root(0)->Child(1)->Data2, f->Continuum()->GetItem(1));
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(1), curvedata::pcKind), curves::CurveTypeName(ctSpline));
  EXPECT_EQ(f->fGrWin->UndoList.Count(), 2);
  // The focus moved on to the next node row.
  EXPECT_EQ(f->vsTree->FocusedNode(), f->vsTree->Root(0)->Child(2));
}

TEST_F(CurveEditorTest, TypingADigitOnAnXCellSetsItAndOpensTheEditor) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 2}}));
  // The form has to be shown and active here, since the test sends a real key to the focused cell
  // and expects a cell editor to open. Most tests of the tree do without this.
  ui::testing::ShowAndActivate(*f);
  TTreeGridNode* row = f->vsTree->Root(0)->Child(1);
  f->vsTree->SetFocusedCell(row, curvedata::pcX);
  ui::testing::PressKey(*f->vsTree, '7');
  // The digit has replaced the old value 1 instead of being added to it, and it is already stored
  // in the node while the cell is still being edited.
  EXPECT_EQ(f->Continuum()->GetItem(1)->X(), 7);
  EXPECT_TRUE(f->vsTree->IsEditing());
  f->Hide();
}

TEST_F(CurveEditorTest, AddedNodeFollowsTheLastNode) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, -2, ctSpline}}));
  f->tbAddPoint->Click();
  ASSERT_EQ(f->Continuum()->Count(), 3);
  // The new node lies 0.1 from the last one in both coordinates: 1 becomes 1.1 and -2 becomes
  // -2.1. A tenth of the last segment would have given -2.2. The kind is taken over from the last
  // node, and the number column counts from 1.
  EXPECT_NEAR(f->Continuum()->GetItem(2)->X(), 1.1, 1e-15);
  EXPECT_NEAR(f->Continuum()->GetItem(2)->Y(), -2.1, 1e-15);
  EXPECT_EQ(KindAt(f->Continuum(), 2), ctSpline);
  ASSERT_EQ(f->vsTree->Root(0)->Count(), 3);
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(2), curvedata::pcNumber), "3");
  EXPECT_EQ(f->fGrWin->UndoList.Count(), 2);
}

TEST_F(CurveEditorTest, InsertAndDeleteRows) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  AddCurve(src, {{0, 0}, {1, 1}});
  AddCurve(src, {{5, 5}, {6, 6}});
  f->EditContinuumList(src);
  TTreeGridNode* second = f->vsTree->Root(0)->Child(1);
  f->vsTree->SetFocusedCell(second, curvedata::pcX);
  f->tbInsertPoint->Click();
  auto* first = f->ContinuumList()->GetItem(0);
  ASSERT_EQ(first->Count(), 3);
  // The new node is placed just before the focused one, at 0.95 for a focused node at 1, and takes
  // over its index. The rows behind it are numbered again, so the old second node now shows 3.
  EXPECT_DOUBLE_EQ(first->GetItem(1)->X(), 0.95);
  ASSERT_EQ(f->vsTree->Root(0)->Count(), 3);
  EXPECT_EQ(f->vsTree->Root(0)->Child(1)->Data2, first->GetItem(1));
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(2), curvedata::pcNumber), "3");
  // Every node row of curve 1: an empty curve stays.
  for (int i = 0; i < 3; ++i) f->vsTree->SetSelected(f->vsTree->Root(0)->Child(i), true);
  // What is deleted depends on the kind of the selected rows: node rows take away their nodes and
  // leave the curve in the list even when it is empty, while a curve row takes away the curve.
  f->tbDeletePoint->Click();
  ASSERT_EQ(f->ContinuumList()->Count(), 2);
  EXPECT_EQ(f->ContinuumList()->GetItem(0)->Count(), 0);
  EXPECT_EQ(f->vsTree->Root(0)->Count(), 0);
  // The curve row of curve 2 removes the curve.
  f->vsTree->ClearSelection();
  f->vsTree->SetSelected(f->vsTree->Root(1), true);
  f->tbDeletePoint->Click();
  ASSERT_EQ(f->ContinuumList()->Count(), 1);
  EXPECT_EQ(f->vsTree->Count(), 1);
  EXPECT_TRUE(f->fGrWin->Modified());
}

TEST_F(CurveEditorTest, ComboKindAppliesToTheSelectedSegmentsAndFollowsTheSelection) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}));
  f->Continuum()->GetItem(2)->SetSelected(true);
  // The flag was set directly on the curve, so the form has to be told. UpdateSelection carries
  // the selection over to the rows of the tree and to the combo box.
  f->UpdateSelection();
  EXPECT_TRUE(f->vsTree->Selected(f->vsTree->Root(0)->Child(2)));
  f->CurveTypeComboBox->SelectByUser(1);  // spline
  EXPECT_EQ(KindAt(f->Continuum(), 2), ctSpline);
  EXPECT_EQ(KindAt(f->Continuum(), 1), ctLine);
  EXPECT_EQ(f->fGrWin->LastCurveType, int(ctSpline));
  // The selection must survive the change of kind, so that the user can try one kind after another
  // on the same segments.
  EXPECT_TRUE(f->vsTree->Selected(f->vsTree->Root(0)->Child(2)));
  EXPECT_EQ(f->CurveTypeComboBox->ItemIndex(), 1);
  // Two kinds selected: no item.
  f->Continuum()->GetItem(1)->SetSelected(true);
  f->UpdateSelection();
  // Segment 1 is a line and segment 2 a spline now. With no common kind the combo box shows
  // nothing, which is the index -1.
  EXPECT_EQ(f->CurveTypeComboBox->ItemIndex(), -1);
}

// Each case closes a modal editor by its Cancel button and checks the question, the result and the
// file. A list handed in is asked about even without an edit, a single curve only after one. Yes
// turns the cancelling into an acceptance: the file is written and the result is mrOk.
TEST_F(CurveEditorTest, ClosingWithChangesAsks756) {
  struct {
    const char* Name;
    bool List;      // handed in with EditContinuumList
    bool Edit;      // a cell edited before closing
    int Answer;     // to 756
    int Questions;  // 756 asked
    int Result;     // of the modal run
    bool Saved;
  } cases[] = {
      {"EditContinuum closed at once", false, false, platform::mrYes, 0, platform::mrCancel, false},
      {"EditContinuumList closed at once", true, false, platform::mrNo, 1, platform::mrCancel, false},
      {"changes, No", false, true, platform::mrNo, 1, platform::mrCancel, false},
      {"changes, Yes saves and accepts", false, true, platform::mrYes, 1, platform::mrOk, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    const std::string file =
        (std::filesystem::temp_directory_path() / ("zq_curve_editor_close_" + std::to_string(getpid()) + ".crv")).string();
    // Removes what an earlier run may have left behind, so that exists() further down speaks of
    // this case alone. The process id in the name keeps runs at the same time apart.
    std::filesystem::remove(file);
    TCurveEditorFrm* f = NewForm();
    curves::TContinuumList src;
    auto* c = AddCurve(src, {{0, 0}, {1, 2}});
    if (k.List)
      f->EditContinuumList(src);
    else
      f->EditContinuum(*c);
    // With a name set and NewPlot false, Yes can save straight to this file. No file dialog is
    // scripted in this test, so none may come up.
    f->PlotName = file;
    f->NewPlot = false;
    if (k.Edit) f->vsTree->CommitText(f->vsTree->Root(0)->Child(1), curvedata::pcX, "4");
    TScriptedMessages msgs;
    msgs.Answers = {k.Answer};
    // ShowModal hands the form to this handler, which plays the user by clicking a button. The
    // former handler is put back right after the run, before anything else is checked.
    auto old = SetModalFormHandler([](TCustomForm& F) { static_cast<TCurveEditorFrm&>(F).btnCancel->Click(); });
    const int result = f->ShowModal();
    SetModalFormHandler(old);
    EXPECT_EQ(int(msgs.Texts.size()), k.Questions);
    if (k.Questions) {
      EXPECT_NE(msgs.Texts[0].find("\"" + file + "\""), std::string::npos) << msgs.Texts[0];
    }
    EXPECT_EQ(result, k.Result);
    EXPECT_EQ(std::filesystem::exists(file), k.Saved);
    if (k.Saved) {
      curves::TContinuumList back;
      ASSERT_TRUE(back.ReadFromFile(file));
      EXPECT_EQ(back.GetItem(0)->GetItem(1)->X(), 4);
    }
    std::filesystem::remove(file);
    TearDown();
  }
}

TEST_F(CurveEditorTest, CancelOnTheQuestionKeepsTheEditorOpen) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 2}}));
  f->vsTree->CommitText(f->vsTree->Root(0)->Child(1), curvedata::pcX, "4");
  int destroyed = 0;
  f->OnDestroyWindow = [&destroyed](TObject*) { ++destroyed; };
  f->Show();
  TScriptedMessages msgs;
  // The answers for two attempts to close: Cancel must leave the form visible and unreported, No
  // lets it go.
  msgs.Answers = {platform::mrCancel, platform::mrNo};
  f->Close();
  ASSERT_TRUE(fGuard);
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(msgs.Texts.size(), 1u);
  f->Close();
  EXPECT_EQ(msgs.Texts.size(), 2u);
  EXPECT_EQ(destroyed, 1);
  // The form may still be read after Close, since its release waits for the event loop. Settle
  // then carries it out, and this happens while the counter captured by OnDestroyWindow still
  // exists.
  EXPECT_FALSE(f->fGrWin->Modified());
  ui::testing::Settle();
  EXPECT_FALSE(fGuard);
}

TEST_F(CurveEditorTest, AcceptHandsTheEditedCurveToTheCaller) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  auto* c = AddCurve(src, {{0, 0}, {1, 2}});
  f->EditContinuum(*c);
  f->vsTree->CommitText(f->vsTree->Root(0)->Child(1), curvedata::pcY, "-3");
  TScriptedMessages msgs;
  auto old = SetModalFormHandler([](TCustomForm& F) { static_cast<TCurveEditorFrm&>(F).btnAccept->Click(); });
  ASSERT_EQ(f->ShowModal(), platform::mrOk);
  SetModalFormHandler(old);
  EXPECT_TRUE(msgs.Texts.empty());
  // Accepting changes nothing in the caller's curve by itself. The caller copies the result when
  // the answer is mrOk, and the form must still be alive for that, which it is until TearDown.
  c->Assign(*f->Continuum());
  EXPECT_EQ(c->GetItem(1)->Y(), -3);
}

TEST_F(CurveEditorTest, ANonModalEditorHidesApplyAndItsCancelCloses) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 2}}));
  int destroyed = 0;
  f->OnDestroyWindow = [&destroyed](TObject*) { ++destroyed; };
  f->Show();
  ui::testing::Settle();
  EXPECT_FALSE(f->btnAccept->Visible());
  EXPECT_EQ(f->btnCancel->Caption(), base::LocalisedStrings(1930));
  f->btnCancel->Click();
  EXPECT_EQ(destroyed, 1);
  ui::testing::Settle();
  EXPECT_FALSE(fGuard);  // released
  // OnDestroyWindow is called twice for a non-modal editor: once on closing and once more when the
  // form is released. A handler has to cope with the second call.
  EXPECT_EQ(destroyed, 2);
}

TEST_F(CurveEditorTest, PictureOfTheFormWithTwoCurvesAnExampleAndASelection) {
  TCurveEditorFrm* f = NewForm();
  f->SetMultiCurves(true);
  f->fGrWin->SetFunctionOnly(false);
  curves::TContinuumList src;
  AddCurve(src, {{0, 0}, {1, 1.5, ctSpline}, {2, 0.5, ctSpline}, {3, 1.2, ctSpline}});
  AddCurve(src, {{0, -1}, {1.5, -0.5, ctCircle}, {3, -1, ctCircle}});
  curves::TContinuumList ex;
  f->fGrWin->SetExample(*AddCurve(ex, {{0, 0.5}, {1.5, 2}, {3, 0.8}}));
  f->EditContinuumList(src);
  // The grid in silver, so that gray is the selection box alone.
  f->fGrWin->SetGridColor(clSilver);
  f->ContinuumList()->GetItem(0)->GetItem(2)->SetSelected(true);
  f->UpdateSelection();
  f->fGrWin->Refresh();
  ui::testing::Settle();
  const std::string path = ui::testing::RenderToPng(*f, "curve_editor_form");
  ASSERT_FALSE(path.empty());
  QImage img(QString::fromStdString(path));
  ASSERT_FALSE(img.isNull());
  int red = 0, gray = 0;
  // Counts in the left half of the picture, where the example and the selection box are expected.
  // This keeps the colours of the controls on the right out of the totals.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width() / 2; ++x) {
      const QRgb p = img.pixel(x, y) & 0xFFFFFF;
      red += p == 0xFF0000;
      gray += p == 0x808080;
    }
  EXPECT_GT(red, 50);   // the example curve
  EXPECT_GT(gray, 20);  // the selection box and its handles
  EXPECT_TRUE(f->fGrWin->SelectionBar);
  EXPECT_TRUE(f->vsTree->Selected(f->vsTree->Root(0)->Child(2)));
}

// ---- files and the clipboard ---------------------------------------------------------

// Answers the file dialogs with the queued names ("" cancels).
class TScriptedFiles {
 public:
  // Works like TScriptedMessages: the handler captures this and the destructor restores the former
  // one. With no name queued, an answer with nothing filled in goes back.
  TScriptedFiles() {
    fOld = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& r) {
      // The request is kept before it is answered, so a test can check afterwards what the dialog
      // was asked for, even when it was cancelled.
      Requests.push_back(r);
      platform::TFileDialogAnswer a;
      if (!Names.empty()) {
        a.FileName = Names.front();
        a.Accepted = !a.FileName.empty();
        Names.pop_front();
      }
      return a;
    });
  }
  ~TScriptedFiles() { platform::SetFileDialogHandler(fOld); }
  std::deque<std::string> Names;
  std::vector<platform::TFileDialogRequest> Requests;

 private:
  platform::TFileDialogHandler fOld;
};

std::string TempFile(const std::string& Name) {
  // The process id in the name keeps test runs at the same time from using each other's files. The
  // tests remove the files themselves.
  return (std::filesystem::temp_directory_path() / ("zq_curve_editor_" + std::to_string(getpid()) + "_" + Name)).string();
}

TEST_F(CurveEditorTest, SavingANewListWritesTheChosenFileAndNamesTheEditor) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  AddCurve(src, {{0, 0}, {1, 2, ctSpline}, {2, 1, ctSpline}});
  AddCurve(src, {{0, 5}, {3, 5}, {4, 6, ctCircle}});
  f->EditContinuumList(src);
  const std::string file = TempFile("saved.crv");
  TScriptedFiles files;
  files.Names = {file};
  f->tbSaveCurve->Click();
  ASSERT_EQ(files.Requests.size(), 1u);
  // The default extension does not alter a name that has one: the test chooses a .crv file, and
  // that is the name found on disk and in the caption.
  EXPECT_EQ(files.Requests[0].DefaultExt, "plt");
  EXPECT_TRUE(files.Requests[0].OverwritePrompt);
  EXPECT_EQ(f->Caption(), std::filesystem::path(file).filename().string() + " - " + base::LocalisedStrings(751));
  EXPECT_FALSE(f->NewPlot);
  EXPECT_FALSE(f->fGrWin->Modified());
  // Opened, saved and opened again: the same curves.
  TCurveEditorFrm g(nullptr);
  ASSERT_TRUE(g.LoadFile(file));
  const std::string second = TempFile("saved2.crv");
  ASSERT_TRUE(g.SaveCurveFile(second));
  curves::TContinuumList a, b;
  ASSERT_TRUE(a.ReadFromFile(file));
  ASSERT_TRUE(b.ReadFromFile(second));
  // The curves are compared through their text form, which covers nodes and kinds in one go.
  // Comparing with src as well shows that nothing was lost on the first save, not merely that two
  // saves agree.
  EXPECT_EQ(a.WriteToString(0), b.WriteToString(0));
  EXPECT_EQ(a.WriteToString(0), src.WriteToString(0));
  EXPECT_EQ(g.ContinuumList()->Count(), 2);
  EXPECT_EQ(g.Continuum(), g.ContinuumList()->GetItem(1));  // the last curve is current
  EXPECT_EQ(g.fGrWin->UndoList.Count(), 1);
  std::filesystem::remove(file);
  std::filesystem::remove(second);
}

TEST_F(CurveEditorTest, LoadingWhileModifiedAsks756) {
  const std::string file = TempFile("load.crv");
  {
    curves::TContinuumList l;
    AddCurve(l, {{9, 9}, {10, 10}});
    ASSERT_TRUE(l.WriteToFile(file));
  }
  // Loading goes ahead when the changes were dropped or really saved. Yes followed by a cancelled
  // save dialog counts as Cancel, so no edit is lost by accident.
  struct {
    const char* Name;
    int Answer;
    std::string SaveAs;  // the save dialog's answer ("" cancels)
    bool Loaded;
  } cases[] = {
      {"Cancel", platform::mrCancel, "", false},
      {"Yes, save dialog cancelled", platform::mrYes, "", false},
      {"No", platform::mrNo, "", true},
      {"Yes, saved", platform::mrYes, TempFile("before.crv"), true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    TCurveEditorFrm* f = NewForm();
    curves::TContinuumList src;
    f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 2}}));
    f->vsTree->CommitText(f->vsTree->Root(0)->Child(1), curvedata::pcX, "3");
    ASSERT_TRUE(f->fGrWin->Modified());
    TScriptedMessages msgs;
    msgs.Answers = {k.Answer};
    TScriptedFiles files;
    files.Names = {k.SaveAs};
    EXPECT_EQ(f->LoadFile(file), k.Loaded);
    ASSERT_EQ(msgs.Texts.size(), 1u);
    // The first node tells which curves are in the editor: x = 9 comes from the file, x = 0 from
    // the curve handed in.
    EXPECT_EQ(f->Continuum()->GetItem(0)->X(), k.Loaded ? 9 : 0);
    EXPECT_EQ(f->fGrWin->Modified(), !k.Loaded);
    if (!k.SaveAs.empty()) {
      curves::TContinuumList back;
      ASSERT_TRUE(back.ReadFromFile(k.SaveAs));
      // The saved file must hold the edited curve with x = 3, which proves that saving came before
      // the loading replaced it.
      EXPECT_EQ(back.GetItem(0)->GetItem(1)->X(), 3);
      std::filesystem::remove(k.SaveAs);
    }
    TearDown();
  }
  std::filesystem::remove(file);
}

// The mended read: a file that cannot be read leaves the curves as they were.
TEST_F(CurveEditorTest, AnUnreadableFileGives754AndChangesNothing) {
  const std::string file = TempFile("bad.crv");
  {
    // The stream lives in its own block so that the file is closed before the editor opens it.
    TFileStream s(file, fmCreate);
    const std::string t = "\r\n  this is no curve\r\n";
    s.Write(t.data(), int64_t(t.size()));
  }
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 2}}));
  f->PlotName = "mine.crv";
  f->vsTree->CommitText(f->vsTree->Root(0)->Child(1), curvedata::pcX, "3");
  const std::string caption = f->Caption();
  TScriptedMessages msgs;
  // Two answers, because the editor holds an unsaved edit: No to the question about the changes,
  // then OK to the report about the file. The report is therefore the second message.
  msgs.Answers = {platform::mrNo, platform::mrOk};
  EXPECT_FALSE(f->LoadFile(file));
  ASSERT_EQ(msgs.Texts.size(), 2u);
  EXPECT_NE(msgs.Texts[1].find(file), std::string::npos) << msgs.Texts[1];
  EXPECT_NE(msgs.Texts[1].find("this is no curve"), std::string::npos) << msgs.Texts[1];
  ASSERT_EQ(f->ContinuumList()->Count(), 1);
  EXPECT_EQ(f->Continuum(), f->ContinuumList()->GetItem(0));
  EXPECT_EQ(f->Continuum()->GetItem(1)->X(), 3);
  EXPECT_EQ(f->PlotName, "mine.crv");
  EXPECT_EQ(f->Caption(), caption);
  // Bytes of no text after a first curve: refused with the file and the
  // line, the bytes shown as '?' (control characters at its ends trimmed);
  // the curves stay.
  {
    TFileStream s(file, fmCreate);
    // The letter g is no hex digit, so the escape \xff ends before "garbage". Of the three odd
    // bytes the first two are control characters and get trimmed, and the third becomes the
    // question mark: "?garbage".
    const std::string t = std::string("continuum\n0 0\n1 1\n\x01\x02\xffgarbage\n");
    s.Write(t.data(), int64_t(t.size()));
  }
  msgs.Texts.clear();
  // One answer is enough this time. After the No above, the question about the changes does not
  // come again, although the edit to x = 3 is still in the editor.
  msgs.Answers = {platform::mrOk};
  EXPECT_FALSE(f->LoadFile(file));
  ASSERT_EQ(msgs.Texts.size(), 1u);
  EXPECT_NE(msgs.Texts[0].find(file), std::string::npos) << msgs.Texts[0];
  EXPECT_NE(msgs.Texts[0].find("the line: ?garbage"), std::string::npos) << msgs.Texts[0];
  ASSERT_EQ(f->ContinuumList()->Count(), 1);
  EXPECT_EQ(f->Continuum()->GetItem(1)->X(), 3);
  // A missing file: an information naming it.
  msgs.Texts.clear();
  EXPECT_FALSE(f->LoadFile(file + ".missing"));
  ASSERT_EQ(msgs.Texts.size(), 1u);
  EXPECT_NE(msgs.Texts[0].find(file + ".missing"), std::string::npos);
  std::filesystem::remove(file);
}

TEST_F(CurveEditorTest, CopyAndPasteThroughTheClipboard) {
  TCurveEditorFrm* f = NewForm();
  f->SetMultiCurves(true);
  curves::TContinuumList src;
  AddCurve(src, {{0, 0}, {1, 2, ctSpline}, {2, 1, ctSpline}});
  AddCurve(src, {{0, 5}, {1, 6}});
  f->EditContinuumList(src);
  f->vsTree->SetSelected(f->vsTree->Root(0), true);
  f->vsTree->SetSelected(f->vsTree->Root(1), true);
  f->miCopy->Click();
  const std::string text = Clipboard().AsText();
  ASSERT_NE(text.find("continuum"), std::string::npos);
  f->tbPaste->Click();
  // Pasting whole curves adds them at the end, so two copied curves make four and the copies are
  // roots 2 and 3. Copying these again must give the same text. Both curves together make a single
  // undo step.
  ASSERT_EQ(f->ContinuumList()->Count(), 4);
  ASSERT_EQ(f->vsTree->Count(), 4);
  f->vsTree->ClearSelection();
  f->vsTree->SetSelected(f->vsTree->Root(2), true);
  f->vsTree->SetSelected(f->vsTree->Root(3), true);
  f->miCopy->Click();
  EXPECT_EQ(Clipboard().AsText(), text);  // byte for byte
  EXPECT_EQ(f->fGrWin->UndoList.Count(), 2);
  // Node rows paste after the focused node.
  f->vsTree->ClearSelection();
  f->vsTree->SetSelected(f->vsTree->Root(1)->Child(1), true);
  f->miCopy->Click();
  // Pasting nodes depends on the focused row and the current curve, so both are set. The copied
  // node (1, 6) lands behind node 0 and becomes item 1, which brings the curve from 3 nodes to 4.
  f->vsTree->SetFocusedCell(f->vsTree->Root(0)->Child(0), 0);
  f->fGrWin->SetContinuum(f->ContinuumList()->GetItem(0));
  f->tbPaste->Click();
  ASSERT_EQ(f->ContinuumList()->GetItem(0)->Count(), 4);
  EXPECT_EQ(f->ContinuumList()->GetItem(0)->GetItem(1)->Y(), 6);
  // Text that holds no curves: 755; an empty clipboard: 742.
  TScriptedMessages msgs;
  Clipboard().SetAsText("no curves");
  f->tbPaste->Click();
  Clipboard().Clear();
  f->tbPaste->Click();
  ASSERT_EQ(msgs.Texts.size(), 2u);
  EXPECT_EQ(msgs.Texts[0], base::LocalisedStrings(755));
  EXPECT_EQ(msgs.Texts[1], base::LocalisedStrings(742));
  EXPECT_EQ(f->ContinuumList()->Count(), 4);
}

// ---- the mouse -------------------------------------------------------------------------

TEST_F(CurveEditorTest, HitTests) {
  auto g = Graph();
  g->XAxis->SetRanges(-1, 3, false);
  g->YAxis->SetRanges(-1, 1, false);
  // Pixels per unit of the y axis. It also serves the windows made in the loop below, since they
  // have the same size and the same ranges.
  const double sy = g->ScaleY();
  // Two nodes 1 pixel apart: the first in curve and node order is taken.
  auto* a = AddCurve(*g->Continuums, {{0, 0}, {1, 0}});
  // The offset is 1.2 pixels and not 1, so that the node does not fall back onto the same pixel
  // when its place is rounded.
  auto* b = AddCurve(*g->Continuums, {{1 + 1.2 / g->ScaleX(), 0}, {2, 0.5}});  // one pixel right
  int x, y;
  g->RealToScreen(1, 0, x, y);
  EXPECT_EQ(g->PointAt(x + 1, y + 2), a->GetItem(1));
  // Three pixels are too far for a node and two are near enough: this point is 3 from the node of
  // a and 2 from that of b, so b is found. The point 3 to the left has nothing in reach.
  EXPECT_EQ(g->PointAt(x + 3, y), b->GetItem(0));
  EXPECT_EQ(g->PointAt(x - 3, y), nullptr);
  // A horizontal segment at a height 3.0 and 3.01 pixels from the mouse.
  for (double d : {3.0, 3.01}) {
    SCOPED_TRACE(d);
    auto h = Graph();
    h->XAxis->SetRanges(-1, 3, false);
    h->YAxis->SetRanges(-1, 1, false);
    const int my = h->OfsTop() + h->GetPlotHeight() / 2;
    // The pixel row my is y = 1 - (my - top) / sy; the line lies d pixels above.
    const double yl = h->YAxis->Max() - (my - d - h->OfsTop()) / sy;
    auto* c = AddCurve(*h->Continuums, {{0, yl}, {2, yl}});
    int mx, unused;
    h->RealToScreen(1, 0, mx, unused);
    // For a segment the reach includes the 3 pixels themselves, while 3.01 is already a miss. The
    // foot of the perpendicular is stored in LastYprj in both cases, so a set value does not mean
    // that a segment was hit.
    EXPECT_EQ(h->CurveAt(mx, my), d == 3.0 ? c->GetItem(1) : nullptr);
    EXPECT_NEAR(h->LastYprj, yl, 1e-6);
  }
}

TEST_F(CurveEditorTest, TheFunctionRuleOfDragging) {
  curves::TContinuumList l;
  auto* c = AddCurve(l, {{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  // An inner node may go from its left neighbour's x, included, up to its right neighbour's,
  // excluded: node 1 may reach 0 but not 2. The end nodes are free on their outer side. The last
  // node may not stand on its left neighbour, so 2 is refused for node 3 and 2.01 allowed.
  struct {
    int Node;
    double X;
    bool Allowed;
  } cases[] = {
      {0, 1, false},   {0, 0.99, true},  {0, -5, true},   // the first node stays left of node 1
      {1, 0, true},    {1, 2, false},    {1, 1.5, true},  // onto the left neighbour: yes; the right: no
      {1, -0.1, false}, {3, 2, false},   {3, 2.01, true}, {3, 9, true},
  };
  for (const auto& k : cases)
    EXPECT_EQ(curvedata::FunctionDragAllowed(*c, k.Node, k.X), k.Allowed) << k.Node << " " << k.X;
}

TEST_F(CurveEditorTest, DraggingANodeWithTheMouse) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}));
  f->Show();
  ui::testing::Settle();
  TCurveEditorGraphs* g = f->fGrWin;
  // The view is fixed after the form has been shown and laid out, so the pixels worked out by px
  // stay right for the mouse events that follow.
  g->XAxis->SetRanges(-1, 4, false);
  g->YAxis->SetRanges(-1, 2, false);
  auto px = [g](double X, double Y) {
    int x, y;
    g->RealToScreen(X, Y, x, y);
    return std::pair{x, y};
  };
  TControl& pb = *g->PaintBox;
  // Node 1 dragged up: free in Y.
  auto [x1, y1] = px(1, 1);
  auto [tx, ty] = px(1.5, 1.8);
  ui::testing::MousePress(pb, mbLeft, {}, x1, y1);
  ui::testing::MouseMoveTo(pb, TShiftState{ssLeft}, tx, ty);
  ui::testing::MouseRelease(pb, mbLeft, {}, tx, ty);
  double rx, ry;
  // The expected place is read back from the pixel, since a whole pixel seldom stands for exactly
  // (1.5, 1.8). The whole drag makes one undo step, which with the snapshot of the hand-in gives
  // 2.
  g->CoordFromClientToReal(tx, ty, rx, ry);
  EXPECT_NEAR(f->Continuum()->GetItem(1)->X(), rx, 1e-12);
  EXPECT_NEAR(f->Continuum()->GetItem(1)->Y(), ry, 1e-12);
  EXPECT_EQ(f->fGrWin->UndoList.Count(), 2);
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(1), curvedata::pcX), FloatToStr(rx));
  // Past its right neighbour: refused, the node stays.
  auto [x2, y2] = px(f->Continuum()->GetItem(1)->X(), f->Continuum()->GetItem(1)->Y());
  // x = 2.5 lies beyond node 2 at x = 2. The refusal comes without a call to SetFunctionOnly, so
  // the function rule is what a new form starts with.
  auto [fx, fy] = px(2.5, 1);
  ui::testing::MousePress(pb, mbLeft, {}, x2, y2);
  ui::testing::MouseMoveTo(pb, TShiftState{ssLeft}, fx, fy);
  ui::testing::MouseRelease(pb, mbLeft, {}, fx, fy);
  EXPECT_NEAR(f->Continuum()->GetItem(1)->X(), rx, 1e-12);
}

TEST_F(CurveEditorTest, JoiningTheEndsOfAnOpenCurveAsks739) {
  for (int nodes : {4, 3}) {
    SCOPED_TRACE(nodes);
    TCurveEditorFrm* f = NewForm();
    f->fGrWin->SetFunctionOnly(false);
    curves::TContinuumList src;
    std::vector<TNode> n{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // With 3 the last corner is dropped and the curve ends at (2, 2). Dropping that end on the
    // first node must neither ask nor close the curve, while with 4 nodes it does both.
    n.resize(size_t(nodes));
    f->EditContinuum(*AddCurve(src, n));
    f->Show();
    ui::testing::Settle();
    TCurveEditorGraphs* g = f->fGrWin;
    g->XAxis->SetRanges(-1, 3, false);
    g->YAxis->SetRanges(-1, 3, false);
    int lx, ly, fx, fy;
    g->RealToScreen(n.back().X, n.back().Y, lx, ly);
    g->RealToScreen(0, 0, fx, fy);
    TScriptedMessages msgs;
    msgs.Answers = {platform::mrYes};
    ui::testing::MousePress(*g->PaintBox, mbLeft, {}, lx, ly);
    // The drop is 4 pixels off in both directions, so being near the first node is enough to join
    // the ends.
    ui::testing::MouseMoveTo(*g->PaintBox, TShiftState{ssLeft}, fx + 4, fy - 4);
    ui::testing::MouseRelease(*g->PaintBox, mbLeft, {}, fx + 4, fy - 4);
    EXPECT_EQ(msgs.Texts.size(), nodes == 4 ? 1u : 0u);
    EXPECT_EQ(f->Continuum()->Closed(), nodes == 4);
    TearDown();
  }
}

TEST_F(CurveEditorTest, ClickAndCtrlClickSelectSegments) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  f->Show();
  ui::testing::Settle();
  TCurveEditorGraphs* g = f->fGrWin;
  g->XAxis->SetRanges(-1, 4, false);
  g->YAxis->SetRanges(-1, 1, false);
  auto mid = [g](double X) {
    int x, y;
    g->RealToScreen(X, 0, x, y);
    return std::pair{x, y};
  };
  auto click = [g](std::pair<int, int> p, TShiftState s) {
    ui::testing::MousePress(*g->PaintBox, mbLeft, s, p.first, p.second);
    ui::testing::MouseRelease(*g->PaintBox, mbLeft, s, p.first, p.second);
  };
  curves::TCustomContinuum* c = f->Continuum();
  // The points lie in the middle of the segments, away from the nodes: x = 0.5 is on segment 1,
  // 1.5 on segment 2 and 2.5 on segment 3. Press and release at one place make a click and no
  // drag.
  click(mid(0.5), {});
  click(mid(2.5), TShiftState{ssCtrl});
  EXPECT_TRUE(c->GetItem(1)->Selected());
  EXPECT_TRUE(c->GetItem(3)->Selected());
  EXPECT_TRUE(f->vsTree->Selected(f->vsTree->Root(0)->Child(3)));
  // Ctrl-click on a selected segment deselects it and keeps the others.
  click(mid(2.5), TShiftState{ssCtrl});
  EXPECT_FALSE(c->GetItem(3)->Selected());
  EXPECT_TRUE(c->GetItem(1)->Selected());
  // A plain click selects only that segment.
  click(mid(1.5), {});
  EXPECT_FALSE(c->GetItem(1)->Selected());
  EXPECT_TRUE(c->GetItem(2)->Selected());
}

TEST_F(CurveEditorTest, ABandSelectsTheSegmentsWithBothEndsInside) {
  TCurveEditorFrm* f = NewForm();
  curves::TContinuumList src;
  f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  f->Show();
  ui::testing::Settle();
  TCurveEditorGraphs* g = f->fGrWin;
  g->XAxis->SetRanges(-1, 4, false);
  g->YAxis->SetRanges(-1, 1, false);
  f->Continuum()->GetItem(3)->SetSelected(true);  // outside the band: deselected
  int x1, y1, x2, y2;
  g->RealToScreen(-0.5, 0.5, x1, y1);
  g->RealToScreen(2.5, -0.5, x2, y2);  // nodes 0..2 inside, node 3 outside
  TControl& pb = *g->PaintBox;
  // Ctrl with the left button on empty space starts the band.
  ui::testing::MousePress(pb, mbLeft, TShiftState{ssCtrl}, x1, y1);
  EXPECT_TRUE(g->SelectingMode);
  // The shift state of a move has to name the held left button as well as Ctrl, as a real drag
  // would.
  ui::testing::MouseMoveTo(pb, TShiftState{ssLeft, ssCtrl}, x2, y2);
  ui::testing::MouseRelease(pb, mbLeft, TShiftState{ssCtrl}, x2, y2);
  curves::TCustomContinuum* c = f->Continuum();
  EXPECT_TRUE(c->GetItem(1)->Selected());
  EXPECT_TRUE(c->GetItem(2)->Selected());
  EXPECT_FALSE(c->GetItem(3)->Selected());  // half inside
  EXPECT_FALSE(g->SelectingMode);
  EXPECT_TRUE(f->vsTree->Selected(f->vsTree->Root(0)->Child(2)));
  EXPECT_FALSE(f->vsTree->Selected(f->vsTree->Root(0)->Child(3)));
  // The band button switches the mode on and off.
  g->tbSelectMode->Click();
  EXPECT_TRUE(g->tbSelectMode->Down());
  g->tbSelectMode->Click();
  EXPECT_FALSE(g->tbSelectMode->Down());
}

// The table covers where a new node goes and which kind it gets. Combo item 1 is the spline. In
// front of the first node the old first node turns into a spline too, because the new segment ends
// there. A split segment keeps its line kind whatever the combo box says, and a free curve grows
// at the nearer end.
TEST_F(CurveEditorTest, DoubleClickCreatesNodes) {
  struct {
    const char* Name;
    bool FunctionOnly;
    double X, Y;          // where the double click is
    int Combo;            // the combo box item (-1: no kind)
    std::vector<double> Xs;  // the node abscissae afterwards
    std::vector<int> Kinds;
  } cases[] = {
      {"function, left of the first node", true, -1, 0.5, 1, {-1, 0, 1, 2}, {ctSpline, ctSpline, ctLine, ctLine}},
      {"function, right of the last node", true, 3, 0.5, 1, {0, 1, 2, 3}, {ctLine, ctLine, ctLine, ctSpline}},
      {"function, between: the split segment keeps its kind", true, 1.5, 0.5, 1, {0, 1, 1.5, 2},
       {ctLine, ctLine, ctLine, ctLine}},
      {"no kind chosen: nothing", true, 3, 0.5, -1, {0, 1, 2}, {ctLine, ctLine, ctLine}},
      {"free curve, near the last node", false, 2.5, 1, 1, {0, 1, 2, 2.5}, {ctLine, ctLine, ctLine, ctSpline}},
      {"free curve, near the first node", false, -0.5, 1, 1, {-0.5, 0, 1, 2}, {ctSpline, ctSpline, ctLine, ctLine}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    TCurveEditorFrm* f = NewForm();
    f->fGrWin->SetFunctionOnly(k.FunctionOnly);
    curves::TContinuumList src;
    f->EditContinuum(*AddCurve(src, {{0, 0}, {1, 1}, {2, 0}}));
    f->Show();
    ui::testing::Settle();
    TCurveEditorGraphs* g = f->fGrWin;
    g->XAxis->SetRanges(-2, 4, false);
    g->YAxis->SetRanges(-2, 4, false);
    f->CurveTypeComboBox->SetItemIndex(k.Combo);
    int px, py;
    g->RealToScreen(k.X, k.Y, px, py);
    // OnDblClick carries no position, so the click before it has to bring the mouse to the place,
    // just as a real double click does.
    ui::testing::MousePress(*g->PaintBox, mbLeft, {}, px, py);
    ui::testing::MouseRelease(*g->PaintBox, mbLeft, {}, px, py);
    g->PaintBox->OnDblClick(g->PaintBox);
    curves::TCustomContinuum* c = f->ContinuumList()->GetItem(0);
    ASSERT_EQ(c->Count(), int(k.Xs.size()));
    double rx, ry;
    g->CoordFromClientToReal(px, py, rx, ry);
    for (int i = 0; i < c->Count(); ++i) {
      // The abscissa of the new node is the one the clicked pixel stands for, not the exact number
      // in the table. The old nodes must keep theirs. Comparing with == works because both numbers
      // are written alike in the table.
      const double want = k.Xs[size_t(i)] == k.X ? rx : k.Xs[size_t(i)];
      EXPECT_NEAR(c->GetItem(i)->X(), want, 1e-12) << i;
      EXPECT_EQ(KindAt(c, i), k.Kinds[size_t(i)]) << i;
    }
    EXPECT_EQ(f->vsTree->Root(0)->Count(), c->Count());
    TearDown();
  }
}

}  // namespace
