// What a person sees on a screen of the test's own (Xvfb with a window
// manager, read back through the X server): the element page's plots take
// the page's width with a legend, its current values are whole, and the
// tool bars of the main windows show icons. The grabs are written under the
// build folder for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/ui/IconsUnit.h"
#include "cad/windows/ElemPlotForm.h"
#include "graphs/variables/DragDropGraphs.h"
#include "linan/ui/FreqRootForm.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/tools/TextEditor.h"
#include "sim/core/MainObject.h"

using namespace zq;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

bool Shown(ui::TControl& C) {
  uit::TRealDisplay::WaitFor([&] { return C.Widget()->isVisible() && C.Widget()->window()->isActiveWindow(); }, 3000);
  // Let the window manager and the program finish drawing.
  uit::TRealDisplay::WaitFor([] { return false; }, 400);
  return C.Widget()->isVisible();
}

QImage ScreenOf(ui::TControl& C) { return gDisplay->Grab().copy(uit::ScreenRect(*C.Widget())); }

// A pixel of a curve: saturated, neither the plot's white, greys nor black.
bool Coloured(QRgb P) {
  const int mx = std::max({qRed(P), qGreen(P), qBlue(P)}), mn = std::min({qRed(P), qGreen(P), qBlue(P)});
  return mx - mn > 60;
}

class OnScreen : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
    ShellTest::SetUp();
    if (!sim::MainObject) sim::InitMainObjectUnit();
    OldTimes = sim::MainObject->TimeArray;
    OldIcons = base::IconsDataModule;
    Icons = std::make_unique<base::TIconsDataModule>(nullptr);
    base::IconsDataModule = Icons.get();
  }
  void TearDown() override {
    if (!gDisplay) return;
    sim::MainObject->TimeArray = OldTimes;
    base::IconsDataModule = OldIcons;
    Icons.reset();
    ShellTest::TearDown();
  }
  std::vector<float> OldTimes;
  std::unique_ptr<base::TIconsDataModule> Icons;
  base::TIconsDataModule* OldIcons = nullptr;
};

}  // namespace

TEST_F(OnScreen, TheElementPageDrawsItsCurvesAcrossThePageWithALegendAndWholeValues) {
  model::TZQMBSObject model;
  model::TBody* body = model.AddBody("Rod");
  std::unique_ptr<TStringList> groups(body->ResultVariableList());
  int rows = 0;
  for (int g = 0; g < groups->Count(); ++g) {
    rows += static_cast<TStringList*>(groups->Objects(g))->Count();
    delete groups->Objects(g);
  }
  // Two seconds of a swing: each result its own sine.
  std::vector<float> times;
  for (int j = 0; j <= 200; ++j) times.push_back(0.01f * float(j));
  body->SetNResults(rows);
  for (int r = 0; r < rows; ++r) {
    auto& v = body->Results[size_t(r)];
    for (float t : times) v.push_back(float((1 + r % 3) * std::sin(3.0 * t + r) - 0.000123 * r));
  }
  sim::MainObject->TimeArray = times;

  auto page = std::make_unique<cad::TElemPlotForm>(nullptr);
  page->SetCaption("Rod");
  page->SetBounds(40, 40, 900, 560);
  page->Show();
  page->SetCurrentData(body);
  ASSERT_TRUE(Shown(*page));
  graphs::TZQDragDropGraphs& graph = *page->GrWindow;
  const QImage plot = ScreenOf(*graph.PaintBox);
  uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*page->Widget()).adjusted(-4, -30, 4, 4)), "element_page_plots_on_screen");
  // The plot is as wide as the page, and its curves run across it.
  EXPECT_GE(plot.width(), page->tcPlots->ClientWidth() - 8);
  int columns = 0;
  for (int x = 0; x < plot.width(); ++x)
    for (int y = 0; y < plot.height(); ++y)
      if (Coloured(plot.pixel(x, y))) {
        ++columns;
        break;
      }
  EXPECT_GE(columns, plot.width() * 7 / 10) << columns << " of " << plot.width();
  // The ordinate's numbers stand left of the plot area, one per grid line.
  EXPECT_GE(graph.OfsLeft(), 25);
  const QRect strip(0, graph.OfsTop(), std::max(0, graph.OfsLeft() - 4),
                    plot.height() - graph.OfsTop() - graph.OfsBottom());
  EXPECT_GE(uit::TextRowsOn(plot, strip, plot.pixel(1, plot.height() / 2), 60), 3);
  // The legend: its box in the tooltip colour at the plot's upper right,
  // tall enough for the nine curves' rows.
  const ui::TRect r = graph.Legend()->LegendRect;
  ASSERT_GT(r.Width(), 0);
  EXPECT_GT(r.Left, plot.width() / 3);
  const QRgb inside = plot.pixel(r.Left + 3, r.Bottom - 3);
  EXPECT_GT(qRed(inside), 230);
  EXPECT_GT(qGreen(inside), 230);
  EXPECT_GE(r.Height(), 9 * 12);

  // The current values: every text whole in its cell, on the screen.
  page->PageControl->SelectByUser(page->tsCurrent->PageIndex());
  page->Refresh();
  uit::TRealDisplay::WaitFor([] { return false; }, 400);
  uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*page->Widget()).adjusted(-4, -30, 4, 4)), "element_page_values_on_screen");
  ui::TStringGrid& grid = *page->sgResults;
  ui::TBitmap probe(10, 10);
  probe.Canvas().Font.Assign(grid.Font());
  for (int row = 1; row < grid.RowCount(); ++row) {
    EXPECT_LE(probe.Canvas().TextWidth(grid.Cells(1, row)) + 8, grid.ColWidths(1)) << grid.Cells(1, row);
    EXPECT_LE(grid.ColWidths(0) + grid.ColWidths(1), uit::ScreenRect(*grid.Widget()).width());
  }
}

TEST_F(OnScreen, RoundOffAboutZeroOnTheElementPageIsDrawnFlat) {
  // A body at rest: its results are a run's round-off, 1e-11 about zero.
  model::TZQMBSObject model;
  model::TBody* body = model.AddBody("Rest");
  std::unique_ptr<TStringList> groups(body->ResultVariableList());
  int rows = 0;
  for (int g = 0; g < groups->Count(); ++g) {
    rows += static_cast<TStringList*>(groups->Objects(g))->Count();
    delete groups->Objects(g);
  }
  std::vector<float> times;
  for (int j = 0; j <= 200; ++j) times.push_back(0.01f * float(j));
  body->SetNResults(rows);
  for (int r = 0; r < rows; ++r)
    for (float t : times) body->Results[size_t(r)].push_back(float(1e-11 * std::sin(40.0 * t + r)));
  sim::MainObject->TimeArray = times;

  auto page = std::make_unique<cad::TElemPlotForm>(nullptr);
  page->SetCaption("Rest");
  page->SetBounds(40, 40, 900, 560);
  page->Show();
  page->SetCurrentData(body);
  ASSERT_TRUE(Shown(*page));
  graphs::TZQDragDropGraphs& graph = *page->GrWindow;
  const QImage plot = ScreenOf(*graph.PaintBox);
  uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*page->Widget()).adjusted(-4, -30, 4, 4)), "element_page_round_off");
  // The swing of 2e-11 takes a few pixel rows of the plot, not its height
  // (looked for clear of the ordinate's labels, which may reach a few
  // pixels over the plot's left edge).
  int top = plot.height(), bottom = -1;
  for (int y = 0; y < plot.height(); ++y)
    for (int x = graph.OfsLeft() + 12; x < plot.width() / 2; ++x)
      if (Coloured(plot.pixel(x, y))) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(bottom, 0) << "no curve drawn";
  EXPECT_LE(bottom - top, (plot.height() - graph.OfsTop() - graph.OfsBottom()) / 20) << top << ".." << bottom;
  // And its numbers are there.
  const QRect strip(0, graph.OfsTop(), std::max(0, graph.OfsLeft() - 4),
                    plot.height() - graph.OfsTop() - graph.OfsBottom());
  EXPECT_GE(uit::TextRowsOn(plot, strip, plot.pixel(1, plot.height() / 2), 60), 3);
}

TEST_F(OnScreen, TheToolBarsShowIcons) {
  struct TCase {
    const char* Shot;
    std::unique_ptr<ui::TForm> Form;
  };
  TCase cases[] = {
      {"tool_bar_text_editor_on_screen", std::make_unique<shell::TEdit_Main>(nullptr)},
      {"tool_bar_analysis_on_screen", std::make_unique<linan::TFreqRootForm>(nullptr)},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Shot);
    c.Form->SetBounds(60, 60, 520, 200);
    c.Form->Show();
    ASSERT_TRUE(Shown(*c.Form));
    uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*c.Form->Widget()).adjusted(-4, -30, 4, 4)), c.Shot);
    // Each visible button shows a picture (greyed when the button is
    // disabled): pixels unlike the button's face, where a blank button would
    // show its face only.
    int buttons = 0;
    for (int i = 0; i < c.Form->ComponentCount(); ++i) {
      auto* b = dynamic_cast<ui::TSpeedButton*>(c.Form->Components(i));
      if (!b || !b->Visible() || b->Width() < 16 || !b->Parent() || !b->Widget()->isVisible()) continue;
      auto* tool = dynamic_cast<ui::TToolButton*>(b);
      if (tool && (tool->Style() == ui::tbsDivider || tool->Style() == ui::tbsSeparator)) continue;
      if (!dynamic_cast<ui::TToolBar*>(b->Parent()) && b->Parent()->Name() != "SpeedBar") continue;
      ++buttons;
      const QImage face = ScreenOf(*b);
      const int backdrop = qGray(face.pixel(1, 1));
      int ink = 0;
      for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
          if (std::abs(qGray(face.pixel(x, y)) - backdrop) > 40) ++ink;
      EXPECT_GE(ink, 12) << b->Name();
    }
    EXPECT_GE(buttons, 5);
    c.Form->Hide();
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
