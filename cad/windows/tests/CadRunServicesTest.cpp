// The run services of the CAD windows on the pendulum sample, and the CAD
// wizard's run through them against the batch run of the same model.
#include <gtest/gtest.h>

#include <regex>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadRunServices.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/tests/CadWindowsTestSupport.h"
#include "graphics/GraphicObject.h"
#include "graphs/variables/GraphWindowLists.h"
#include "model/bodies/Body.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "views/AnimationWindow.h"
#include "views/CopyAnimationWindow.h"

using namespace zq;
using namespace zq::cad;

namespace {

// Counts the calls it receives and ignores their bool arguments, so a test can tell a clearing of
// the result windows from a point being added to them.
struct THistogram : graphs::IHistogramRunWindow {
  int Cleared = 0, Added = 0;
  void ClearVars(bool) override { ++Cleared; }
  void RaiseAddPoints(bool) override { ++Added; }
};

// Gives a test its own pendulum model and a fresh CAD service. The fixture owns the model while
// the simulation may only borrow it, so the order in which TearDown lets go of things matters.
class CadRunServices : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    Model = cadtest::ReadPendulumCadModel(Home.Dir);
    ASSERT_NE(Model, nullptr);
    CreateZQCadService();
  }
  void TearDown() override {
    // Comes first because the simulation's InputObject may still be the raw pointer to Model. Were
    // Model reset earlier, that global would point at a destroyed object.
    DllFreeObject();
    // These two flags are globals that outlive the fixture, so they are put back here whichever
    // way the test body left them.
    sim::ExternalTask = false;
    sim::OwnsInputObject = true;
    // The list holds raw pointers, and the histogram put in it is a local of a test body that is
    // gone by now. Emptying the list keeps the next run from calling it.
    graphs::HistogramWindowList().clear();
    FreeZQCadService();
    Model.reset();
    sim::ResetIntegrationDriver();
    ShellTest::TearDown();
  }
  // The coordinates and velocities of subsystem 1.
  static std::vector<double> State() {
    // Returns one flat list with the coordinates first and the velocities after them. With n
    // variables it has 2n entries, and the velocity of entry i is at i + n. Without a subsystem 1
    // it is empty, which callers have to check.
    std::vector<double> s;
    sim::TSimSubsystem* first = sim::GetSimSubsystem(1);
    if (!first) return s;
    // Both indices of xss start at 1: the first picks coordinates (1) or velocities (2), the
    // second the variable.
    for (int v = 1; v <= 2; ++v)
      for (int j = 1; j <= first->VarCount(); ++j) s.push_back(first->xss[v][j]);
    return s;
  }
  // Writes globals of the simulation, so it has to be called just before a run. The tests call it
  // again after opening a model, so that nothing done by the opening can change the values the run
  // uses.
  static void Settings() {
    sim::IntegrationMethod = 5;
    sim::ErrorTolerance = 1e-6;
    sim::OutputStep = 0.02;
    sim::Tout = 0.5;
  }
  std::unique_ptr<TZQCADObject> Model;
};

}  // namespace

TEST_F(CadRunServices, OpenAndFreeKeepTheCallersModel) {
  ASSERT_TRUE(DllOpenObject(Model.get(), ""));
  EXPECT_TRUE(sim::ExternalTask);
  EXPECT_FALSE(sim::OwnsInputObject);
  EXPECT_EQ(sim::InputObject, Model.get());
  ASSERT_TRUE(sim::MainObject->ReadyForComputations);
  DllFreeObject();
  EXPECT_EQ(sim::InputObject, nullptr);
  EXPECT_FALSE(sim::MainObject->ReadyForComputations);
  // A model folder opened next is read from its folder.
  EXPECT_FALSE(sim::ExternalTask);
  // A second free only forgets the input model again.
  DllFreeObject();
  EXPECT_EQ(sim::InputObject, nullptr);
  // The model is still the caller's.
  EXPECT_EQ(Model->BodyList.Count(), 1);
}

TEST_F(CadRunServices, AModelFromTextBelongsToTheSimulationAndABadTextIsRefused) {
  // With no object given the model is built from the text. The input object is then a different
  // one from the fixture's, and the ownership flag is true where it was false for a borrowed
  // model.
  ASSERT_TRUE(DllOpenObject(nullptr, Model->SaveToString(false)));
  EXPECT_TRUE(sim::OwnsInputObject);
  ASSERT_NE(sim::InputObject, nullptr);
  EXPECT_NE(sim::InputObject, Model.get());
  DllFreeObject();
  // Emptied so that the last request looked at below can only come from the refused text.
  Messages.Requests.clear();
  EXPECT_FALSE(DllOpenObject(nullptr, "with body;\n  mass=\"unclosed\n"));
  ASSERT_FALSE(Messages.Requests.empty());
  EXPECT_EQ(Messages.Requests.back().Text, "The model could not be opened for simulation.");
  EXPECT_EQ(sim::InputObject, nullptr);
}

TEST_F(CadRunServices, StepEndFeedsTheResultWindowsOnlyLiveAndTheEndGivesBodyPointsBack) {
  THistogram histogram;
  graphs::HistogramWindowList().push_back(&histogram);
  // No model is open yet: the flag alone decides here. False leaves the count at 0, true raises it
  // to 1.
  DllStepEnd(false);
  EXPECT_EQ(histogram.Added, 0);
  DllStepEnd(true);
  EXPECT_EQ(histogram.Added, 1);

  ASSERT_TRUE(DllOpenObject(Model.get(), ""));
  Settings();
  ASSERT_EQ(DllIntegrationBegin(), 0);
  // A run's start clears the result windows; its end leaves them.
  EXPECT_EQ(histogram.Cleared, 1);
  // Set after the run has begun. The end of the run has to put InputGlobalBodyPoint back by
  // itself, which the last check of this test looks at.
  GlobalBodyPointProc = SimGlobalBodyPoint;
  // Stops short of the 0.5 set as the end time, so the run is still open when the two placements
  // are compared.
  ASSERT_EQ(DllIntegrate(0.2), 0);
  model::TBody* link = Model->BodyList[0];
  const numerics::TVector3 p(0.1, 0.2, 0.3);
  // During the run the routine follows the simulation body, not the input
  // placement.
  const numerics::TVector3 moving = GlobalBodyPointProc(link, p);
  const numerics::TVector3 input = InputGlobalBodyPoint(link, p);
  // The differences of the three components, numbered from 1, are summed because a single one may
  // stay zero while the link moves.
  EXPECT_GT(std::fabs(moving[1] - input[1]) + std::fabs(moving[2] - input[2]) + std::fabs(moving[3] - input[3]), 1e-6);
  EXPECT_EQ(DllIntegrationEnd(), 0);
  EXPECT_EQ(histogram.Cleared, 1);
  EXPECT_EQ(GlobalBodyPointProc, &InputGlobalBodyPoint);
}

TEST_F(CadRunServices, LiveStepEndsRecordFramesOnlyInTheCadAnimationWindows) {
  TCadAnimationWindow cadWindow(nullptr);
  views::TCopyAnimationWindow other(nullptr);
  auto& list = views::AnimationWindowList();
  // The window is entered by hand if its constructor has not done so. Unless it is in the list,
  // its zero frame count would prove nothing.
  if (std::find(list.begin(), list.end(), &other) == list.end()) list.push_back(&other);
  const std::string folder = Home.Dir + "/frames";
  std::filesystem::create_directories(folder + "/cad");
  std::filesystem::create_directories(folder + "/other");
  // The active folder is a global, kept here and put back at the end of the test. In between, the
  // CAD window's frames go there, while the other window has a folder of its own.
  const std::string oldFolder = base::ActiveModelFolder;
  base::ActiveModelFolder = folder + "/cad";
  cadWindow.AnimType = graphs::atBMP;
  cadWindow.FileMask = "frame";
  cadWindow.AnimEnabled = cadWindow.CopyEveryStep = true;
  other.SetRecordFolder(folder + "/other");
  DllStepEnd(false);
  EXPECT_EQ(cadWindow.BMPNameList.Count(), 0);
  DllStepEnd(true);
  ASSERT_EQ(cadWindow.BMPNameList.Count(), 1);
  // The name is the folder, the mask and a frame number that starts at 0, so the first frame is
  // "frame0.bmp".
  EXPECT_EQ(cadWindow.BMPNameList[0], folder + "/cad/frame0.bmp");
  EXPECT_TRUE(std::filesystem::exists(cadWindow.BMPNameList[0]));
  // A failed attempt would raise the second counter, so a zero sum means that no frame was even
  // tried.
  EXPECT_EQ(other.FramesRecorded() + other.RecordFailures(), 0);
  base::ActiveModelFolder = oldFolder;
}

TEST_F(CadRunServices, TheServiceHandlersTakeWindowsOutOfTheirLists) {
  ASSERT_NE(ZQCadService(), nullptr);
  auto& list = views::AnimationWindowList();
  const size_t before = list.size();
  {
    views::TCopyAnimationWindow w(nullptr);
    if (std::find(list.begin(), list.end(), &w) == list.end()) list.push_back(&w);
    // The window is now in the list twice. The handler takes out one entry and leaves the other,
    // hence the count of 1 after it.
    list.push_back(&w);
    ZQCadService()->onDestroyAWindow(&w);
    EXPECT_EQ(std::count(list.begin(), list.end(), &w), 1);
    // An object that is in neither list: both handlers must find nothing to remove and leave the
    // window's remaining entry alone.
    TObject stranger;
    ZQCadService()->onDestroyAWindow(&stranger);
    ZQCadService()->onDestroyGWindow(&stranger);
    EXPECT_EQ(std::count(list.begin(), list.end(), &w), 1);
  }
  // Checked after the window's scope has closed: its destructor has to take out the entry that the
  // handler left.
  EXPECT_EQ(list.size(), before);
}

TEST_F(CadRunServices, TheWizardsRunEndsWhereTheBatchRunEnds) {
  Settings();
  // The batch run of the same model.
  std::string error;
  sim::ExternalTask = false;
  ASSERT_TRUE(sim::OpenModelForRun((std::filesystem::path(Home.Dir) / "PendulumModel").string(), Model.get(), error))
      << error;
  Settings();
  std::vector<double> batch;
  // The callback overwrites the copy at each call, so the state of the last call is what remains.
  // It has to be copied here, before FreeObject lets the run's objects go.
  const sim::TRunOutcome outcome = sim::RunSimulation(0, [&] { batch = State(); });
  EXPECT_EQ(outcome.ErrorCode, 0);
  EXPECT_NEAR(outcome.FinalTime, 0.5, 0.01);
  sim::MainObject->FreeObject();
  ASSERT_FALSE(batch.empty());

  // The wizard: Ctrl+M, Start, the run waits at its end, Stop, back to input.
  shell::TMainForm main(nullptr);
  auto* wizard = new TCadWizardForm(&main);
  wizard->HostMainWindow(*main.MainMenu, main.ControlBarMain);
  wizard->SetWizardProject(Model.get());
  Settings();
  wizard->SetObjectMode(shell::omSimulation);
  ASSERT_EQ(sim::InputObject, Model.get());
  auto oldWait = TCadWizardForm::WaitStep;
  int waits = 0;
  // A static hook, so the old one is kept and put back after the run. It presses Stop from inside
  // the wait; btnStartClick returns only once that wait has ended.
  TCadWizardForm::WaitStep = [&] {
    ++waits;
    EXPECT_EQ(wizard->Gauge->Position(), 100);
    // hh:mm:ss, with the milliseconds below a second: the run took time.
    const std::string clock = wizard->edCPUTime->Caption();
    EXPECT_TRUE(std::regex_match(clock, std::regex(R"(\d\d:\d\d:\d\d(\.\d\d\d)?)"))) << clock;
    EXPECT_NE(clock, "00:00:00");
    wizard->btnStopClick(nullptr);
  };
  wizard->btnStartClick(nullptr);
  TCadWizardForm::WaitStep = oldWait;
  EXPECT_EQ(waits, 1);
  EXPECT_NEAR(wizard->ht, 0.5, 1e-9);
  // ReachedX holds coordinates alone, the batch list coordinates and then velocities, hence the
  // factor 2. With one variable, ReachedX[0] is compared with batch[0] and ReachedV[0] with
  // batch[1].
  ASSERT_EQ(wizard->ReachedX.size() * 2, batch.size());
  for (size_t i = 0; i < wizard->ReachedX.size(); ++i) {
    EXPECT_NEAR(wizard->ReachedX[i], batch[i], 1e-9) << i;
    EXPECT_NEAR(wizard->ReachedV[i], batch[i + wizard->ReachedX.size()], 1e-9) << i;
  }
  // Back to input: the reached state is the model's initial one.
  wizard->SetObjectMode(shell::omInput);
  EXPECT_EQ(sim::InputObject, nullptr);
  EXPECT_EQ(Model->XInitial, wizard->ReachedX);
  EXPECT_EQ(Model->VInitial, wizard->ReachedV);
  // The control bar goes back to the main form before the wizard that hosted it is deleted. The
  // project is detached next, since the model stays the fixture's.
  main.ControlBarMain->SetParent(&main);
  wizard->SetWizardProject(nullptr);
  delete wizard;
}

// Leaving simulation mode makes the model start from the reached state: the
// model has changed (and closing asks to save it) only when a run moved it.
TEST_F(CadRunServices, LeavingSimulationModeMarksTheModelChangedOnlyWhenARunMovedIt) {
  struct TCase {
    const char* Name;
    bool Run;
    bool Modified;
  };
  const TCase cases[] = {{"enter and leave", false, false}, {"a run of 0.5 s", true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh model for each case, so the state reached in one cannot be the start of the other.
    Model = cadtest::ReadPendulumCadModel(Home.Dir);
    ASSERT_NE(Model, nullptr);
    // Clears whatever reading the model did to the flag. Any change seen later then comes from the
    // steps below.
    Model->SetModified(false);
    shell::TMainForm main(nullptr);
    auto* wizard = new TCadWizardForm(&main);
    wizard->HostMainWindow(*main.MainMenu, main.ControlBarMain);
    wizard->SetWizardProject(Model.get());
    Settings();
    wizard->SetObjectMode(shell::omSimulation);
    ASSERT_EQ(sim::InputObject, Model.get());
    const std::vector<double> start = State();
    ASSERT_FALSE(start.empty());
    // The pendulum starts away from the vertical: a run moves it.
    auto oldWait = TCadWizardForm::WaitStep;
    TCadWizardForm::WaitStep = [&] { wizard->btnStopClick(nullptr); };
    if (c.Run) wizard->btnStartClick(nullptr);
    TCadWizardForm::WaitStep = oldWait;
    // The run by itself does not mark the model. The flag may change only when the mode goes back
    // to input and the state is handed over.
    EXPECT_FALSE(Model->Modified());
    wizard->SetObjectMode(shell::omInput);
    EXPECT_EQ(sim::InputObject, nullptr);
    EXPECT_EQ(Model->Modified(), c.Modified);
    // The model's initial state is the one the run reached, or the start.
    std::vector<double> initial = Model->XInitial;
    initial.insert(initial.end(), Model->VInitial.begin(), Model->VInitial.end());
    ASSERT_EQ(initial.size(), start.size());
    bool same = true;
    // One component off by 1e-12 or more makes the states differ. Without a run all must agree, so
    // entering and leaving has to return the start state unchanged.
    for (size_t i = 0; i < start.size(); ++i) same = same && std::abs(initial[i] - start[i]) < 1e-12;
    EXPECT_EQ(same, !c.Run);
    main.ControlBarMain->SetParent(&main);
    wizard->SetWizardProject(nullptr);
    delete wizard;
  }
}
