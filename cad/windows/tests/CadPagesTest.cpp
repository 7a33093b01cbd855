// The CAD wizard's pages: the simulation settings with their refused
// entries, the tolerance it stores, the assembly tree, the coordinates
// page's hosted windows and the dock panels' width.
#include <gtest/gtest.h>

#include "cad/data/CadPart.h"
#include "cad/object/CadObject.h"
#include "cad/windows/CadPages.h"
#include "cad/windows/CadWizardForm.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/FinishConditions.h"
#include "shell/editor/WizardForm.h"
#include "shell/tests/ShellTestSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
using namespace zq::cad;

namespace {

// Gives the page tests known simulation settings and one way to enter values. SetUp writes the
// globals before a test builds its page, because the page's boxes are filled from them. Enter then
// fills the boxes and fires the exit handler, and the tests compare the stored globals, the boxes
// and the recorded messages.
class CadPages : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    sim::Tout = 1;
    sim::OutputStep = 0.05;
    sim::ErrorTolerance = 1e-6;
    sim::IntegrationMethod = 5;
  }
  void TearDown() override {
    sim::ResetIntegrationDriver();
    ShellTest::TearDown();
  }
  // Enters the three texts and leaves the page as a person does.
  void Enter(TCadIntegrationForm& Page, double End, const std::string& Step, const std::string& Tolerance) {
    Page.seSimulationTime->SetValue(End);
    Page.edAnimStep->SetCaption(Step);
    Page.edErrTolerance->SetCaption(Tolerance);
    // Cleared after the boxes are filled and before the exit handler runs, so the list afterwards
    // holds only the messages of this one exit.
    Messages.Requests.clear();
    Page.seSimulationTimeExit(nullptr);
  }
};

}  // namespace

// The rows for methods 0 and 1 keep a valid positive value, even 0.5, and fall back to 1e-3
// otherwise. The rows for methods 2, 5 and 9 use 1e-5 as the fallback and as the ceiling, so 2e-5
// is stored as 1e-5. The ceiling has a small margin: 1.00009e-5 stays unchanged.
TEST(CadTolerance, TheStoredToleranceIsNeverZeroAndHasItsCeilingForTheOneStepMethods) {
  const struct {
    double Value;
    bool Valid;
    int Method;
    double Stored;
  } cases[] = {
      {1e-7, true, 5, 1e-7},   {1e-3, true, 5, 1e-5},    {1.00009e-5, true, 5, 1.00009e-5},
      {0, true, 5, 1e-5},      {-1, true, 2, 1e-5},      {0, false, 5, 1e-5},
      {0, true, 0, 1e-3},      {-0.5, true, 1, 1e-3},    {0, false, 1, 1e-3},
      {0.5, true, 0, 0.5},     {1e-4, true, 1, 1e-4},    {2e-5, true, 9, 1e-5},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(StoredErrorTolerance(c.Value, c.Valid, c.Method), c.Stored)
        << c.Value << " " << c.Valid << " " << c.Method;
}

// One page serves all the cases, so a refused entry is seen to take a default and not the earlier
// value: after 2.5 is stored, an end time of 0 gives 10.
TEST_F(CadPages, TheSettingsPageTakesItsEntriesAndRefusesBadOnes) {
  TCadIntegrationForm page(nullptr);
  EXPECT_EQ(page.seSimulationTime->Value(), 1.0);
  EXPECT_EQ(page.edAnimStep->Caption(), "0.05");
  const struct {
    double End;
    const char* Step;
    const char* Tolerance;
    double StoredEnd, StoredStep, StoredTolerance;
    // Each expected error is a string number, followed after a blank by the refused text if the
    // message quotes it. The last row expects none: 0.001 is lowered to 1e-5 without a message.
    std::vector<std::string> Errors;
  } cases[] = {
      {2.5, "0.01", "1e-7", 2.5, 0.01, 1e-7, {}},
      // Zero and negative entries take their defaults with their errors.
      {0, "0.01", "1e-7", 10, 0.01, 1e-7, {"382"}},
      {-1, "0.01", "1e-7", 10, 0.01, 1e-7, {"382"}},
      {2, "0", "1e-7", 2, 0.02, 1e-7, {"381"}},
      {2, "-0.02", "1e-7", 2, 0.02, 1e-7, {"381"}},
      {2, "abc", "1e-7", 2, 0.02, 1e-7, {"189 abc"}},
      {2, "0.01", "0", 2, 0.01, 1e-5, {"383"}},
      {2, "0.01", "-1", 2, 0.01, 1e-5, {"383"}},
      {2, "0.01", "x1", 2, 0.01, 1e-5, {"189 x1"}},
      {2, "0.01", "0.001", 2, 0.01, 1e-5, {}},
  };
  for (const auto& c : cases) {
    Enter(page, c.End, c.Step, c.Tolerance);
    SCOPED_TRACE(std::to_string(c.End) + " " + c.Step + " " + c.Tolerance);
    EXPECT_DOUBLE_EQ(RunEndTime(), c.StoredEnd);
    EXPECT_DOUBLE_EQ(page.seSimulationTime->Value(), c.StoredEnd);
    EXPECT_DOUBLE_EQ(sim::OutputStep, c.StoredStep);
    EXPECT_DOUBLE_EQ(sim::ErrorTolerance, c.StoredTolerance);
    // The counts must match before the loop, which indexes the recorded messages by the expected
    // ones.
    ASSERT_EQ(Messages.Requests.size(), c.Errors.size());
    for (size_t i = 0; i < c.Errors.size(); ++i) {
      EXPECT_EQ(Messages.Requests[i].Type, platform::mtError);
      // The error's text, with the refused entry in it.
      const std::string& expected = c.Errors[i];
      const size_t blank = expected.find(' ');
      std::string text = base::LocalisedStrings(std::stoi(expected.substr(0, blank)));
      // The localised string must contain %s here, otherwise find gives npos and replace throws.
      if (blank != std::string::npos) text.replace(text.find("%s"), 2, expected.substr(blank + 1));
      EXPECT_EQ(Messages.Requests[i].Text, text);
    }
  }
  // The page shows what it stored.
  EXPECT_EQ(page.edErrTolerance->Caption(), "1E-5");
}

TEST_F(CadPages, TheEndTimeIsTheFirstFinishConditionWhenThatIsATimeCondition) {
  results::TFinishConditions& conditions = results::CurrentFinishConditions();
  conditions.Clear();
  conditions.SetDefaultCondition();
  // A reference into the shared list, read again after each Enter, so it shows whether the page
  // changed that condition in place.
  results::TFinishCondition& first = conditions.GetItem(0);
  ASSERT_TRUE(first.IsTimeCondition());
  ASSERT_DOUBLE_EQ(first.NumericalConstant, 10.0);
  TCadIntegrationForm page(nullptr);
  // time > 10 becomes time > 1 with an end time of 1, and >= follows too.
  Enter(page, 1, "0.05", "1e-6");
  EXPECT_DOUBLE_EQ(first.NumericalConstant, 1.0);
  first.LogicalOperation = results::loGreaterOrEqual;
  Enter(page, 2.5, "0.05", "1e-6");
  EXPECT_DOUBLE_EQ(first.NumericalConstant, 2.5);
  // A condition that does not end the run at a time keeps its constant.
  first.LogicalOperation = results::loLess;
  // The end time of 4 is stored on its own, while the condition keeps the 2.5 of the entry before.
  Enter(page, 4, "0.05", "1e-6");
  EXPECT_DOUBLE_EQ(first.NumericalConstant, 2.5);
  EXPECT_DOUBLE_EQ(RunEndTime(), 4.0);
  conditions.SetDefaultCondition();
  conditions.GetItem(0).LogicalOperation = results::loGreater;
}

TEST_F(CadPages, WhilePausedTheEndIsNeverBeforeTheCurrentTime) {
  shell::TMainForm main(nullptr);
  TCadRunDriver old = CadRunDriver();
  CadRunDriver().CurrentTime = [] { return 5.0; };
  auto* wizard = new TCadWizardForm(&main);
  wizard->HostMainWindow(*main.MainMenu, main.ControlBarMain);
  wizard->PauseMode = true;
  sim::Tout = 10;
  TCadIntegrationForm page(nullptr);
  page.SetWizardForm(wizard);
  // An end of 3 lies before the current time of 5 and is raised to 5, in the stored value and in
  // the box. The gauge then stands at 5 / 5 = 100 %; with the later end of 20 it shows 5 / 20 = 25
  // %.
  Enter(page, 3, "0.05", "1e-6");
  EXPECT_DOUBLE_EQ(RunEndTime(), 5.0);
  EXPECT_DOUBLE_EQ(page.seSimulationTime->Value(), 5.0);
  // More than 1 % away from the end before: the progress follows.
  EXPECT_EQ(wizard->Gauge->Position(), 100);
  Enter(page, 20, "0.05", "1e-6");
  EXPECT_EQ(wizard->Gauge->Position(), 25);
  CadRunDriver() = old;
  // The control bar goes back under the main window first, so that it is not a child of the wizard
  // when the wizard is destroyed.
  main.ControlBarMain->SetParent(&main);
  delete wizard;
}

TEST_F(CadPages, TheAssemblyTreeShowsSubAssembliesBeforeParts) {
  TZQCADObject m;
  m.Assembly = std::make_unique<TAssembly>(nullptr);
  m.Assembly->Name = "Top";
  // The vector owns the parts, and PartList gets plain pointers to them. Growing the vector moves
  // only the unique_ptrs, so the pointers to Frame and Arm stay valid when Rim is added.
  std::vector<std::unique_ptr<TPart>> parts;
  auto part = [&](const char* Name) {
    parts.push_back(std::make_unique<TPart>(nullptr));
    parts.back()->SetName(Name);
    return parts.back().get();
  };
  TAssemblyForm page(nullptr);
  // Only parts: they hang under the root, which is expanded.
  m.Assembly->PartList = {part("Frame"), part("Arm")};
  page.SetAssemblyTree(&m, nullptr);
  ASSERT_EQ(page.tvAssembly->Count(), 1);
  ui::TTreeNode* root = page.tvAssembly->Roots(0);
  EXPECT_EQ(root->Text(), "Top");
  EXPECT_EQ(root->ImageIndex(), 118);
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Item(0)->Text(), "Frame");
  EXPECT_EQ(root->Item(1)->ImageIndex(), 114);
  EXPECT_TRUE(root->Expanded());
  // A sub-assembly comes first, with its own contents.
  auto* sub = new TAssembly(m.Assembly.get());
  // Filled by hand only if the constructor, which is given the parent, has not done so already;
  // adding regardless could list the sub-assembly twice.
  if (m.Assembly->SubAssemblyList.empty()) m.Assembly->SubAssemblyList.emplace_back(sub);
  sub->Name = "Wheel";
  sub->PartList = {part("Rim")};
  page.SetAssemblyTree(&m, nullptr);
  root = page.tvAssembly->Roots(0);
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Item(0)->Text(), "Wheel");
  EXPECT_EQ(root->Item(0)->ImageIndex(), 118);
  ASSERT_EQ(root->Item(0)->Count(), 1);
  EXPECT_EQ(root->Item(0)->Item(0)->Text(), "Rim");
  EXPECT_EQ(root->Item(1)->Text(), "Frame");
  // An empty assembly: the root alone, not expanded.
  m.Assembly->SubAssemblyList.clear();
  m.Assembly->PartList.clear();
  // The same page is filled a third time, so nodes left over from the fuller tree would show up in
  // the count.
  page.SetAssemblyTree(&m, nullptr);
  EXPECT_EQ(page.tvAssembly->Roots(0)->Count(), 0);
  EXPECT_FALSE(page.tvAssembly->Roots(0)->Expanded());
}

namespace {
// Records what the page passes on to its hosted window. RunningSeen must point to a flag before
// SetSimulationProcess writes through it; the factory in the test sets it directly after
// construction.
struct TFakeCoordinates : ICadCoordinateWindow {
  explicit TFakeCoordinates(ui::TComponent* Owner) : Panel(new ui::TPanel(Owner)) {}
  ui::TWinControl* PanelParent() override { return Panel; }
  void SetZQObject(model::TZQMBSObject* M) override { Model = M; }
  void RefreshCoordinates() override { ++Refreshes; }
  void SetSimulationProcess(bool Running) override { *RunningSeen = Running; }
  ui::TPanel* Panel;
  model::TZQMBSObject* Model = nullptr;
  int Refreshes = 0;
  bool* RunningSeen = nullptr;
};
}  // namespace

TEST_F(CadPages, TheCoordinatesPageHostsTheWindowOfItsMode) {
  bool running = false;
  TFakeCoordinates* made = nullptr;
  // The factory is shared and its lambda holds references to locals of this test, so it has to be
  // cleared before they go out of scope.
  SimulationCoordinateWindowFactory() = [&](ui::TComponent* Owner) {
    auto w = std::make_unique<TFakeCoordinates>(Owner);
    w->RunningSeen = &running;
    made = w.get();
    return w;
  };
  {
    TCadCoordForm page(nullptr, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(page.Window(), made);
    EXPECT_EQ(made->Panel->Parent(), page.PanelData);
    EXPECT_EQ(page.Grid, nullptr);
    model::TZQMBSObject m;
    page.SetSimulationProcess(true);
    // The model is set after the run flag, so the checks below also show that it does not reset
    // the flag.
    page.SetZQObject(&m);
    EXPECT_EQ(made->Model, &m);
    EXPECT_TRUE(running);
    page.SetSimulationProcess(false);
    EXPECT_FALSE(running);
  }
  SimulationCoordinateWindowFactory() = nullptr;
  // Without an installed window the page shows the coordinates it has.
  TCadCoordForm input(nullptr, 0);
  ASSERT_NE(input.Grid, nullptr);
  model::TZQMBSObject m;
  m.XInitial = {0.5, -0.25};
  input.SetZQObject(&m);
  // A heading row plus one row for each of the two values, so -0.25, the second value, stands in
  // column 1 of row 2.
  ASSERT_EQ(input.Grid->RowCount(), 3);
  EXPECT_EQ(input.Grid->Cells(1, 2), "-0.25");
  TCadCoordForm other(nullptr, 2);
  // With no window installed, mode 2 stays empty instead of showing the grid as mode 0 does.
  EXPECT_EQ(other.Grid, nullptr);
  EXPECT_EQ(other.Window(), nullptr);
}

TEST_F(CadPages, TheSizeTestSetsTheDockPanelWidth) {
  const int old = shell::StdDockPanelWidth;
  // Zeroed first, so that the expected width has to come from the form's constructor and not from
  // an earlier setting.
  shell::StdDockPanelWidth = 0;
  TSizeTestForm form(nullptr);
  EXPECT_EQ(shell::StdDockPanelWidth, form.SizeTestControl->Left() + form.SizeTestControl->Width() + 30);
  shell::StdDockPanelWidth = old;
}
