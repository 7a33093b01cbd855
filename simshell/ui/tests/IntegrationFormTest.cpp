// The simulation inspector over the pendulum: its information page, the
// checks of a run's start with scripted answers and the commands it posts,
// and a run driven by the simulation window's run command.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "graphics/GraphicObject.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "base/LocalisedStrings.h"
#include "platform/rtl/FloatFormat.h"
#include "simshell/RunStart.h"
#include "simshell/ui/DisableFrcListForm.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/IntegrationForm.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/ui/AutoCoordForm.h"
#include "simshell/ui/SimulationForm.h"
#include "platform/Registry.h"
#include "simshell/ui/IdentControlPage.h"
#include "simshell/ui/NonLinSolverForm.h"
#include "results/FinishConditions.h"
#include "results/VariableInfo.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

class Pendulum : public ::testing::Test {
 protected:
  void OpenSample(const char* Sample) {
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    Dir = fs::temp_directory_path() / ("zq-inspector-" + std::to_string(::getpid())) / Sample;
    fs::create_directories(Dir);
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Sample / "input.dat", Dir / "input.dat",
                  fs::copy_options::overwrite_existing);
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(Dir.string(), error)) << error;
    sim::ModelFolder = Dir.string();
    sim::MainObject->ModelPath = Dir.string();
    sim::XVAName = Sample;
    sim::IntegrationMethod = 5;
    sim::ErrorTolerance = 0.001;
    sim::OutputStep = 0.01;
    sim::Tout = 0.2;
    sim::UseJacobians = false;
    sim::SaveXVA = true;
    sim::UseAutoVars = false;
    InformDisabledForces = true;
    TIntegrationForm::PostCommand = [this](int c) { Posted.push_back(c); };
    OldHooks = sim::MainObjectHooks;
  }
  void SetUp() override { OpenSample("PendulumModel"); }
  void TearDown() override {
    TIntegrationForm::PostCommand = nullptr;
    TIntegrationForm::OpenTextEditor = nullptr;
    sim::MainObjectHooks = OldHooks;
    delete Form;
    Form = nullptr;
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    fs::remove_all(Dir.parent_path());
  }
  TIntegrationForm& Inspector() {
    if (!Form) Form = new TIntegrationForm(nullptr);
    return *Form;
  }
  void Start() { Inspector().ActionStartIntegrationExecute(Inspector().btnIntegration); }
  fs::path Dir;
  sim::TMainObjectHooks OldHooks;
  TIntegrationForm* Form = nullptr;
  std::vector<int> Posted;
  ui::TScriptedResponder Responder;
};

std::vector<std::string> MemoLines(ui::TMemo& Memo) {
  std::vector<std::string> lines;
  for (int i = 0; i < Memo.Lines().Count(); ++i) lines.push_back(Memo.Lines()[i]);
  return lines;
}

}  // namespace

TEST_F(Pendulum, TheInformationPageListsTheModelAndTheSettings) {
  ui::TTabSheet* page = Inspector().tsInformation;
  Inspector().pcIntegrator->SelectByUser(page->PageIndex());
  // Mass 2; the centre 0.5 along the link turned 120 degrees about y from
  // hanging; the link's inertia (0.2, 0.2, 0.01) turned the same way:
  // 0.2 cos^2 + 0.01 sin^2 = 0.0575 about x, 0.2 sin^2 + 0.01 cos^2 = 0.1525
  // about z.
  const double s = std::sin(120 * M_PI / 180);
  const std::string cx = FloatToStrF(-0.5 * s, ffFixed, 7, 3);
  const std::vector<std::string> expected = {
      "Mass                     2.000",
      "Centre of mass           (" + cx + ", 0.000, 0.250)",
      "Moments of inertia       (0.1, 0.2, 0.2)",
      std::string(25, ' '),
      // The page shows the first finish condition, by default time above 10.
      "Finish condition         Time > 10",
      "Integration method       PARK",
      "Tolerance                0.001",
      "Output step              0.01",
      "Jacobian                 (none)",
      "Result file              yes",
      "Save variables           (none)",
      "",
  };
  EXPECT_EQ(MemoLines(*Inspector().InfoMemo), expected);
}

TEST(InspectorInformation, MethodNamesAndTheMassFormat) {
  const std::pair<int, const char*> methods[] = {{0, "BDF"}, {1, "ABM"},    {2, ""},
                                                 {5, "PARK"}, {7, ""},      {8, "Gear 2"},
                                                 {9, "Park Parallel"}};
  for (auto [code, name] : methods) EXPECT_EQ(InformationMethodName(code), name) << code;
  const std::pair<double, const char*> masses[] = {{2, "2.000"}, {1, "1"}, {0.5, "0.5"}, {1234.56789, "1234.568"}};
  for (auto [m, text] : masses) EXPECT_EQ(InformationMassText(m), text) << m;
  // A label of 25 characters or more is followed directly by the value;
  // Cyrillic letters count as one character each.
  EXPECT_EQ(InformationLine("Масса", "1"), "Масса" + std::string(20, ' ') + "1");
  EXPECT_EQ(InformationLine(std::string(30, 'x'), "v"), std::string(30, 'x') + "v");
}

TEST(InspectorVariableList, TheListFileForARun) {
  struct TCase {
    const char *Name, *File, *WantFile, *WantName;
  } cases[] = {
      {"auto", "/old/list.var", "/models/Pendulum/auto.var", "auto"},
      // A name with a folder part is a path of its own.
      {"/data/lists/auto", "/old/list.var", "/data/lists/auto.var", "/data/lists/auto"},
      {"", "/old/list.var", "/old/list.var", "list.var"},
  };
  for (const TCase& c : cases) {
    const TVariableListNaming n = VariableListForRun(c.Name, c.File, "/models/Pendulum");
    EXPECT_EQ(n.FileName, c.WantFile) << c.Name;
    EXPECT_EQ(n.Name, c.WantName) << c.Name;
  }
}

TEST_F(Pendulum, RefusedStartsPostNothing) {
  // Pneumatic systems with a problem: the model reports it.
  sim::MainObjectHooks.VerifyPneumatics = [](std::vector<std::string>& p) {
    p.push_back("chamber 1");
    return false;
  };
  Start();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_NE(Responder.Messages[0].Text.find("chamber 1"), std::string::npos);
  sim::MainObjectHooks.VerifyPneumatics = OldHooks.VerifyPneumatics;
  EXPECT_EQ(sim::CalculationKind, 0);

  // Park parallel on a model that does not suit it: Yes opens the reasons.
  sim::IntegrationMethod = 9;
  sim::MainObjectHooks.CanParallel = [](bool) { return false; };
  std::vector<std::string> opened;
  TIntegrationForm::OpenTextEditor = [&](ui::TComponent* Owner, const std::string& F) {
    EXPECT_EQ(Owner, Form);
    opened.push_back(F);
  };
  Responder.AnswerMessage(ui::mrYes);
  Start();
  Responder.AnswerMessage(ui::mrNo);
  Start();
  EXPECT_EQ(opened, std::vector<std::string>{(Dir / "PPark.txt").string()});
  ASSERT_EQ(Responder.Messages.size(), 3u);
  EXPECT_EQ(Responder.Messages[1].Text, base::LocalisedStrings(1532));
  EXPECT_TRUE(Posted.empty());
  // A suitable model goes on without opening anything.
  sim::MainObjectHooks.CanParallel = [](bool) { return true; };
  Start();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(Posted, std::vector<int>{cmdIntegrate});
}

TEST_F(Pendulum, TheDisabledForcesWindowDecides) {
  model::TJoint input(nullptr);
  input.SetName("Spring");
  auto* force = new sim::TSimForce(&input);  // no second body: switched off
  sim::TSimSubsystem* subs = sim::MainObject->GetSimSubsystem(1);
  ASSERT_NE(subs, nullptr);
  subs->BipolarFrcList.Add(force);
  sim::SaveXVA = false;
  std::vector<std::string> listed;
  // "Прервать" with the box ticked: no run, and the list is off for later.
  Responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& w = dynamic_cast<TDisableFrcListForm&>(F);
    listed = MemoLines(*w.Memo1);
    w.chkDonotShow->Click();
    w.Button1->Click();
  });
  Start();
  EXPECT_EQ(listed, std::vector<std::string>{"Spring"});
  EXPECT_TRUE(Posted.empty());
  EXPECT_FALSE(InformDisabledForces);
  EXPECT_FALSE(Inspector().chkInformDisabled->Checked());
  // With the list off the start goes on without asking.
  Start();
  EXPECT_EQ(Posted, std::vector<int>{cmdIntegrate});
  // "Продолжить": the run starts.
  InformDisabledForces = true;
  Responder.OnModalForm([&](ui::TCustomForm& F) { dynamic_cast<TDisableFrcListForm&>(F).Button2->Click(); });
  Start();
  EXPECT_EQ(Posted, (std::vector<int>{cmdIntegrate, cmdIntegrate}));
  EXPECT_EQ(Responder.UnansweredForms, 0);
  subs->BipolarFrcList.Clear();
}

TEST_F(Pendulum, AnExistingResultFileIsAskedAbout) {
  std::ofstream(Dir / "PendulumModel.xva") << "old";
  // Cancel: nothing; No: a run without a result file; Yes: a run over it.
  Responder.AnswerMessage(ui::mrCancel);
  Start();
  EXPECT_TRUE(Posted.empty());
  EXPECT_TRUE(sim::SaveXVA);
  Responder.AnswerMessage(ui::mrYes);
  Start();
  EXPECT_TRUE(sim::SaveXVA);
  Responder.AnswerMessage(ui::mrNo);
  Start();
  EXPECT_FALSE(sim::SaveXVA);
  EXPECT_EQ(Posted, (std::vector<int>{cmdIntegrate, cmdIntegrate}));
  ASSERT_EQ(Responder.Messages.size(), 3u);
  EXPECT_NE(Responder.Messages[0].Text.find((Dir / "PendulumModel.xva").string()), std::string::npos);
  // The box keeps its state until the next refresh.
  EXPECT_TRUE(Inspector().chkXVA->Checked());
  Inspector().RefreshCFG();
  EXPECT_FALSE(Inspector().chkXVA->Checked());
}

TEST_F(Pendulum, TheCommandsArePostedInOrder) {
  std::ofstream(Dir / "PendulumModel.xva") << "old";
  // The action is a main start and asks; a test start never asks about the
  // result file.
  Responder.AnswerMessage(ui::mrYes);
  Inspector().ActionStartIntegrationExecute(Inspector().ActionStartIntegration);
  Inspector().ActionStartIntegrationExecute(nullptr);
  Inspector().btnExitIntegration->Click();
  EXPECT_EQ(Posted, (std::vector<int>{cmdIntegrate, cmdForceTest, cmdLeave}));
  EXPECT_EQ(Responder.Messages.size(), 1u);
}

TEST_F(Pendulum, TheRunCommandRunsToTheEndWithProgressAndPictures) {
  TearDown();
  OpenSample("PendulumPictureModel");
  TIntegrationForm::PostCommand = nullptr;
  auto* sf = new TSimulationForm(nullptr);
  struct TCountingWindow : TIntAnimationWindow {
    using TIntAnimationWindow::TIntAnimationWindow;
    std::vector<TVector3> Bob;
    void DrawBodyPicture(graphics::TGraphicObject*, const TMatrix3& A, const TVector3& R,
                         model::TBasicElement* Body) override {
      if (Body) Bob.push_back(R.add(A.mul_v(TVector3(0, 0, -1))));
    }
  };
  auto* w = new TCountingWindow(sf);
  w->SetZQSObject(dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject));
  auto* inspector = ShowIntegrationForm(sf);
  ASSERT_EQ(inspector, IntegrationForm);
  std::vector<std::string> times;
  std::vector<double> model;
  std::vector<int> paints;
  TVector3 bobAtLast(0.0), expectedAtLast(0.0);
  sf->OnOutputPoint = [&] {
    times.push_back(sf->StatusBar->PanelText(0));
    model.push_back(sim::CurrSimParams.ModelTime);
    paints.push_back(w->PaintRequests);
    // The frame of this output point, read back from its drawing.
    w->Bob.clear();
    w->SingleAWindDraw();
    bobAtLast = w->Bob.empty() ? TVector3(0.0) : w->Bob.back();
    const double q = sim::MainObject->GetSimSubsystem(1)->xss[1][1];
    // The link turned by q about y from hanging: its end at (-sin q, 0, -cos q).
    expectedAtLast = TVector3(-std::sin(q), 0, -std::cos(q));
    if (model.size() == 10) {
      ui::testing::RenderToPng(*sf, "simulation_window_mid_run");
      ui::testing::RenderToPng(*IntegrationForm, "inspector_mid_run");
    }
  };
  inspector->ActionStartIntegrationExecute(inspector->ActionStartIntegration);
  ui::testing::Settle();
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  ASSERT_EQ(model.size(), 20u);
  EXPECT_NEAR(model.back(), 0.2, 1e-9);
  for (size_t i = 1; i < model.size(); ++i) EXPECT_GT(model[i], model[i - 1]);
  EXPECT_EQ(times.back(), "t = 0.2");
  // The window was asked to draw at every output point.
  ASSERT_EQ(paints.size(), model.size());
  for (size_t i = 1; i < paints.size(); ++i) EXPECT_GT(paints[i], paints[i - 1]) << i;
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(bobAtLast._[k], expectedAtLast._[k], 1e-9) << k;
  EXPECT_TRUE(fs::exists(Dir / "PendulumPictureModel.xva"));
  // Leaving frees the model and closes the windows.
  bool returned = false;
  TSimulationForm::ReturnToEditor = [&] { returned = true; };
  inspector->btnExitIntegration->Click();
  ui::testing::Settle();
  TSimulationForm::ReturnToEditor = nullptr;
  EXPECT_TRUE(returned);
  EXPECT_EQ(IntegrationForm, nullptr);
  EXPECT_EQ(SimulationForm, nullptr);
  EXPECT_FALSE(sim::MainObject->ReadyForComputations);
}

// The end typed into the inspector's first finish condition is where the
// run started from the inspector ends; a condition that is no end time
// ("time <", a variable) leaves the end time as it was.
TEST_F(Pendulum, TheEndConditionTypedInTheInspectorEndsTheRun) {
  TIntegrationForm::PostCommand = nullptr;
  auto* sf = new TSimulationForm(nullptr);
  auto* inspector = ShowIntegrationForm(sf);
  ASSERT_NE(inspector, nullptr);
  ASSERT_NE(inspector->NonLinSolverForm, nullptr);
  TNonLinSolverForm& page = *inspector->NonLinSolverForm;
  results::TFinishConditions& fc = results::CurrentFinishConditions();
  fc.GetItem(0).SetToTime10seconds();
  fc.GetItem(0).NumericalConstant = 0.2;
  page.Init();
  std::vector<double> model;
  sf->OnOutputPoint = [&] { model.push_back(sim::CurrSimParams.ModelTime); };
  struct TCase {
    int Operation;
    const char* Value;
    double End;
  };
  // Each case starts from the end of the one before.
  const TCase cases[] = {{results::loGreater, "0.05", 0.05},
                         {results::loGreaterOrEqual, "0.08", 0.08},
                         {results::loLess, "0.03", 0.08},
                         {results::loGreater, "not a number", 0.03}};
  for (const TCase& c : cases) {
    page.ceFinishConditionOperation0->SetItemIndex(c.Operation);
    page.FinishOperationChanged();
    page.ceFinishConditionValue0->SetCaption(c.Value);
    EXPECT_DOUBLE_EQ(sim::Tout, c.End) << c.Value;
  }
  page.ceFinishConditionOperation0->SetItemIndex(results::loGreater);
  page.FinishOperationChanged();
  page.ceFinishConditionValue0->SetCaption("0.05");
  inspector->ActionStartIntegrationExecute(inspector->ActionStartIntegration);
  ui::testing::Settle();
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  ASSERT_EQ(model.size(), 5u);
  EXPECT_NEAR(model.back(), 0.05, 1e-9);
  sf->OnOutputPoint = nullptr;
  inspector->btnExitIntegration->Click();
  ui::testing::Settle();
}

// A finish condition on a variable, or a second condition, ends a run in
// the window as it ends an unattended one: at the first output point at
// which the set holds, the end time no bound. The pendulum (0.7 about its
// axis, mass 2, centre 0.5 from it, g = 9.81) falls from 120 degrees; its
// angle reaches a below it after sqrt(I / (m g d)) (K(k) - F(k, phi)),
// k = sin(60 degrees), sin(phi) = sin(a / 2) / k.
TEST_F(Pendulum, FinishConditionsOnAVariableEndTheRunInTheWindow) {
  results::InitVariableInfoUnit();
  TIntegrationForm::PostCommand = nullptr;
  sim::IntegrationMethod = 2;
  sim::ConstantStep = 1e-3;
  sim::Tout = 5;
  auto* sf = new TSimulationForm(nullptr);
  auto* inspector = ShowIntegrationForm(sf);
  ASSERT_NE(inspector, nullptr);
  std::vector<double> model;
  sf->OnOutputPoint = [&] { model.push_back(sim::CurrSimParams.ModelTime); };
  const double theta0 = 120 * M_PI / 180, k = std::sin(theta0 / 2);
  const auto reaches = [&](double Angle) {
    const double phi = std::asin(std::sin(Angle / 2) / k);
    return std::sqrt(0.7 / (2 * 9.81 * 0.5)) * (std::comp_ellint_1(k) - std::ellint_1(k, phi));
  };
  // One condition of the ".fin" text: on the angle (coordinate 1 of
  // subsystem 1) or, without it, on the time.
  const auto condition = [](bool Enabled, int Opcode, const std::string& Value, int Operator, bool Angle) {
    std::string t = std::string("with finishcondition;\n  enabled=") + (Enabled ? "true; " : "false;") +
                    "\n  opcode=" + std::to_string(Opcode) + "; \n  value=" + Value + "; \n  operator=" +
                    std::to_string(Operator) + "; \n  grouped=false;\n";
    if (Angle)
      t += "  with grvar;\n    name=angle;\n    comment=\"\";\n    subs=1; ielem=1;\n    type=coor;\n"
           "    loctype=coor; \n";
    return t;
  };
  const fs::path fin = Dir / "window.fin";
  struct TCase {
    const char* Name;
    std::string Text;
    int Result;    // of the run command
    double End;    // the angle's time; -1: the end time; -2: no output point
  };
  const TCase cases[] = {
      {"the first on the angle", condition(true, results::loLess, "1.5", 0, true) + "with end;\n", 0, reaches(1.5)},
      {"time, or the second on the angle",
       condition(true, results::loGreater, "4", results::logicalOR, false) +
           condition(true, results::loLess, "1", 0, true) + "with end;\n",
       0, reaches(1.0)},
      // AND before OR: the angle is below 1.8 from 0.22 s on (and through
      // the swing beyond the bottom), the run ends once the time has passed
      // 0.8 as well.
      {"the time and the angle",
       condition(true, results::loGreater, "4", results::logicalOR, false) +
           condition(true, results::loGreater, "0.8", results::logicalAND, false) +
           condition(true, results::loLess, "1.8", 0, true) + "with end;\n",
       0, 0.8},
      // Only the time: the end time ends the run, as before.
      {"the time alone", condition(true, results::loGreater, "5", 0, false) + "with end;\n", 0, -1},
      // The angle starts below 3: the run does not start (message 2993).
      {"a first condition that holds at the start", condition(true, results::loLess, "3", 0, true) + "with end;\n",
       2, -2},
      // A constant the test uses that is no number: refused, message 93300.
      {"a second condition's constant no number",
       condition(true, results::loGreater, "4", results::logicalOR, false) +
           condition(true, results::loLess, "nan", 0, true) + "with end;\n",
       1, -2},
  };
  results::TFinishConditions& fc = results::CurrentFinishConditions();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(fin) << c.Text;
    ASSERT_TRUE(fc.LoadFromFile(fin.string()));
    ASSERT_EQ(fc.ReadError, 0);
    sim::Tout = c.End == -1 ? 0.12 : 5;
    model.clear();
    Responder.Messages.clear();
    EXPECT_EQ(sf->RunIntegration(), c.Result);
    // The checks were this run's only.
    EXPECT_FALSE(sim::RunModelPasses.FinishRatio);
    EXPECT_FALSE(sim::RunModelPasses.FinishConditionsHold);
    if (c.End == -2) {
      EXPECT_TRUE(model.empty());
      ASSERT_EQ(Responder.Messages.size(), 1u);
      EXPECT_EQ(Responder.Messages[0].Text, c.Result == 2 ? base::LocalisedStrings(2993)
                                                          : "The constant of finish condition 2 is not a finite number "
                                                            "(nan); the run does not start.");
      continue;
    }
    EXPECT_EQ(sim::SimulationErrorCode, 0);
    ASSERT_FALSE(model.empty());
    if (c.End == -1) {
      EXPECT_NEAR(model.back(), 0.12, 1e-9);
      continue;
    }
    // The first output point past the angle's time.
    EXPECT_GT(model.back(), c.End - 1e-6);
    EXPECT_LE(model.back(), c.End + sim::OutputStep + 1e-6);
    EXPECT_LE(model.size() >= 2 ? model[model.size() - 2] : 0.0, c.End + 1e-6);
  }
  for (int i = 0; i < fc.Count(); ++i) {
    fc.GetItem(i).SetToTime10seconds();
    fc.GetItem(i).Enabled = i == 0;
  }
  sf->OnOutputPoint = nullptr;
  inspector->btnExitIntegration->Click();
  ui::testing::Settle();
}

TEST_F(Pendulum, PicturesOfTheInspectorPages) {
  TIntegrationForm& f = Inspector();
  ui::testing::ShowAndActivate(f);
  for (int i = 0; i < f.pcIntegrator->PageCount(); ++i) {
    // The pages of what the pendulum lacks stay hidden.
    if (!f.pcIntegrator->Pages(i)->TabVisible()) continue;
    f.pcIntegrator->SelectByUser(i);
    EXPECT_EQ(f.pcIntegrator->ActivePageIndex(), i);
    EXPECT_FALSE(ui::testing::RenderToPng(f, "inspector_page_" + f.pcIntegrator->Pages(i)->Name()).empty());
  }
}

TEST_F(Pendulum, TheBottomButtonsShareThePanelWidth) {
  TIntegrationForm& f = Inspector();
  f.SetClientWidth(400);
  f.Panel1Resize();
  const int w = f.Panel1->ClientWidth();
  EXPECT_EQ(f.btnIntegration->Left(), 0);
  EXPECT_EQ(f.btnIntegration->Width(), w / 3);
  EXPECT_EQ(f.btnUserIntegration->Left(), w / 3);
  EXPECT_EQ(f.btnUserIntegration->Width(), w / 3);
  EXPECT_EQ(f.btnExitIntegration->Left() + f.btnExitIntegration->Width(), w);
}

TEST_F(Pendulum, ASecondInspectorOnTheModelOpensOnTheLastPage) {
  Inspector().pcIntegrator->SelectByUser(3);
  Form->Close();
  ui::testing::Settle();
  Form = nullptr;
  EXPECT_EQ(IntegrationForm, nullptr);
  EXPECT_EQ(Inspector().pcIntegrator->ActivePageIndex(), 3);
  delete Form;
  Form = nullptr;
  // A state kept for another model: the first page, and the state is taken
  // over for this model.
  sim::MainObject->InspectorState.Model = nullptr;
  sim::MainObject->InspectorState.IntegratorPage = 2;
  EXPECT_EQ(Inspector().pcIntegrator->ActivePageIndex(), 0);
  EXPECT_EQ(sim::MainObject->InspectorState.Model, sim::SimulationModelObject);
}

TEST_F(Pendulum, TheForceTestComputesTheForcesAndTellsTheInspector) {
  TIntegrationForm::PostCommand = nullptr;
  auto* sf = new TSimulationForm(nullptr);
  TIntegrationForm* f = ShowIntegrationForm(sf);
  ASSERT_NE(f, nullptr);
  const auto oldForces = sim::RunModelPasses.ComputeAllForces;
  std::vector<std::string> order;
  sim::RunModelPasses.ComputeAllForces = [&] { order.push_back("forces"); };
  f->OnForceTestDone = [&](TObject*) { order.push_back("done"); };
  f->ActionStartIntegrationExecute(nullptr);
  EXPECT_TRUE(order.empty());  // posted, not run at once
  ui::testing::Settle();
  EXPECT_EQ(order, (std::vector<std::string>{"forces", "done"}));
  sim::RunModelPasses.ComputeAllForces = oldForces;
  delete sf;
  EXPECT_EQ(IntegrationForm, nullptr);
}

// The page "Координаты" of "Начальные условия" holds the coordinate editor;
// its equilibrium holds the run buttons; a second inspector on the model
// shows the editor's steps again.
TEST_F(Pendulum, TheCoordinatesPageHoldsTheCoordinateEditor) {
  TIntegrationForm& f = Inspector();
  ASSERT_NE(f.AutoCoordForm, nullptr);
  EXPECT_EQ(f.tsInitials->Caption(), "Начальные условия");
  EXPECT_EQ(f.tsCoordinates->Caption(), "Координаты");
  EXPECT_EQ(f.AutoCoordForm->PanelParent->Parent(), f.tsCoordinates);
  EXPECT_EQ(f.AutoCoordForm->StringGrid1->RowCount(), 2);
  EXPECT_EQ(f.AutoCoordForm->StringGrid1->Cells(linan::colComment, 1), "Pivot 1a");
  f.pcIntegrator->SelectByUser(f.tsInitials->PageIndex());
  EXPECT_FALSE(ui::testing::RenderToPng(f, "inspector_coordinates_page").empty());

  // The buttons as the equilibrium starts, after the inspector's own
  // handler of its start.
  std::vector<bool> during;
  const auto start = f.AutoCoordForm->OnStartEquilibrium;
  f.AutoCoordForm->OnStartEquilibrium = [&](TObject* Sender) {
    if (start) start(Sender);
    for (ui::TButton* b : {f.btnIntegration, f.btnUserIntegration, f.btnExitIntegration}) during.push_back(b->Enabled());
  };
  f.AutoCoordForm->btnSteadyClick();
  f.AutoCoordForm->OnStartEquilibrium = start;
  EXPECT_EQ(during, std::vector<bool>(3, false));
  EXPECT_TRUE(f.btnIntegration->Enabled());
  EXPECT_TRUE(f.btnExitIntegration->Enabled());

  f.AutoCoordForm->SetdxValue(0.25);
  f.Close();
  ui::testing::Settle();
  Form = nullptr;
  EXPECT_DOUBLE_EQ(Inspector().AutoCoordForm->dxValue(), 0.25);
  EXPECT_EQ(Inspector().pcIntegrator->ActivePage(), Inspector().tsInitials);
}

// The window's place and size outlive the session in the registry; a stored
// placement that is not whole is not used.
TEST_F(Pendulum, ThePlacementIsKeptInTheRegistry) {
  const std::string key = std::string(FormPlacementKey) + "\\" + InspectorPlacementSection;
  {
    platform::TRegistry reg;
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    reg.DeleteKey(key);
  }
  Inspector().SetBounds(30, 40, 520, 600);
  const int w = Form->ClientWidth(), h = Form->ClientHeight();
  Form->Close();
  ui::testing::Settle();
  Form = nullptr;
  platform::TRegistry reg;
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(key, false));
  EXPECT_EQ(reg.ReadInteger("Left"), 30);
  EXPECT_EQ(reg.ReadInteger("Top"), 40);
  EXPECT_EQ(reg.ReadInteger("ClientWidth"), w);
  EXPECT_EQ(reg.ReadInteger("ClientHeight"), h);
  // The next session: the place kept in the program is gone.
  sim::InspectorPlacement.Left = sim::InspectorPlacement.Top = 0;
  EXPECT_EQ(Inspector().Left(), 30);
  EXPECT_EQ(Inspector().Top(), 40);
  EXPECT_EQ(Inspector().ClientWidth(), w);
  EXPECT_EQ(Inspector().ClientHeight(), h);
  delete Form;
  Form = nullptr;
  reg.DeleteValue("ClientHeight");
  sim::InspectorPlacement.Left = 7;
  EXPECT_EQ(Inspector().Left(), 7);
  EXPECT_NE(Inspector().ClientWidth(), w);
  reg.CloseKey();
  reg.DeleteKey(key);
  // The identifier controls' page and its controls share its help topic.
  EXPECT_EQ(Inspector().tsIdentControl->HelpContext, 5062);
  EXPECT_EQ(Inspector().IdentControlPage->HelpContext, 5062);
}
