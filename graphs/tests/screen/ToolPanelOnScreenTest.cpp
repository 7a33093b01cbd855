// The sliding tool panel of the graph windows and the curve editor's band
// selection as a person uses them: the pointer crosses the strip along the
// top of the graph with no button held, the panel slides in, its buttons
// take real clicks, and a band dragged with the real mouse selects the
// segments whose both ends lie inside it. Pictures come from the X server.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/tests/screen/ScreenOfTheTests.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
namespace uit = zq::ui::testing;

namespace {

void Pause(int Ms) { uit::TRealDisplay::WaitFor([] { return false; }, Ms); }

bool MoveTo(uit::TRealDisplay& D, QPoint P) {
  return D.XDoTool({"mousemove", std::to_string(P.x()), std::to_string(P.y())});
}

QPoint Centre(ui::TControl& C) { return uit::ScreenRect(*C.Widget()).center(); }

// A picture of the window with its frame, for a person to look at.
void SaveWindowShot(uit::TRealDisplay& D, QWidget* W, const std::string& Name) {
  const QImage shot = D.Grab();
  ASSERT_FALSE(shot.isNull());
  EXPECT_FALSE(uit::SaveShot(shot.copy(uit::ScreenRect(*W->window()).adjusted(-2, -30, 2, 2)), Name).empty());
}

// The pointer goes to the middle of the graph, then onto the strip along
// its top (no button held): the panel slides in and settles at the top.
void SlideThePanelIn(uit::TRealDisplay& D, TZQCustomGraphs& G) {
  ASSERT_TRUE(MoveTo(D, Centre(*G.PaintBox)));
  Pause(300);
  ASSERT_FALSE(G.PanelTools->Visible()) << "the panel shows before the pointer reached the strip";
  const QRect strip = uit::ScreenRect(*G.PanelSencetive->Widget());
  ASSERT_EQ(strip.height(), 3);
  ASSERT_TRUE(MoveTo(D, QPoint(strip.center().x() - 40, strip.top() + 1)));
  ASSERT_TRUE(MoveTo(D, QPoint(strip.center().x(), strip.top() + 1)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return G.PanelTools->Visible() && G.PanelTools->Top() == 1; }))
      << "the panel did not slide in";
  // It came down step by step from above the window's edge.
  ASSERT_FALSE(G.SlideSteps().empty());
  EXPECT_LT(G.SlideSteps().front(), 0);
  EXPECT_EQ(G.SlideSteps().back(), 1);
}

struct TGraphWindowCase {
  const char* Name;
  // Makes the window shown at 900 × 520; the graph window of it.
  std::function<ui::TCustomForm*(TZQCustomGraphs*& Graph)> Make;
};

TEST(GraphToolPanelOnScreen, ThePointerOnTheTopStripSlidesThePanelInAndItsButtonsTakeClicks) {
  uit::TRealDisplay* d = screentests::Display();
  if (!d) GTEST_SKIP() << "no screen of the test's own: " << screentests::WhyNoDisplay();
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  const TGraphWindowCase cases[] = {
      {"graph_window",
       [](TZQCustomGraphs*& Graph) -> ui::TCustomForm* {
         auto* w = new TZQVarGraphs(nullptr);
         Graph = w;
         return w;
       }},
      {"curve_editor",
       [](TZQCustomGraphs*& Graph) -> ui::TCustomForm* {
         auto* f = new TCurveEditorFrm(nullptr);
         curves::TContinuumList src;
         curves::TCustomContinuum* c = src.AddNew();
         c->Add(new curves::TLine(0.0, 0.0));
         c->Add(new curves::TLine(1.0, 1.0));
         c->Add(new curves::TLine(2.0, 0.5));
         f->EditContinuum(*c);
         Graph = f->fGrWin;
         return f;
       }},
  };
  for (const TGraphWindowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZQCustomGraphs* g = nullptr;
    ui::TCustomForm* form = c.Make(g);
    QPointer<QWidget> guard = form->Widget();
    form->SetClientSize(900, 520);
    form->Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return form->Widget()->isVisible(); }));
    Pause(500);
    SlideThePanelIn(*d, *g);
    // The pin takes a real click: the panel is docked and stays when the
    // pointer leaves it.
    ASSERT_TRUE(d->Click(Centre(*g->tbLocked)));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return g->PanelLocked(); })) << "the pin took no click";
    EXPECT_TRUE(g->tbLocked->Down());
    ASSERT_TRUE(MoveTo(*d, Centre(*g->PaintBox)));
    Pause(600);
    EXPECT_TRUE(g->PanelTools->Visible()) << "a docked panel went away";
    SaveWindowShot(*d, form->Widget(), std::string("tool_panel_") + c.Name);
    // A second click floats it again; leaving it then pulls it up.
    ASSERT_TRUE(d->Click(Centre(*g->tbLocked)));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !g->PanelLocked(); }));
    ASSERT_TRUE(MoveTo(*d, Centre(*g->PaintBox) + QPoint(0, 100)));
    EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return !g->PanelTools->Visible(); }))
        << "the floating panel stayed after the pointer left it";
    // The zoom-box button takes a click too: the window waits for a frame.
    SlideThePanelIn(*d, *g);
    ASSERT_TRUE(d->Click(Centre(*g->tbFrameSelect)));
    EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return g->Mode() == gaFrameSelect; }))
        << "the zoom-box button took no click";
    if (guard) delete form;
    Pause(200);
  }
}

// ---- the band selection of the curve editor

class CurveBandOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    d = screentests::Display();
    if (!d) GTEST_SKIP() << "no screen of the test's own: " << screentests::WhyNoDisplay();
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    form = new TCurveEditorFrm(nullptr);
    guard = form->Widget();
    // Five nodes: the band below takes in nodes 1 and 2 only.
    curves::TContinuumList src;
    curves::TCustomContinuum* c = src.AddNew();
    c->Add(new curves::TLine(0.0, 0.0));
    c->Add(new curves::TLine(1.0, 1.0));
    c->Add(new curves::TLine(2.0, 1.2));
    c->Add(new curves::TLine(3.0, 2.0));
    c->Add(new curves::TLine(4.0, 0.5));
    form->EditContinuum(*c);
    form->SetClientSize(900, 520);
    form->Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([this] { return form->Widget()->isVisible(); }));
    Pause(500);
    g = form->fGrWin;
  }
  void TearDown() override {
    if (guard) delete form;
  }
  // The screen point of a point in axis units.
  QPoint Screen(double X, double Y) {
    int x = 0, y = 0;
    g->RealToScreen(X, Y, x, y);
    return uit::ScreenRect(*g->PaintBox->Widget()).topLeft() + QPoint(x, y);
  }
  bool Selected(int Segment) { return form->Continuum()->GetItem(Segment)->Selected(); }
  uit::TRealDisplay* d = nullptr;
  TCurveEditorFrm* form = nullptr;
  TCurveEditorGraphs* g = nullptr;
  QPointer<QWidget> guard;
};

TEST_F(CurveBandOnScreen, TheBandSelectsTheSegmentsWithBothEndsInsideStartedByTheButtonOrCtrl) {
  struct TWay {
    const char* Name;
    bool Button;  // the band button on the tool panel, else Ctrl held at the press
    int Before1, Before2;  // segments selected before the band
  };
  // With the button, segments 1 and 3 are selected before: each has one end
  // inside the band and is deselected by it. A Ctrl press inside the box of
  // a selection would move the selection instead, so there segment 4 (wholly
  // outside, its box away from the press) is the one selected before.
  for (const TWay way : {TWay{"button", true, 1, 3}, TWay{"ctrl", false, 4, 4}}) {
    SCOPED_TRACE(way.Name);
    curves::TCustomContinuum* c = form->Continuum();
    for (int i = 0; i < c->Count(); ++i) c->GetItem(i)->SetSelected(i == way.Before1 || i == way.Before2);
    g->Refresh();
    Pause(300);
    if (way.Button) {
      SlideThePanelIn(*d, *g);
      ASSERT_TRUE(d->Click(Centre(*g->tbSelectMode)));
      ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return g->Mode() == gaObjectsSelect; }))
          << "the band button took no click";
      EXPECT_TRUE(g->tbSelectMode->Down());
    }
    // The band from (0.5, 0.8) to (2.5, 1.5) in axis units: nodes 1 (1, 1)
    // and 2 (2, 1.2) inside; nodes 0 (0, 0) and 3 (3, 2) outside.
    const QPoint from = Screen(0.5, 0.8), to = Screen(2.5, 1.5);
    ASSERT_TRUE(MoveTo(*d, from));
    Pause(700);  // the floating panel goes up once the pointer left it
    if (!way.Button) ASSERT_TRUE(d->XDoTool({"keydown", "ctrl"}));
    ASSERT_TRUE(d->XDoTool({"mousedown", "1"}));
    if (!way.Button) ASSERT_TRUE(d->XDoTool({"keyup", "ctrl"}));
    for (int k = 1; k <= 8; ++k)
      ASSERT_TRUE(MoveTo(*d, from + (to - from) * k / 8));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return g->SelectingMode && Selected(2); })) << "no band under way";
    Pause(300);
    const QImage during = d->Grab();
    EXPECT_FALSE(Selected(1));
    EXPECT_FALSE(Selected(3));
    EXPECT_FALSE(Selected(4));
    ASSERT_TRUE(d->XDoTool({"mouseup", "1"}));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !g->SelectingMode; }));
    Pause(300);
    const QImage after = d->Grab();
    // The band ended: plain mode, the button up, only segment 2 selected.
    EXPECT_EQ(g->Mode(), gaMouseMove);
    EXPECT_FALSE(g->tbSelectMode->Down());
    for (int i = 1; i < c->Count(); ++i) EXPECT_EQ(Selected(i), i == 2) << "segment " << i;
    // The band showed on the screen while dragging and is gone after: its
    // top edge (the row of y = 1.5) differs along its length between the
    // two pictures.
    ASSERT_FALSE(during.isNull());
    ASSERT_FALSE(after.isNull());
    const int top = std::min(from.y(), to.y());
    int differing = 0;
    for (int x = std::min(from.x(), to.x()) + 4; x < std::max(from.x(), to.x()) - 4; ++x)
      if (during.pixel(x, top) != after.pixel(x, top)) ++differing;
    EXPECT_GT(differing, std::abs(to.x() - from.x()) / 6) << "no band on the screen";
    const QRect window = uit::ScreenRect(*form->Widget()->window()).adjusted(-2, -30, 2, 2);
    EXPECT_FALSE(uit::SaveShot(during.copy(window), std::string("curve_band_during_") + way.Name).empty());
    EXPECT_FALSE(uit::SaveShot(after.copy(window), std::string("curve_band_after_") + way.Name).empty());
  }
}

}  // namespace
