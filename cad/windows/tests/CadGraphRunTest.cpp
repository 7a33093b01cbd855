// A CAD graph window and the joint's element page during a run of the
// pendulum sample in the CAD wizard: the curve of the joint coordinate
// against the run's result file and against the pendulum's period.
#include "platform/ui/testing/OffscreenTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>

#include "cad/windows/CadGraphWindows.h"
#include "cad/windows/CadRunServices.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/ElemPlotForm.h"
#include "cad/windows/tests/CadWindowsTestSupport.h"
#include "graphics/GraphicObject.h"
#include "graphs/curves/CurvesGraphs.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "model/joints/Joint.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CoordVarInfo.h"
#include "platform/rtl/FloatFormat.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/XvaFile.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"

using namespace zq;
using namespace zq::cad;

namespace {

struct TPoints {
  std::vector<float> X, Y;
};

TPoints PointsOf(const graphs::TCustomGraphVar* V) {
  return {*V->Curve()->XArrayPtr(), *V->Curve()->YArrayPtr()};
}

// The times at which the coordinate passes zero (linear between points).
std::vector<double> ZeroCrossings(const TPoints& P) {
  std::vector<double> t;
  for (size_t i = 1; i < P.Y.size(); ++i)
    if ((P.Y[i - 1] > 0) != (P.Y[i] > 0))
      t.push_back(P.X[i - 1] + (P.X[i] - P.X[i - 1]) * P.Y[i - 1] / (P.Y[i - 1] - P.Y[i]));
  return t;
}

class CadGraphRun : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    results::InitVariableInfoUnit();
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    CreateZQCadService();
    InstallCadGraphWindowReader();
    Model = cadtest::ReadPendulumCadModel(Home.Dir);
    ASSERT_NE(Model, nullptr);
    Main = std::make_unique<shell::TMainForm>(nullptr);
    Wizard = new TCadWizardForm(Main.get());
    Wizard->HostMainWindow(*Main->MainMenu, Main->ControlBarMain);
    Wizard->SetWizardProject(Model.get());
    OldWait = TCadWizardForm::WaitStep;
  }
  void TearDown() override {
    TCadWizardForm::WaitStep = OldWait;
    if (Wizard) {
      if (Wizard->ObjectMode() == shell::omSimulation) Wizard->SetObjectMode(shell::omInput);
      Main->ControlBarMain->SetParent(Main.get());
      Wizard->SetWizardProject(nullptr);
      delete Wizard;
    }
    Main.reset();
    Model.reset();
    CadGraphWindowReader() = nullptr;
    DllFreeObject();
    sim::ExternalTask = false;
    sim::OwnsInputObject = true;
    FreeZQCadService();
    sim::ResetIntegrationDriver();
    ShellTest::TearDown();
  }
  static void Settings(double End) {
    sim::IntegrationMethod = 5;
    sim::ErrorTolerance = 1e-9;
    sim::OutputStep = 0.02;
    sim::Tout = End;
  }
  // A CAD graph window with the joint coordinate's curve.
  graphs::TCustomGraphVar* CoordinateCurve(TZQCadGraphs*& Window) {
    Wizard->NewGraphWindowClick(nullptr);
    const std::vector<TZQCadGraphs*> windows = Wizard->GraphWindows();
    if (windows.empty()) return nullptr;
    Window = windows.back();
    Window->SetiSelected(vlType, vgCoordinates);
    Window->SetiSelected(vlElement, 0);
    Window->SetiSelected(vlVector, 0);
    Window->SetiSelected(vlComponent, 0);
    return Window->lbVarTypeDblClick(Window->lbVarElement);
  }
  std::unique_ptr<TZQCADObject> Model;
  std::unique_ptr<shell::TMainForm> Main;
  TCadWizardForm* Wizard = nullptr;
  std::function<void()> OldWait;
};

}  // namespace

// The pendulum: mass 2, centre 0.5 below the axle, 0.2 about the centre,
// let go at 120 degrees from hanging: T = 4·√(I/(m·g·d))·K(sin(θ0/2)) with
// I = 0.2 + m·d². Successive zero crossings of the angle lie half a period
// apart, the first a quarter period after the start.
TEST_F(CadGraphRun, TheCurveOfTheJointCoordinateFollowsTheRunAndSwingsWithThePendulumsPeriod) {
  const double m = 2, d = 0.5, I = 0.2 + m * d * d, g = 9.81, theta0 = 120 * M_PI / 180;
  const double period = 4 * std::sqrt(I / (m * g * d)) * std::comp_ellint_1(std::sin(theta0 / 2));
  Settings(2.2 * period);
  Wizard->SetObjectMode(shell::omSimulation);
  ASSERT_EQ(sim::InputObject, Model.get());
  // The run writes its result file in single precision, as a batch run
  // does (the wizard's own runs write none).
  sim::RunModelPasses.SaveObjectXVA = sim::BatchRunHooks.SaveObjectXVA;
  sim::SaveXVA = true;
  sim::DoubleXVA = false;
  sim::XVAName = "PendulumModel";
  TZQCadGraphs* window = nullptr;
  graphs::TCustomGraphVar* curve = CoordinateCurve(window);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(window->Caption(), "Graph window");
  EXPECT_EQ(std::count(graphs::GraphWindowList().begin(), graphs::GraphWindowList().end(), window), 1);
  // Its list panel is the variables list, a row for the curve.
  EXPECT_EQ(window->VarsList->PanelMain->Parent(), window->PanelList);
  ASSERT_EQ(window->ListViewVars->ItemCount(), 1);
  EXPECT_EQ(graphs::TZQVarGraphs::ItemVar(window->ListViewVars->Items(0)), curve);
  // The joint's element page.
  Wizard->SetWActiveTab(Wizard->getIndexToTab(4));
  auto* page = dynamic_cast<TElemPlotForm*>(Wizard->DataFormSet[size_t(Wizard->getIndexToTab(4))]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->cData(), Model->JointList[0]);
  EXPECT_TRUE(page->PanelData->Enabled());

  TPoints seen, pagePoints;
  std::string current;
  float lastTime = 0;
  TCadWizardForm::WaitStep = [&] {
    seen = PointsOf(curve);
    ASSERT_GE(page->GrWindow->Count(), 1);
    pagePoints = PointsOf(page->GrWindow->Vars(0));
    page->PageControl->SelectByUser(page->tsCurrent->PageIndex());
    current = page->sgResults->Cells(1, 1);
    lastTime = sim::MainObject->TimeArray.back();
    EXPECT_FALSE(ui::testing::RenderToPng(*window, "cad_graph_window_run").empty());
    page->PageControl->SetActivePage(page->tsPlots);
    Wizard->SetBounds(0, 0, 1000, 700);
    EXPECT_FALSE(ui::testing::RenderToPng(*Wizard, "cad_element_page_plots").empty());
    page->PageControl->SetActivePage(page->tsCurrent);
    EXPECT_FALSE(ui::testing::RenderToPng(*Wizard, "cad_element_page_values").empty());
    Wizard->btnStopClick(nullptr);
  };
  Wizard->btnStartClick(nullptr);
  // One point per output step (the graph window takes none at time 0).
  const size_t steps = size_t(std::ceil(sim::Tout / sim::OutputStep - 1e-5));
  ASSERT_EQ(seen.X.size(), steps);
  // The stopped run leaves its curve to be looked at.
  EXPECT_EQ(curve->Curve()->XArrayPtr()->size(), steps);

  // The run's result file: time, coordinate, velocity, acceleration.
  sim::TXvaFile file;
  ASSERT_TRUE(file.Open((std::filesystem::path(sim::ModelFolder) / (sim::XVAName + ".xva")).string()));
  std::vector<std::vector<double>> frames;
  while (file.LoadFrame(4) == sim::TXvaFile::frFrame) frames.push_back(file.LoadedFrame());
  ASSERT_EQ(frames.size(), steps + 1);
  for (size_t i = 0; i < seen.X.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(seen.X[i], frames[i + 1][0], 1e-6);
    EXPECT_EQ(seen.Y[i], float(frames[i + 1][1]));
  }
  // Half a period between crossings, to within one output step.
  const std::vector<double> zeros = ZeroCrossings(seen);
  ASSERT_GE(zeros.size(), 4u);
  EXPECT_NEAR(zeros[0], period / 4, sim::OutputStep);
  for (size_t k = 1; k < zeros.size(); ++k) EXPECT_NEAR(zeros[k] - zeros[k - 1], period / 2, sim::OutputStep) << k;

  // The element page: the same curve from time 0 on, its current value the
  // last point.
  ASSERT_EQ(pagePoints.X.size(), steps + 1);
  EXPECT_EQ(pagePoints.X[0], 0.0f);
  for (size_t i = 0; i < seen.X.size(); ++i) {
    EXPECT_EQ(pagePoints.X[i + 1], seen.X[i]);
    EXPECT_EQ(pagePoints.Y[i + 1], seen.Y[i]);
  }
  EXPECT_EQ(lastTime, pagePoints.X.back());
  EXPECT_EQ(current, FloatToStrF(pagePoints.Y.back(), ffGeneral, 3, 6));
  EXPECT_EQ(page->sgResults->Cells(0, 1), "coordinate 1");
  // Switching tabs rebuilds the curves from what is stored.
  page->tcPlots->SetTabIndex(1);
  page->tcPlotsChange(page->tcPlots);
  EXPECT_EQ(page->GrWindow->Count(), 8);

  // The next run starts its curve anew: at its end the curve holds its own
  // points only, and after its stop still holds them.
  size_t second = 0;
  TCadWizardForm::WaitStep = [&] {
    second = curve->Curve()->XArrayPtr()->size();
    Wizard->btnStopClick(nullptr);
  };
  Wizard->btnStartClick(nullptr);
  EXPECT_EQ(second, steps);
  EXPECT_EQ(curve->Curve()->XArrayPtr()->size(), steps);
}

TEST_F(CadGraphRun, TwoWindowsSurviveLeavingAndEnteringSimulationModeWithTheirVariables) {
  Settings(0.1);
  Wizard->SetObjectMode(shell::omSimulation);
  TZQCadGraphs *first = nullptr, *second = nullptr;
  ASSERT_NE(CoordinateCurve(first), nullptr);
  ASSERT_NE(CoordinateCurve(second), nullptr);
  second->SetiSelected(vlType, vgKinematics);
  second->SetiSelected(vlVector, 1);
  ASSERT_NE(second->lbVarTypeDblClick(second->lbVarType), nullptr);
  Wizard->SetObjectMode(shell::omInput);
  EXPECT_TRUE(Wizard->GraphWindows().empty());
  const std::string text = Wizard->GrWindowList.Text();
  int records = 0;
  for (int i = 0; i < Wizard->GrWindowList.Count(); ++i)
    if (Wizard->GrWindowList[i].rfind("with graphwindow;", 0) == 0) ++records;
  EXPECT_EQ(records, 2);
  Wizard->SetObjectMode(shell::omSimulation);
  const std::vector<TZQCadGraphs*> windows = Wizard->GraphWindows();
  ASSERT_EQ(windows.size(), 2u);
  ASSERT_EQ(windows[0]->Count(), 1);
  ASSERT_EQ(windows[1]->Count(), 2);
  EXPECT_EQ(windows[0]->Vars(0)->Info()->ElementClass(), results::TCoordVarInfo::StaticClass());
  EXPECT_EQ(windows[1]->Vars(1)->Info()->v_loctype, 1);
  // Written again: the same bytes.
  Wizard->SetObjectMode(shell::omInput);
  EXPECT_EQ(Wizard->GrWindowList.Text(), text);
  // The model file carries them.
  TStringList saved;
  Model->SaveAsCadLines(saved);
  int inFile = 0;
  for (int i = 0; i < saved.Count(); ++i)
    if (saved[i].rfind("with graphwindow;", 0) == 0) ++inFile;
  EXPECT_EQ(inFile, 2);
  // Read back from the model file, the next simulation mode opens both.
  const std::filesystem::path copy = std::filesystem::path(Home.Dir) / "Copy" / "input.zqd";
  std::filesystem::create_directories(copy.parent_path());
  ASSERT_TRUE(Model->SaveAsCad(copy.string()));
  std::unique_ptr<TZQCADObject> read = cadtest::ReadCadModelFile(Home.Dir, "Copy");
  ASSERT_NE(read, nullptr);
  // (The model text's reader keeps the records one statement a line.)
  Wizard->SetWizardProject(read.get());
  Wizard->SetObjectMode(shell::omSimulation);
  ASSERT_EQ(Wizard->GraphWindows().size(), 2u);
  EXPECT_EQ(Wizard->GraphWindows()[1]->Count(), 2);
  Wizard->SetObjectMode(shell::omInput);
  EXPECT_EQ(Wizard->GrWindowList.Text(), text);
  Wizard->SetWizardProject(Model.get());
}

TEST_F(CadGraphRun, ARecordNamingAnUnknownElementKeepsTheWindowWithoutThatVariable) {
  Settings(0.1);
  Wizard->SetObjectMode(shell::omSimulation);
  TZQCadGraphs* w = nullptr;
  ASSERT_NE(CoordinateCurve(w), nullptr);
  w->SetiSelected(vlType, vgReactions);
  ASSERT_NE(w->lbVarTypeDblClick(w->lbVarType), nullptr);
  Wizard->SetObjectMode(shell::omInput);
  // The reaction's joint is renamed in the text: no element has that name.
  int renamed = 0;
  for (int i = 0; i < Wizard->GrWindowList.Count(); ++i) {
    std::string line = Wizard->GrWindowList[i];
    const size_t at = line.find("elementname=Pivot");
    if (at == std::string::npos) continue;
    Wizard->GrWindowList[i] = line.replace(at + 12, 5, "Nowhere");
    ++renamed;
  }
  ASSERT_EQ(renamed, 1) << Wizard->GrWindowList.Text();
  Messages.Requests.clear();
  Wizard->SetObjectMode(shell::omSimulation);
  const std::vector<TZQCadGraphs*> windows = Wizard->GraphWindows();
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_EQ(windows[0]->Count(), 1);
  EXPECT_EQ(windows[0]->Vars(0)->Info()->ElementClass(), results::TCoordVarInfo::StaticClass());
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("does not fit the open model"), std::string::npos);
}
