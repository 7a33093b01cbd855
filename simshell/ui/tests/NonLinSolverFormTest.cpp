// The solver settings page over the pendulum: Init's number texts, every
// row of the edit, step-tag and spin tables, the method change with its
// questions and the moment OnDataChanged is raised, the check boxes, and the
// page inside the inspector's tab "Интегратор".
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/FinishConditions.h"
#include "sim/core/ANCFThreads.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/parallel/ParallelSettings.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/NonLinSolverForm.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

// Every test opens its own copy of the pendulum and starts from the settings assigned in SetUp.
// The page is built at the first call of Page(), so a test can change the global settings before
// it and see what the page makes of them. TearDown restores just SolverSettings and WorkerCount; a
// test that replaces hooks, the thread manager or other globals puts them back itself.
class SolverPage : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    // The process id keeps test programs running at the same time apart; TearDown removes the
    // folder named after it, the parent of Dir.
    Dir = fs::temp_directory_path() / ("zq-solverpage-" + std::to_string(::getpid())) / "PendulumModel";
    fs::create_directories(Dir);
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel" / "input.dat", Dir / "input.dat",
                  fs::copy_options::overwrite_existing);
    std::string error;
    // A failed assertion here ends SetUp and gtest skips the test body, so the tests can rely on
    // an open model.
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(Dir.string(), error)) << error;
    sim::ModelFolder = Dir.string();
    // Saved before the next line replaces the settings with default ones, the state the expected
    // orders and iteration counts start from.
    Saved = sim::SolverSettings;
    sim::SolverSettings = sim::TSolverSettings();
    sim::IntegrationMethod = 0;
    sim::ErrorTolerance = 0.001;
    sim::OutputStep = 0.02;
    sim::ConstantStep = 0.001;
    sim::ErrorCGM = 0.1;
    sim::UseJacobians = true;
    sim::NThreads = 1;
    OldWorkers = sim::WorkerCount;
  }
  void TearDown() override {
    // The page is deleted first, while the model it was built over is still open.
    delete Form;
    Form = nullptr;
    sim::SolverSettings = Saved;
    sim::WorkerCount = OldWorkers;
    results::FreeFinishConditions();
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    fs::remove_all(Dir.parent_path());
  }
  // Builds and shows the page once and returns the same one afterwards. The listener is attached
  // after construction but before the page is shown, so tests that count from zero reset
  // DataChanges themselves.
  TNonLinSolverForm& Page() {
    if (!Form) {
      Form = new TNonLinSolverForm(nullptr);
      Form->OnDataChanged = [this](TObject*) {
        ++DataChanges;
        // Recorded inside the event, to tell whether the new method was already stored when the
        // listener was called.
        MethodAtDataChange = sim::IntegrationMethod;
      };
      ui::testing::ShowAndActivate(*Form);
    }
    return *Form;
  }
  // Types Text into E and leaves it.
  void Enter(ui::TEdit* E, const std::string& Text) {
    E->SetCaption(Text);
    // Setting the caption does not move the focus, so the exit handler is called directly.
    if (E->OnExit) E->OnExit(E);
  }
  // Item is the position in the radio group, not the method code: item 2 stands for code 5 and
  // item 4 for code 9. The handler is called directly after the item is set.
  void Choose(int Item) {
    Page().rgSolver->SetItemIndex(Item);
    Page().SolverChanged();
  }
  fs::path Dir;
  sim::TSolverSettings Saved;
  int OldWorkers = 1;
  TNonLinSolverForm* Form = nullptr;
  // -1 is not a method code; it stays until the first event.
  int DataChanges = 0, MethodAtDataChange = -1;
  // Answers are queued before the action that asks, because the question comes up inside the
  // handler. Messages grows over the whole test.
  ui::TScriptedResponder Responder;
};

// Builds an expected text with the general format, so that a check fixes the precision and the
// digits used by the page.
std::string G(double v, int p, int d) { return FloatToStrF(v, ffGeneral, p, d); }

TEST_F(SolverPage, InitShowsEverySettingInItsNumberFormat) {
  // All values are set before Page() builds the form, and are long enough for the rounding of each
  // edit to show.
  sim::SolverSettings.bdfminstep = 1.234567e-10;
  sim::SolverSettings.itermult = 0.123456789;
  sim::SolverSettings.error_limit = 12.6;
  sim::PPFrequency = 1234.5678;
  sim::PPDampingRatio = 0.123456;
  sim::OutputStep = 0.0123456789;
  TNonLinSolverForm& p = Page();
  // Six significant digits are kept: 0.0123456789 becomes 0.0123457.
  EXPECT_EQ(p.edAnimStep->Caption(), "0.0123457");
  EXPECT_EQ(p.edErrTolerance->Caption(), "0.001");
  // The general format writes at least Digits (at most 4) exponent digits.
  EXPECT_EQ(p.edBDFMinStep->Caption(), "1.235E-0010");
  EXPECT_EQ(p.edIterMultiplier->Caption(), "0.123457");
  // The error limit is shown as a whole number, so 12.6 is rounded up to 13.
  EXPECT_EQ(p.edErrorLimit->Caption(), "13");
  EXPECT_EQ(p.edPPFrequency->Caption(), G(1234.5678, 10, 0));
  EXPECT_EQ(p.edPPDampingRatio->Caption(), G(0.123456, 10, 2));
  EXPECT_EQ(p.edErrorCGM->Caption(), "0.1");
  EXPECT_EQ(p.rgSolver->ItemIndex(), 0);
  // 5 and 11 come from the default settings assigned in SetUp; the spin edits also fall back to
  // them.
  EXPECT_EQ(p.seBDFMaxOrder->AsInteger(), 5);
  EXPECT_EQ(p.seABMMaxOrder->AsInteger(), 11);
  EXPECT_EQ(p.seIStartDiscretization->MaxValue(), 10);  // never offers what it cannot store
  EXPECT_EQ(p.Meth_Old, 0);
}

TEST_F(SolverPage, TheMethodItemsAndRungeKuttaShownAsPark) {
  // Code is the method before the form is built, Item the selected row and After the method once
  // it is built. Building the form is enough to turn code 2 into 5. Code 7 selects the same row as
  // code 1 but stays 7.
  const struct {
    int Code, Item, After;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 5}, {5, 2, 5}, {8, 3, 8}, {9, 4, 9}, {7, 1, 7}};
  for (const auto& c : cases) {
    sim::IntegrationMethod = c.Code;
    // A form of its own for each case, since the item is chosen while the form is built.
    TNonLinSolverForm f(nullptr);
    EXPECT_EQ(f.rgSolver->ItemIndex(), c.Item) << c.Code;
    EXPECT_EQ(sim::IntegrationMethod, c.After) << c.Code;
  }
}

TEST_F(SolverPage, TheEditsKeepTheStoredValueOnBadInput) {
  TNonLinSolverForm& p = Page();
  // The rows run in order on one page, each starting from what the last one stored. Text that is
  // no number, and a zero step or tolerance, bring a message and the old value back. A number out
  // of range is corrected without a message: 2 becomes 0.5 for the CGM error, 1e-9 becomes 1e-6
  // for the multiplier, and a negative step loses its sign. "1,5" is refused, as the comma is no
  // decimal point here.
  struct TCase {
    const char* Name;
    ui::TEdit* Edit;
    const char* Text;
    double* Setting;
    double Expected;
    const char* Shown;
    int Messages;
  } cases[] = {
      {"step: not a number", p.edAnimStep, "abc", &sim::OutputStep, 0.02, "0.02", 1},
      {"step: zero", p.edAnimStep, "0", &sim::OutputStep, 0.02, "0.02", 1},
      {"step: magnitude", p.edAnimStep, "-0.05", &sim::OutputStep, 0.05, "0.05", 0},
      {"tolerance: zero", p.edErrTolerance, "0", &sim::ErrorTolerance, 0.001, "0.001", 1},
      {"tolerance: BDF takes 0.01", p.edErrTolerance, "0.01", &sim::ErrorTolerance, 0.01, "0.01", 0},
      {"cgm: not a number", p.edErrorCGM, "x", &sim::ErrorCGM, 0.1, "0.1", 1},
      {"cgm: above 0.5", p.edErrorCGM, "2", &sim::ErrorCGM, 0.5, "0.5", 0},
      {"itermult: not a number", p.edIterMultiplier, "1,5", &sim::SolverSettings.itermult, 1, "1", 1},
      {"itermult: above 1", p.edIterMultiplier, "3", &sim::SolverSettings.itermult, 1, "1", 0},
      {"itermult: below 1e-6", p.edIterMultiplier, "1e-9", &sim::SolverSettings.itermult, 1e-6, "1E-0006", 0},
  };
  for (const TCase& c : cases) {
    // Messages of earlier rows stay in the list, so each row counts from its own start.
    const size_t before = Responder.Messages.size();
    Enter(c.Edit, c.Text);
    EXPECT_DOUBLE_EQ(*c.Setting, c.Expected) << c.Name;
    EXPECT_EQ(c.Edit->Caption(), c.Shown) << c.Name;
    // Fatal, because the checks after the loop address messages by index.
    ASSERT_EQ(int(Responder.Messages.size() - before), c.Messages) << c.Name;
  }
  EXPECT_NE(Responder.Messages[0].Text.find("abc"), std::string::npos);
  EXPECT_EQ(Responder.Messages[0].Text, Format(base::LocalisedStrings(189), {"abc"}));
  // Index 2 is the zero tolerance: the two refused steps gave messages 0 and 1, and -0.05 gave
  // none. Searching back from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(Responder.Messages[2].Text.rfind("Simulation error 102", 0), 0u);
  // A Park tolerance above 1e-4 is stored as 1e-4.
  sim::IntegrationMethod = 5;
  // The same text was stored as 0.01 under BDF in the table. The method is set directly here, so
  // the limit must follow the method in force when the edit is left.
  Enter(p.edErrTolerance, "0.01");
  EXPECT_DOUBLE_EQ(sim::ErrorTolerance, 1e-4);
}

TEST_F(SolverPage, TheStepEditsStoreByTag) {
  TNonLinSolverForm& p = Page();
  sim::TSolverSettings& s = sim::SolverSettings;
  // A zero minimum step is stored as 1e-35, while the constant-step edit EdParkMinStepConst
  // accepts 0. Signs are dropped (-2e-9 gives 2e-9) and an error limit below 1 becomes 1. The last
  // row needs the earlier one that stored 0.004, since a bad text must leave that value.
  struct TCase {
    ui::TEdit* Edit;
    const char* Text;
    double* Setting;
    double Expected;
  } cases[] = {
      {p.edBDFMinStep, "1e-8", &s.bdfminstep, 1e-8},         {p.edBDFMinStep, "0", &s.bdfminstep, 1e-35},
      {p.edABMMinStep, "-2e-9", &s.abmminstep, 2e-9},        {p.edParkMinStep, "0", &s.parkminstep, 1e-35},
      {p.edParkMaxstep, "0.004", &s.parkmaxstep, 0.004},     {p.edRKStep, "0.0005", &sim::ConstantStep, 0.0005},
      {p.EdParkMinStepConst, "0", &s.parkminstepconst, 0},   {p.edErrorLimit, "0.5", &s.error_limit, 1},
      {p.edErrorLimit, "20", &s.error_limit, 20},            {p.edPPFrequency, "250", &sim::PPFrequency, 250},
      {p.edPPDampingRatio, "0.7", &sim::PPDampingRatio, 0.7}, {p.edParkMaxstep, "bad", &s.parkmaxstep, 0.004},
  };
  for (const TCase& c : cases) {
    // Compared with the count before the row, so that each exit must raise the event exactly once.
    const int before = DataChanges;
    Enter(c.Edit, c.Text);
    EXPECT_DOUBLE_EQ(*c.Setting, c.Expected) << c.Edit->Name() << " " << c.Text;
    EXPECT_EQ(DataChanges, before + 1) << "raised also after a bad text";
  }
  // The last text entered in this edit was 0, so it shows the replacement value.
  EXPECT_EQ(p.edBDFMinStep->Caption(), "1E-0035");
}

TEST_F(SolverPage, TheSpinEditsReplaceOutOfRangeValues) {
  TNonLinSolverForm& p = Page();
  sim::TSolverSettings& s = sim::SolverSettings;
  // For the orders, the discretization and the iteration maximum a value out of range is replaced
  // by the default, not moved to the nearest limit: order 1 as well as 6 gives 5, and
  // discretization 11 gives 2. The constant step count takes the magnitude, so -40 gives 40, and 0
  // gives 1.
  struct TCase {
    ui::TRxSpinEdit* Spin;
    double Value;
    int* Setting;
    int Expected;
  } cases[] = {
      {p.seBDFMaxOrder, 1, &s.bdfmaxorder, 5},           {p.seBDFMaxOrder, 3, &s.bdfmaxorder, 3},
      {p.seBDFMaxOrder, 6, &s.bdfmaxorder, 5},           {p.seABMMaxOrder, 2, &s.abmmaxorder, 11},
      {p.seABMMaxOrder, 7, &s.abmmaxorder, 7},           {p.seIStartDiscretization, 11, &s.parkstartdiscr, 2},
      {p.seIStartDiscretization, 10, &s.parkstartdiscr, 10}, {p.seIStartDiscretization, 0, &s.parkstartdiscr, 2},
      {p.seParkVarMaxIter, 21, &s.parkmaxiter, 3},       {p.seParkVarMaxIter, 0, &s.parkmaxiter, 3},
      {p.seParkVarMinIter, 0, &s.parkminiter, 1},        {p.seNStepConst, 0, &s.n_step_min_const, 1},
      {p.seNStepConst, -40, &s.n_step_min_const, 40},    {p.seKeepDecompositionCount, 0, nullptr, 1},
  };
  for (const TCase& c : cases) {
    // Values a person cannot type reach the handler from code.
    c.Spin->SetMinValue(0), c.Spin->SetMaxValue(0);
    // With both limits at 0 the control must let every value through, or a 3 could never be
    // stored; the range check tested is the one in SpinChanged.
    c.Spin->SetValue(c.Value);
    p.SpinChanged(c.Spin);
    // A null Setting marks the decomposition count, which is kept in the model's first tree and
    // not in the solver settings.
    const int stored = c.Setting ? *c.Setting : sim::TreeList->Get(0)->KeepDecompositionCount;
    EXPECT_EQ(stored, c.Expected) << c.Spin->Name() << " " << c.Value;
  }
  EXPECT_EQ(p.seKeepDecompositionCount->AsInteger(), 1);
  // The minimum iteration count raises the maximum.
  p.seParkVarMaxIter->SetValue(2);
  p.SpinChanged(p.seParkVarMaxIter);
  // The maximum has just been stored as 2, so a minimum of 7 would exceed it; both the setting and
  // the maximum's spin edit have to follow to 7.
  p.seParkVarMinIter->SetValue(7);
  p.SpinChanged(p.seParkVarMinIter);
  EXPECT_EQ(s.parkminiter, 7);
  EXPECT_EQ(s.parkmaxiter, 7);
  EXPECT_EQ(p.seParkVarMaxIter->AsInteger(), 7);
}

TEST_F(SolverPage, AMethodChangeAsksAndReportsTheNewMethod) {
  TNonLinSolverForm& p = Page();
  // Showing the page may already have raised the event; from here on only the method changes
  // count.
  DataChanges = 0;
  // No: the method stays and the item goes back.
  Responder.AnswerMessage(ui::mrNo);
  Choose(2);
  EXPECT_EQ(sim::IntegrationMethod, 0);
  EXPECT_EQ(p.rgSolver->ItemIndex(), 0);
  EXPECT_EQ(DataChanges, 0);
  EXPECT_DOUBLE_EQ(sim::ErrorTolerance, 0.001);
  // Yes: BDF to Park tightens the tolerance first, then the listener sees Park.
  Responder.AnswerMessage(ui::mrYes);
  Choose(2);
  EXPECT_EQ(Responder.Messages.back().Text, base::LocalisedStrings(366));
  EXPECT_EQ(sim::IntegrationMethod, 5);
  // The change itself sets 1e-6, well below the 1e-4 that limits a typed Park tolerance.
  EXPECT_DOUBLE_EQ(sim::ErrorTolerance, 1e-6);
  EXPECT_EQ(p.edErrTolerance->Caption(), "1E-0006");
  // One event for the whole change, although the tolerance was changed along with the method.
  EXPECT_EQ(DataChanges, 1);
  EXPECT_EQ(MethodAtDataChange, 5);
  EXPECT_TRUE(p.PanelJacobian->Visible());
  EXPECT_FALSE(p.PanelCGM->Visible());
  // Without the question; Gear 2.
  p.ShowConfirmationMessageOnSolverChanged = false;
  // No answer is queued for this choice; the unchanged message count shows that nothing was asked.
  const size_t asked = Responder.Messages.size();
  Choose(3);
  EXPECT_EQ(sim::IntegrationMethod, 8);
  EXPECT_EQ(Responder.Messages.size(), asked);
}

TEST_F(SolverPage, ParkParallelForAModelThatCannotRunInParallelKeepsTheMethod) {
  TNonLinSolverForm& p = Page();
  // The whole set of hooks is saved, since it is global and outlives this test.
  sim::TMainObjectHooks old = sim::MainObjectHooks;
  sim::MainObjectHooks.CanParallel = [](bool) { return false; };
  std::string opened;
  TIntegrationForm::OpenTextEditor = [&](ui::TComponent*, const std::string& f) { opened = f; };
  // Yes opens the file of reasons and does not accept the method: code 0 and item 0 are expected
  // afterwards.
  Responder.AnswerMessage(ui::mrYes);
  Choose(4);
  EXPECT_EQ(sim::IntegrationMethod, 0);
  EXPECT_EQ(p.rgSolver->ItemIndex(), 0);
  EXPECT_EQ(Responder.Messages.back().Text, base::LocalisedStrings(1532));
  EXPECT_EQ(fs::path(opened).filename(), "PPark.txt");
  // The static callback refers to the local string opened, so it must be cleared before the test
  // returns.
  TIntegrationForm::OpenTextEditor = nullptr;
  sim::MainObjectHooks = old;
}

TEST_F(SolverPage, TheThreadCountIsBoundedByTheWorkers) {
  // Set before the page is built, because the label's text includes the maximum.
  sim::WorkerCount = 4;
  TNonLinSolverForm& p = Page();
  EXPECT_NE(p.lblNThreads->Caption().find(" (max 4)"), std::string::npos);
  sim::PUseThreads = true;
  p.edNThreads->SetEnabled(true);
  p.tsMain->Show();
  p.PanelCGM->SetVisible(true);
  // A count outside 1 to 4 becomes the worker count, so both 0 and 9 give 4. The text "x" comes
  // last and finds 4 already stored.
  for (const auto& [text, expected] : std::vector<std::pair<std::string, int>>{{"3", 3}, {"0", 4}, {"9", 4}, {"x", 4}}) {
    // With 2 stored beforehand, the expected 4 shows that the entry of 0 changed the count.
    if (text == "0") sim::NThreads = 2;
    Enter(p.edNThreads, text);
    EXPECT_EQ(sim::NThreads, expected) << text;
  }
  // SetUp does not assign this flag, so it is switched off here for the tests that follow.
  sim::PUseThreads = false;
}

TEST_F(SolverPage, TheCheckBoxesStoreTheirSettings) {
  TNonLinSolverForm& p = Page();
  DataChanges = 0;
  // SetUp switched the Jacobians on, so this is a real change. Setting a check box runs its
  // handler without a further call, as the count of 3 after three changes confirms.
  p.chkJacobian->SetChecked(false);
  EXPECT_FALSE(sim::UseJacobians);
  // The block-diagonal option depends on the Jacobians and is locked while they are off.
  EXPECT_FALSE(p.chkBlockDiagonalJacobian->Enabled());
  p.chkJacobian->SetChecked(true);
  p.chkBlockDiagonalJacobian->SetChecked(true);
  EXPECT_TRUE(sim::SimBodyLoads.BlockDiagonalJacobian);
  EXPECT_EQ(DataChanges, 3);
  // The test flips whatever value it finds, so it does not depend on the default.
  const bool asm0 = sim::AsmMatrix;
  p.chkASMMatrix->SetChecked(!asm0);
  EXPECT_EQ(sim::AsmMatrix, !asm0);
  EXPECT_EQ(DataChanges, 4);
  p.rgSolverType->SetItemIndex(1);
  // Unlike the check boxes above, the radio group has its handler called explicitly.
  p.rgSolverType->OnClick(p.rgSolverType);
  EXPECT_FALSE(sim::UseNullSpaceMethod);
  p.chkKeepDecomposition->SetChecked(true);
  EXPECT_TRUE(sim::TreeList->Get(0)->CanKeepDecomposition());
  // These globals are not assigned in SetUp and would otherwise carry over into later tests.
  sim::SimBodyLoads.BlockDiagonalJacobian = false;
  sim::AsmMatrix = asm0;
  sim::UseNullSpaceMethod = true;
}

// The flexible bodies' threads as the page sees them.
struct TANCFThreadsStub : sim::TCustomANCFThreadManager {
  // The overrides do nothing; they make the class concrete. What the page edits, NThreads and
  // UseThreads, is inherited from the base.
  void ThreadInit() override {}
  void SimulationStart() override {}
  void SimulationEnd() override {}
  // The panel is expected to appear even so: it depends on the manager's existence and the method,
  // not on this answer.
  bool Enabled() const override { return false; }
};

TEST_F(SolverPage, TheFlexibleBodiesThreadsAreSetWhileTheirManagerExists) {
  const int processors = sim::ProcessorCount;
  sim::ProcessorCount = 4;
  sim::IntegrationMethod = 5;
  ASSERT_FALSE(sim::ANCFThreadManager);
  TNonLinSolverForm& p = Page();
  // Init is called again after each change made outside the page, so that the panel's visibility
  // and values are worked out anew.
  p.Init();
  // A model without flexible bodies has no manager: nothing to set.
  EXPECT_FALSE(p.PanelANCFThreads->Visible());
  sim::ANCFThreadManager = std::make_unique<TANCFThreadsStub>();
  sim::ANCFThreadManager->NThreads = 2;
  p.Init();
  EXPECT_TRUE(p.PanelANCFThreads->Visible());
  EXPECT_EQ(p.chkANCFUseThreads->Caption(), "Использовать потоки");
  EXPECT_FALSE(p.chkANCFUseThreads->Checked());
  EXPECT_FALSE(p.seANCFNThreads->Enabled());
  EXPECT_EQ(p.seANCFNThreads->AsInteger(), 2);
  // From 1 to the processors of the machine.
  EXPECT_EQ(p.seANCFNThreads->MinValue(), 1);
  EXPECT_EQ(p.seANCFNThreads->MaxValue(), 4);
  p.chkANCFUseThreads->SetChecked(true);
  EXPECT_TRUE(sim::ANCFThreadManager->UseThreads);
  EXPECT_TRUE(p.seANCFNThreads->Enabled());
  // Here a value out of range moves to the nearest limit, unlike the orders, which fall back to a
  // default: with 4 processors 9 gives 4, and 0 and -2 give 1.
  const struct {
    double Value;
    int Stored;
  } counts[] = {{3, 3}, {4, 4}, {9, 4}, {1, 1}, {0, 1}, {-2, 1}};
  for (const auto& c : counts) {
    // Values a person cannot type reach the handler from code.
    p.seANCFNThreads->SetMinValue(-10), p.seANCFNThreads->SetMaxValue(100);
    p.seANCFNThreads->SetValue(c.Value);
    p.seANCFNThreads->OnChange(p.seANCFNThreads);
    EXPECT_EQ(sim::ANCFThreadManager->NThreads, c.Stored) << c.Value;
  }
  p.chkANCFUseThreads->SetChecked(false);
  EXPECT_FALSE(sim::ANCFThreadManager->UseThreads);
  EXPECT_FALSE(p.seANCFNThreads->Enabled());
  // The element-wise method has workers of its own.
  sim::IntegrationMethod = 9;
  p.Init();
  EXPECT_FALSE(p.PanelANCFThreads->Visible());
  // The manager is global, and this test itself requires that none exists at its start.
  sim::ANCFThreadManager.reset();
  sim::ProcessorCount = processors;
}

TEST_F(SolverPage, TheFirstFinishConditionIsEditedInPlace) {
  results::TFinishConditions& fc = results::CurrentFinishConditions();
  fc.GetItem(0).NumericalConstant = 3;
  TNonLinSolverForm& p = Page();
  EXPECT_EQ(p.ceFinishConditionValue0->Caption(), "3");
  // Cleared so that the check below proves the edit itself sets the flag.
  fc.Modified = false;
  // The value is stored as soon as the caption changes; no exit handler is called, unlike for the
  // edits entered through Enter.
  p.ceFinishConditionValue0->SetCaption("7.5");
  EXPECT_DOUBLE_EQ(fc.GetItem(0).NumericalConstant, 7.5);
  EXPECT_TRUE(fc.Modified);
  // A text that is no number leaves the stored constant at 7.5.
  p.ceFinishConditionValue0->SetCaption("no");
  EXPECT_DOUBLE_EQ(fc.GetItem(0).NumericalConstant, 7.5);
  // The item index is used directly as the operation code, so the order of the items must match
  // the codes.
  p.ceFinishConditionOperation0->SetItemIndex(2);
  p.FinishOperationChanged();
  EXPECT_EQ(fc.GetItem(0).LogicalOperation, 2);
}

TEST_F(SolverPage, TheInspectorsSolverTabIsThisPage) {
  // The inspector makes its own solver page, so the fixture's Page() is not used and the test
  // deletes the inspector itself.
  TIntegrationForm* f = new TIntegrationForm(nullptr);
  ASSERT_TRUE(f->NonLinSolverForm);
  // The page's panel is placed on the inspector's tab, so its contents appear there and not in a
  // window of their own.
  EXPECT_EQ(f->NonLinSolverForm->PanelData->Parent(), f->tsSolver);
  EXPECT_EQ(f->tsSolver->Caption(), "Интегратор");
  f->pcIntegrator->SetActivePage(f->tsSolver);
  ui::testing::ShowAndActivate(*f);
  ui::testing::RenderToPng(*f, "solver_page_main");
  f->NonLinSolverForm->pcSolver->SetActivePage(f->NonLinSolverForm->tsMethods);
  ui::testing::RenderToPng(*f, "solver_page_methods");
  delete f;
}

// The two pages shown only for the element-parallel method: the bodies'
// coordinate types and the settings of the point-point joints (the
// pendulum's revolute joint is one once the model may run in parallel).
TEST_F(SolverPage, PicturesOfTheParallelPages) {
  sim::TMainObjectHooks old = sim::MainObjectHooks;
  sim::MainObjectHooks.CanParallel = [](bool) { return true; };
  // The list is made after the hook is replaced and before the inspector is built, which needs it
  // for the joints' grid.
  sim::MainObject->CreatePPJointList();
  ASSERT_FALSE(sim::MainObject->PPJointList.empty());
  sim::IntegrationMethod = 9;
  TIntegrationForm* f = new TIntegrationForm(nullptr);
  TNonLinSolverForm& p = *f->NonLinSolverForm;
  p.Init();
  f->pcIntegrator->SetActivePage(f->tsSolver);
  ui::testing::ShowAndActivate(*f);
  EXPECT_TRUE(p.tsBodies->TabVisible());
  EXPECT_TRUE(p.tsPP->TabVisible());
  // One row per body under the header; one row per joint in the grid.
  EXPECT_GE(p.sgBodies->RowCount(), 2);
  // One row more than there are joints, for the header.
  EXPECT_EQ(p.sgPPStiffness->RowCount(), int(sim::MainObject->PPJointList.size()) + 1);
  p.pcSolver->SetActivePage(p.tsBodies);
  EXPECT_FALSE(ui::testing::RenderToPng(*f, "solver_page_bodies").empty());
  p.pcSolver->SetActivePage(p.tsPP);
  EXPECT_FALSE(ui::testing::RenderToPng(*f, "solver_page_pp").empty());
  // The inspector goes before the joint list is cleared and the hooks are restored, as its grid
  // was filled from that list.
  delete f;
  sim::MainObject->PPJointList.clear();
  sim::MainObjectHooks = old;
}

}  // namespace
