// The modelling switch of the editor as a person uses it: Ctrl+M opens the
// simulation window with the inspector and an animation window on the
// editor's model, F9 in the inspector runs it to its end time, "Выйти"
// frees the simulation and brings the editor back to input; the
// linear-analysis button opens the analysis window over the simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/FreqRootForm.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/main/SimulationMode.h"
#include "shell/tests/ShellTestSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "platform/ui/Responder.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/NonLinSolverForm.h"
#include "simshell/ui/SimulationForm.h"
#include "views/AnimationWindow.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

class SimulationMode : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallSimulationMode();
    Main = std::make_unique<TMainForm>(nullptr);
  }
  void TearDown() override {
    LeaveSimulationMode();
    ui::testing::Settle();
    for (int i = 0; i < model::OpenObjectList.Count(); ++i)
      static_cast<model::TZQCustomObject*>(model::OpenObjectList.Get(i))->SetModified(false);
    if (Main) Main->CloseAllModels();
    Main.reset();
    RemoveSimulationMode();
    ShellTest::TearDown();
  }
  // The pendulum sample in its editor, named and placed as the model opened
  // from its folder is (Pendulum); null when it does not open.
  TZQWizardForm* PendulumEditor() {
    Pendulum = zq::testing::OpenPendulumSample(*Main, Home.Dir);
    if (!Pendulum) return nullptr;
    Pendulum->SetName("PendulumModel");
    Pendulum->SetPath(Home.Dir);
    Pendulum->SetModified(false);
    return dynamic_cast<TZQWizardForm*>(TMainModels::EditorOf(Pendulum));
  }
  std::unique_ptr<TMainForm> Main;
  model::TZQMBSObject* Pendulum = nullptr;
};

}  // namespace

TEST_F(SimulationMode, CtrlMOpensTheSimulationAndF9RunsThePendulum) {
  TZQWizardForm* editor = PendulumEditor();
  ASSERT_NE(editor, nullptr);
  model::TZQMBSObject* m = Pendulum;

  Main->miModeling->Click();
  EXPECT_EQ(editor->ObjectMode(), omSimulation);
  ASSERT_NE(simshell::SimulationForm, nullptr);
  ASSERT_NE(simshell::IntegrationForm, nullptr);
  EXPECT_EQ(views::AnimationWindowList().size(), 1u);
  EXPECT_EQ(sim::SimulationModelObject, m);

  sim::Tout = 0.1;
  sim::OutputStep = 0.01;
  sim::SaveXVA = true;
  std::vector<double> times;
  simshell::SimulationForm->OnOutputPoint = [&] { times.push_back(sim::CurrSimParams.ModelTime); };
  simshell::TIntegrationForm& inspector = *simshell::IntegrationForm;
  ui::testing::ShowAndActivate(inspector);
  ui::testing::PressKey(*inspector.btnIntegration, ui::VK_F1 + 8);
  ui::testing::Settle();
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  ASSERT_EQ(times.size(), 10u);
  EXPECT_NEAR(times.back(), 0.1, 1e-9);
  EXPECT_EQ(simshell::SimulationForm->StatusBar->PanelText(0), "t = 0.1");
  EXPECT_TRUE(fs::exists(fs::path(Home.Dir) / "PendulumModel" / "PendulumModel.xva"));
  ui::testing::RenderToPng(inspector, "inspector_after_run");

  inspector.btnExitIntegration->Click();
  ui::testing::Settle();
  EXPECT_EQ(simshell::SimulationForm, nullptr);
  EXPECT_EQ(simshell::IntegrationForm, nullptr);
  EXPECT_EQ(editor->ObjectMode(), omInput);
  EXPECT_EQ(sim::SimulationModelObject, nullptr);
  EXPECT_EQ(views::AnimationWindowList().size(), 0u);
}

// The solver page as a person reaches it: Ctrl+M, the inspector's tab
// "Интегратор", BDF chosen (and confirmed), F9; leaving saves the last set,
// and the next Ctrl+M on the model shows BDF again.
TEST_F(SimulationMode, TheChosenMethodComesBackWithTheLastSet) {
  TZQWizardForm* editor = PendulumEditor();
  ASSERT_NE(editor, nullptr);
  ui::TScriptedResponder responder;
  sim::IntegrationMethod = 5;

  Main->miModeling->Click();
  ASSERT_NE(simshell::IntegrationForm, nullptr);
  simshell::TIntegrationForm& inspector = *simshell::IntegrationForm;
  inspector.pcIntegrator->SetActivePage(inspector.tsSolver);
  simshell::TNonLinSolverForm& page = *inspector.NonLinSolverForm;
  EXPECT_EQ(page.rgSolver->ItemIndex(), 2);
  responder.AnswerMessage(ui::mrYes);
  ui::testing::ShowAndActivate(inspector);
  ui::testing::MouseClick(*page.rgSolver->Buttons(0));
  ui::testing::Settle();
  EXPECT_EQ(sim::IntegrationMethod, 0);
  sim::Tout = 0.05;
  sim::OutputStep = 0.01;
  ui::testing::PressKey(*inspector.btnIntegration, ui::VK_F1 + 8);
  ui::testing::Settle();
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  inspector.pcIntegrator->SetActivePage(inspector.tsInformation);
  inspector.FillInformation();
  bool saysBDF = false;
  for (int i = 0; i < inspector.InfoMemo->Lines().Count(); ++i)
    saysBDF = saysBDF || inspector.InfoMemo->Lines()[i].find("BDF") != std::string::npos;
  EXPECT_TRUE(saysBDF);

  // Two sets beside the last one: the File menu lists them.
  const fs::path dir = fs::path(Home.Dir) / "PendulumModel";
  for (const char* f : {"fast.icf", "fast.par", "slow.icf", "slow.par", "half.icf"}) std::ofstream(dir / f) << "x";
  simshell::SimulationForm->FillConfigurationMenu();
  ui::TMenuItem* sets = simshell::SimulationForm->miReadConfiguration;
  ASSERT_EQ(sets->Count(), 3);
  EXPECT_EQ(sets->Items(1)->Hint, "fast");
  EXPECT_EQ(sets->Items(2)->Hint, "slow");
  ui::testing::RenderToPng(*simshell::SimulationForm, "simulation_window_file_menu");

  inspector.btnExitIntegration->Click();
  ui::testing::Settle();
  EXPECT_EQ(simshell::SimulationForm, nullptr);
  EXPECT_TRUE(fs::exists(dir / "last.icf"));
  EXPECT_TRUE(fs::exists(dir / "last.par"));

  sim::IntegrationMethod = 5;
  Main->miModeling->Click();
  ASSERT_NE(simshell::IntegrationForm, nullptr);
  EXPECT_EQ(sim::IntegrationMethod, 0);
  EXPECT_EQ(simshell::IntegrationForm->NonLinSolverForm->rgSolver->ItemIndex(), 0);
  EXPECT_TRUE(simshell::SimulationForm->Requests.DesktopRestored);
  EXPECT_TRUE(simshell::SimulationForm->miCloseModel->Enabled());
}

// "Режим линейного анализа" in the main window opens the simulation as
// Ctrl+M does and the static and linear analysis window over it; the
// pendulum's frequency is √(m·g·c/I) (mass 2, centre 0.5 from the pivot,
// 0.7 about the axis); closing the window leaves the simulation and brings
// the editor back to input.
TEST_F(SimulationMode, TheLinearAnalysisButtonOpensTheAnalysisOverTheSimulation) {
  TZQWizardForm* editor = PendulumEditor();
  ASSERT_NE(editor, nullptr);
  // The linear-analysis unit as the start-up of the library starts it.
  linan::InitLinearAnalysisUnit();
  linan::StartLinearMatricesModule();

  Main->tbtnLinearAnalysis->Click();
  EXPECT_EQ(editor->ObjectMode(), omSimulation);
  ASSERT_NE(simshell::SimulationForm, nullptr);
  linan::TFreqRootForm* window = LinearAnalysisWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->SimulationWindow, simshell::SimulationForm);
  // A second click brings the same window forward.
  Main->tbtnLinearAnalysis->Click();
  EXPECT_EQ(LinearAnalysisWindow(), window);

  window->btnComputeClick();
  ASSERT_EQ(window->NaturalFrequencies.size(), 1u);
  const double expected = std::sqrt(2 * 9.81 * 0.5 / 0.7);
  EXPECT_NEAR(std::fabs(window->NaturalFrequencies[0]), expected, 1e-6 * expected);

  window->Close();
  ui::testing::Settle();
  EXPECT_EQ(LinearAnalysisWindow(), nullptr);
  EXPECT_EQ(simshell::SimulationForm, nullptr);
  EXPECT_EQ(editor->ObjectMode(), omInput);
  EXPECT_EQ(sim::SimulationModelObject, nullptr);
}
