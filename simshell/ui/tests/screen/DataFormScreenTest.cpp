// The parameter data-set form and the terrain form as a person uses them,
// on an X server of the test's own with a window manager: a value typed into
// the real grid, a table pasted with Ctrl+V, the row plot chosen from the
// plot button's menu; a terrain chosen from the list and its pressure-
// sinkage curve plotted.

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "base/ui/BaseWindows.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "model/data/DataSets.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/contact/pointsets/BekkerSoil.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/TerrainDataForm.h"

using namespace zq;
using namespace zq::simshell;
namespace uit = zq::ui::testing;

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

namespace {

// Two reals (the first with more digits than the grid shows) and a table.
class TScreenSet : public model::TCustomDataSet {
 public:
  TScreenSet() : model::TCustomDataSet(nullptr) {
    SetNReal(2);
    SetNTableData(1);
  }
  void InitData(int Index, model::TCustomData* Item) override {
    Item->SaveName = "k" + std::to_string(Index);
    Item->DisplayName = Index == 0 ? "Mass" : "Stiffness";
    if (dynamic_cast<model::TTableData*>(Item)) Item->DisplayName = "Force table";
    Item->Dimension = 1;
  }
};

QPoint CellCentre(base::TZQStringGrid& G, int Col, int Row) {
  QTableWidget* t = G.Table();
  return t->viewport()->mapToGlobal(t->visualRect(t->model()->index(Row, Col)).center());
}

bool ClickControl(ui::TControl& C) { return gDisplay->Click(uit::ScreenRect(*C.Widget()).center()); }

// The graph windows open now.
template <class T>
std::vector<T*> Windows() {
  std::vector<T*> v;
  for (ui::TCustomForm* f : ui::Screen().Forms)
    if (auto* w = dynamic_cast<T*>(f)) v.push_back(w);
  return v;
}

QImage Around(ui::TControl& C) { return gDisplay->Grab().copy(uit::ScreenRect(*C.Widget()).adjusted(-4, -30, 4, 4)); }

}  // namespace

TEST(DataFormScreen, TypingPastingAndPlottingWithRealInput) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  TScreenSet set;
  set.SetRealValues(0, 1.234567891234);
  set.SetRealValues(1, 500);
  TCustomDataForm f(nullptr);
  f.SetBounds(20, 20, 560, 520);
  f.SetData(&set);
  f.Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f.Widget()->isVisible() && f.Widget()->isActiveWindow(); }));
  uit::Settle();

  // A value typed into the second real.
  ASSERT_TRUE(gDisplay->Click(CellCentre(*f.sgRealData, 1, 2)));
  uit::Settle();
  ASSERT_TRUE(gDisplay->XDoTool({"type", "--delay", "30", "750.5"}));
  ASSERT_TRUE(gDisplay->Key("Return"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return set.GetRealValues(1) == 750.5; })) << set.GetRealValues(1);
  // The untouched first value keeps every digit.
  EXPECT_EQ(set.GetRealValues(0), 1.234567891234);

  // A 3 x 4 table pasted into the table grid.
  ui::Clipboard().SetAsText("0\t10\t20\t30\r\n1\t2\t4\t6\r\n2\t3\t5\t9");
  ASSERT_TRUE(gDisplay->Click(CellCentre(*f.sgVariables, 1, 1)));
  uit::Settle();
  ASSERT_TRUE(gDisplay->Key("ctrl+v"));
  model::TTableData& T = *set.GetTData(0);
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return T.DataRowCount() == 3 && T.DataColCount() == 4; }));
  EXPECT_EQ(T.Table[2][3], 9);
  uit::Settle();
  EXPECT_EQ(f.sgVariables->Cells(3, 2), "9");
  uit::SaveShot(Around(f), "data_form_screen_pasted");

  // A number typed into the table goes into it.
  ASSERT_TRUE(gDisplay->Click(CellCentre(*f.sgVariables, 2, 1)));
  uit::Settle();
  ASSERT_TRUE(gDisplay->XDoTool({"type", "--delay", "30", "4.5"}));
  ASSERT_TRUE(gDisplay->Key("Return"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return T.Table[1][2] == 4.5; })) << T.Table[1][2];

  // The plot button's menu, its first command chosen by keys.
  const size_t before = Windows<graphs::TZQFilterGraphs>().size();
  // Once the menu shows, its first command is chosen by keys.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!f.puTablePlot->QtMenu() || !f.puTablePlot->QtMenu()->isVisible()) return;
    poll.stop();
    gDisplay->Key("Down");
    gDisplay->Key("Return");
  });
  poll.start(100);
  ASSERT_TRUE(ClickControl(*f.btnDrawData));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return Windows<graphs::TZQFilterGraphs>().size() == before + 1; }));
  graphs::TZQFilterGraphs* plot = Windows<graphs::TZQFilterGraphs>().back();
  ASSERT_EQ(plot->Count(), 2);  // one curve per data row
  results::TSingleArray x, y;
  plot->Vars(1)->GetValues(x, y);
  ASSERT_EQ(x.size(), 101u);
  // Row 2: 3, 5, 9 at 10, 20, 30: at 25 halfway between 5 and 9.
  EXPECT_NEAR(y[75], 7, 1e-5);
  plot->SetBounds(600, 20, 520, 400);
  plot->Show();
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  uit::Settle();
  uit::SaveShot(Around(*plot), "data_form_screen_row_plot");
  delete plot;
}

TEST(DataFormScreen, ATerrainChosenAndPlotted) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  TTerrainDataForm::TerrainFile = std::string(ZQ_SOURCE_DIR) + "/data/TerrainValues.txt";
  sim::TBekkerData soil;
  TTerrainDataForm f(nullptr);
  f.SetBounds(20, 20, 560, 400);
  f.SetData(&soil);
  f.Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f.Widget()->isVisible() && f.Widget()->isActiveWindow(); }));
  uit::Settle();
  // The list opened by a click; the first terrain ("Dry sand (LLL)") chosen.
  ASSERT_TRUE(ClickControl(*f.cbTerrainList));
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 400);
  ASSERT_TRUE(gDisplay->Key("Home"));
  ASSERT_TRUE(gDisplay->Key("Return"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return soil.DataName == "Dry sand (LLL)"; })) << soil.DataName;
  EXPECT_FLOAT_EQ(float(soil.N()), 1.1f);
  EXPECT_EQ(f.edDataName->Text(), "Dry sand (LLL)");
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 400);
  ASSERT_TRUE(ClickControl(*f.btnShowPlot));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f.PlotWindow && f.PlotWindow->Count() == 1; }));
  results::TSingleArray x, y;
  f.PlotWindow->Vars(0)->GetValues(x, y);
  ASSERT_EQ(y.size(), 501u);
  // (kc / 0.1 + kphi) z^n at z = 0.1 (i = 500).
  EXPECT_NEAR(y[500], (float(0.99) / 0.1 + float(1528.43)) * std::pow(0.1, double(float(1.1))), 1e-2);
  uit::Settle();
  uit::SaveShot(Around(f), "terrain_form_screen");
  f.PlotWindow->SetBounds(600, 20, 520, 400);
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  uit::SaveShot(Around(*f.PlotWindow), "terrain_form_screen_plot");
  TTerrainDataForm::TerrainFile.clear();
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  base::InstallBaseWindows();
  return RUN_ALL_TESTS();
}
