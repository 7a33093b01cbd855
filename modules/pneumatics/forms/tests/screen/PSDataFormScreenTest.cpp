// The pneumatics editor as a person uses it, on an X server of the test's
// own with a window manager: in the sample of an air spring over a block,
// the person deletes the sample's system, adds one, gives it a tank at
// 0.3 MPa, joins the tank to the air spring by a line through the node
// picker and saves the configuration; zqrun then runs the model with it:
// the tank starts at its pressure with the air of the gas law, and the air
// of the system is kept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "base/ui/BaseWindows.h"
#include "base/ui/ZQComps.h"
#include "forms/ElemListFrm.h"
#include "graphs/filter/FilterGraphs.h"
#include "model/elements/Identifiers.h"
#include "modules/pneumatics/network/PSValves.h"
#include "graphics/GraphicObject.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/forms/PSDataForm.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"
#include "sim/core/KinematicFunctions.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace uit = zq::ui::testing;
namespace fs = std::filesystem;

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool ClickControl(ui::TControl& C) { return gDisplay->Click(uit::ScreenRect(*C.Widget()).center()); }

QPoint CellCentre(base::TZQStringGrid& G, int Col, int Row) {
  QTableWidget* t = G.Table();
  return t->viewport()->mapToGlobal(t->visualRect(t->model()->index(Row, Col)).center());
}

QPoint TabCentre(ui::TPageControl& P, int Index) {
  QTabBar* bar = P.Tabs()->tabBar();
  return bar->mapToGlobal(bar->tabRect(Index).center());
}

// The picker's entry Text (below an expanded branch), on the screen.
bool PickerEntry(TPSDataForm& F, const std::string& Text, QPoint& At) {
  forms::TElemListFrm* picker = F.ElemListForm;
  if (!picker || !picker->Widget()->isVisible()) return false;
  QTreeWidget* tree = picker->TreeView1->Tree();
  const auto items = tree->findItems(QString::fromStdString(Text), Qt::MatchExactly | Qt::MatchRecursive);
  if (items.isEmpty()) return false;
  const QRect r = tree->visualItemRect(items.front());
  if (r.isEmpty()) return false;
  At = tree->viewport()->mapToGlobal(r.center());
  return true;
}

// Double-clicks an end cell of the line and picks Entry in the picker. The
// editor waits inside the double click until the picker is gone, so the
// entry is clicked from a timer that runs within that wait.
void PickNode(TPSDataForm& F, int Col, const std::string& Entry, const std::string& Shot) {
  bool clicked = false;
  int polls = 0;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QPoint at;
    if (++polls > 200) {
      poll.stop();
      if (F.ElemListForm) F.ElemListForm->Close();
      return;
    }
    if (clicked || !PickerEntry(F, Entry, at)) return;
    poll.stop();
    uit::Settle();
    if (!Shot.empty()) uit::SaveShot(gDisplay->Grab(), Shot);
    clicked = gDisplay->Click(at);
  });
  poll.start();
  ASSERT_TRUE(gDisplay->DoubleClick(CellCentre(*F.sgLineSet, Col, 1)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return clicked && F.ElemListForm == nullptr; }, 12000)) << Entry;
  poll.stop();
}

TEST(PSDataFormScreen, APersonBuildsATankLineAndSpringThatZqrunRuns) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  const char* zqrun = std::getenv("ZQ_ZQRUN");
  if (!zqrun) GTEST_SKIP() << "ZQ_ZQRUN is not set";
  graphics::InstallModelGraphicObjects();
  results::InitVariableInfoUnit();
  sim::InstallModelRunPasses();
  InitPneumaticsUnit();
  InitAirSpringUnit();
  const fs::path root = fs::temp_directory_path() / ("zq-ps-screen-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AirSpringTankModel", root / "AirSpringTankModel");
  const fs::path dir = root / "AirSpringTankModel";
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
  sim::ModelFolder = dir.string();
  sim::ModelName = "AirSpringTankModel";
  const fs::path icf = dir / "AirSpringTankModel.icf";
  simshell::ReadIcfFile(icf.string(), false, false, simshell::icfAll);
  ASSERT_EQ(PSList().size(), 1u);
  ui::TScriptedResponder responder;

  auto* f = new TPSDataForm(nullptr);
  f->SetPSData();
  f->SetBounds(20, 20, 760, 520);
  f->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible(); }));
  uit::Settle();

  // The sample's system away (Yes to the question), a new one added.
  uit::ShowAndActivate(*f);
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isActiveWindow(); }));
  // The window manager frames the window: the places are known once the
  // window stays where it is.
  QRect lastRect;
  int still = 0;
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] {
    uit::Settle();
    const QRect now = uit::ScreenRect(*f->tbDeleteSystem->Widget());
    still = now == lastRect ? still + 1 : 0;
    lastRect = now;
    return still >= 5;
  }));
  responder.AnswerMessage(ui::mrYes);
  ASSERT_TRUE(ClickControl(*f->tbDeleteSystem));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return PSList().empty(); }));
  EXPECT_FALSE(f->PanelSystem->Visible());
  ASSERT_TRUE(ClickControl(*f->tbAddSystem));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return PSList().size() == 1 && f->PanelSystem->Visible(); }));
  TPneumaticSystem& ps = *PSList()[0];
  EXPECT_EQ(ps.Name, "PS 1");

  // A tank, its start pressure typed into the grid.
  uit::Settle();
  ASSERT_TRUE(ClickControl(*f->tbAddElement));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return ps.RigidChamberList.size() == 1; }));
  uit::Settle();
  ASSERT_TRUE(gDisplay->Click(CellCentre(*f->sgChamberSet, 2, 1)));
  uit::Settle();
  ASSERT_TRUE(gDisplay->XDoTool({"type", "--delay", "30", "0.3"}));
  ASSERT_TRUE(gDisplay->Key("Return"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return ps.RigidChamberList[0]->Pressure0 == 300000; }))
      << ps.RigidChamberList[0]->Pressure0;
  uit::Settle();
  uit::SaveShot(gDisplay->Grab(), "ps_editor_screen_tank");

  // A line on the lines page, joined to the spring and the tank.
  ASSERT_TRUE(gDisplay->Click(TabCentre(*f->pcElements, epLines)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->pcElements->ActivePage() == f->tsLines; }));
  uit::Settle();
  ASSERT_TRUE(ClickControl(*f->tbAddElement));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return ps.LineList.size() == 1 && f->sgLineSet->Visible(); }));
  uit::Settle();
  PickNode(*f, 1, "AirSpringTankModel.AirSpring", "ps_editor_screen_node_picker");
  PickNode(*f, 2, "Rigid chamber1", "");
  TPSLine& line = *ps.LineList[0];
  ASSERT_NE(line.GetNode(1), nullptr);
  ASSERT_NE(line.GetNode(2), nullptr);
  EXPECT_EQ(line.GetNode(1)->Name(), "AirSpringTankModel.AirSpring");
  EXPECT_EQ(line.GetNode(2), ps.RigidChamberList[0].get());
  uit::Settle();
  uit::SaveShot(gDisplay->Grab(), "ps_editor_screen_line");

  // Saved through the save button.
  const fs::path psc = root / "built.psc";
  responder.AnswerFile(psc.string());
  ASSERT_TRUE(ClickControl(*f->tbSave));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return fs::exists(psc); }));
  const std::string saved = ReadAll(psc);
  EXPECT_NE(saved.find("  rigid_chamber_data=0.03,300000,1.4;\r\n  line_data=3,10,0.01,1,10;\r\n"
                       "  node1=\"AirSpringTankModel.AirSpring\";\r\n  node2=\"Rigid chamber1\";\r\n"),
            std::string::npos)
      << saved;
  EXPECT_TRUE(responder.Messages.size() == 1u) << responder.Messages.size();
  delete f;

  // The run's configuration holds the saved record as it stands.
  simshell::WriteIcfFile(icf.string(), simshell::icfAll);
  const std::string config = ReadAll(icf);
  EXPECT_NE(config.find(saved), std::string::npos) << config;
  const fs::path log = root / "run.log";
  const std::string cmd =
      std::string(zqrun) + " --pneumatics=each /b '" + dir.string() + "' > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadAll(log);
  const std::string out = ReadAll(log);
  // The first report: the tank at 0.3 MPa gauge with the air V p / (R T).
  const size_t first = out.find("chamber \"Rigid chamber1\": pressure ");
  ASSERT_NE(first, std::string::npos) << out;
  double p = 0, m = 0, T = 0, V = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + first,
                        "chamber \"Rigid chamber1\": pressure %lf Pa, air %lf kg, temperature %lf K, volume %lf", &p,
                        &m, &T, &V),
            4);
  const double R = 287.058, Tenv = 293.15, p0 = 300000 + 101325, V0 = 0.03, m0 = V0 * p0 / (R * Tenv);
  EXPECT_NEAR(p, p0, 1e-6 * p0);
  EXPECT_NEAR(V, V0, 1e-12);
  EXPECT_NEAR(m, m0, 1e-3 * m0);
  // The system's air at the end is its air at the first step end.
  const size_t last = out.rfind("  air ");
  ASSERT_NE(last, std::string::npos);
  double air = 0, change = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + last, "  air %lf kg, change since the first step end %lf", &air, &change), 2)
      << out.substr(last, 200);
  EXPECT_GT(air, m0);
  EXPECT_LT(std::fabs(change), 1e-9 * air) << out.substr(last, 200);
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  FreePneumaticsUnit();
  fs::remove_all(root);
}

// On the leveling sample: a real double click on the valve's state
// identifier cell opens the identifier picker, a click on "m" makes it the
// valve's; on "Пневморессоры" a real double click on the spring's row opens
// the plot of its tables.
TEST(PSDataFormScreen, APersonPicksTheValvesIdentifierAndPlotsTheSpringsTables) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  graphics::InstallModelGraphicObjects();
  results::InitVariableInfoUnit();
  sim::InstallModelRunPasses();
  // The load's formula reads the kinematic functions.
  sim::InitKinematicFunctions();
  InitPneumaticsUnit();
  InitAirSpringUnit();
  ui::TScriptedResponder responder;
  const fs::path root = fs::temp_directory_path() / ("zq-ps-screen-ident-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "LevelingModel", root / "LevelingModel");
  const fs::path dir = root / "LevelingModel";
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
  sim::ModelFolder = dir.string();
  sim::ModelName = "LevelingModel";
  simshell::ReadIcfFile((dir / "LevelingModel.icf").string(), false, false, simshell::icfAll);
  ASSERT_EQ(PSList().size(), 1u);
  ASSERT_EQ(PSList()[0]->HCVList.size(), 1u);
  TPSHCV& valve = *PSList()[0]->HCVList[0];
  EXPECT_TRUE(responder.Messages.empty());

  auto* f = new TPSDataForm(nullptr);
  f->SetPSData();
  f->SetBounds(20, 20, 900, 520);
  f->Show();
  uit::ShowAndActivate(*f);
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible() && f->Widget()->isActiveWindow(); }));
  QRect lastRect;
  int still = 0;
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] {
    uit::Settle();
    const QRect now = uit::ScreenRect(*f->tbAddSystem->Widget());
    still = now == lastRect ? still + 1 : 0;
    lastRect = now;
    return still >= 5;
  }));
  ASSERT_TRUE(gDisplay->Click(TabCentre(*f->pcElements, epHCV)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->pcElements->ActivePage() == f->tsHCV; }));
  uit::Settle();

  // The picker's entry of "m" (its legend "m=...") clicked from a timer
  // that runs within the editor's wait.
  bool clicked = false;
  int polls = 0;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (++polls > 200) {
      poll.stop();
      if (f->ElemListForm) f->ElemListForm->Close();
      return;
    }
    forms::TElemListFrm* picker = f->ElemListForm;
    if (clicked || !picker || !picker->Widget()->isVisible()) return;
    QTreeWidget* tree = picker->TreeView1->Tree();
    const auto items = tree->findItems("m=", Qt::MatchStartsWith | Qt::MatchRecursive);
    if (items.isEmpty()) return;
    tree->scrollToItem(items.front());
    const QRect r = tree->visualItemRect(items.front());
    if (r.isEmpty()) return;
    poll.stop();
    uit::Settle();
    uit::SaveShot(gDisplay->Grab(), "ps_editor_screen_identifier_picker");
    clicked = gDisplay->Click(tree->viewport()->mapToGlobal(r.center()));
  });
  poll.start();
  ASSERT_TRUE(gDisplay->DoubleClick(CellCentre(*f->sgHCVSet, 6, 1)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return clicked && f->ElemListForm == nullptr; }, 12000));
  poll.stop();
  ASSERT_NE(valve.StateIdentifier(), nullptr);
  EXPECT_EQ(valve.StateIdentifier()->Name(), "m");
  EXPECT_EQ(f->sgHCVSet->Cells(6, 1), "m");
  EXPECT_EQ(f->sgHCVSet->Cells(5, 1), "2039");

  // The spring's tables plotted by a double click on its row.
  ASSERT_TRUE(gDisplay->Click(TabCentre(*f->pcPSData, 1)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->pcPSData->ActivePage() == f->tsAirSprings; }));
  uit::Settle();
  auto plotWindow = [] {
    graphs::TZQFilterGraphs* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* g = dynamic_cast<graphs::TZQFilterGraphs*>(ui::FindControl(top))) w = g;
    return w;
  };
  ASSERT_EQ(plotWindow(), nullptr);
  ASSERT_TRUE(gDisplay->DoubleClick(CellCentre(*f->sgAST, 0, 1)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return plotWindow() != nullptr; }, 5000));
  graphs::TZQFilterGraphs* plot = plotWindow();
  EXPECT_EQ(plot->Count(), 3);
  EXPECT_EQ(plot->Caption(), base::LocalisedStrings(2204) + " \"LevelingModel.AirSpring\"");
  plot->SetBounds(60, 60, 640, 420);
  plot->Show();
  uit::TRealDisplay::WaitFor([&] { return plot->Widget()->isVisible() && plot->Widget()->isActiveWindow(); }, 3000);
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 300);
  const QImage tableShot = gDisplay->Grab();
  uit::SaveShot(tableShot, "ps_editor_screen_table_plot");
  {
    // The plot draws itself on the screen, with the numbers of its ordinate.
    const QRect at = uit::ScreenRect(*plot->PaintBox->Widget());
    const QImage field = tableShot.copy(at);
    const QImage own = plot->PaintBox->Widget()->grab().toImage().scaled(at.size());
    EXPECT_LT(uit::DifferentPixels(field, own, 40), 0.05);
    const QRect strip(0, plot->OfsTop(), std::max(0, plot->OfsLeft() - 4),
                      field.height() - plot->OfsTop() - plot->OfsBottom());
    EXPECT_GE(uit::TextRowsOn(field, strip, field.pixel(1, field.height() / 2), 60), 3);
  }
  delete plot;
  delete f;
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  FreePneumaticsUnit();
  fs::remove_all(root);
}

}  // namespace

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
