// The process info table: values with 5 significant digits or "-", the
// switches of the two modes and what goes back to the saved switches, the
// pause and run buttons, and the interface the simulation side opens it by.
#include <gtest/gtest.h>

#include "base/ProcessInfo.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/tools/ProcessInfoTable.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/XVAReplay.h"

using namespace zq;
using namespace zq::shell;

namespace {

// Drives a TProcessInfoTable through its own setters and mouse clicks and reads the result from
// its public controls and from globals: base::SavedProcessInfo, the two pause flags and
// base::ContinueAfterPause. These globals outlive a test, so SetUp starts from default saved
// switches, and TearDown restores the solver mode, clears both pause flags and drops the callback.
// Tests choose the mode with SetMode before feeding values. Where the saved switches are the
// subject, the table lives in an inner block and they are read after it has ended.
class ProcessInfoTableWindow : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    base::SavedProcessInfo = base::TProcessInfo{};
    OldSolverMode = sim::SolverMode;
  }
  void TearDown() override {
    sim::SolverMode = OldSolverMode;
    sim::PauseRequested = false;
    simshell::XVAPauseRequested = false;
    base::SavedProcessInfo = base::TProcessInfo{};
    base::ContinueAfterPause = nullptr;
    ShellTest::TearDown();
  }
  int OldSolverMode = 0;
};

TEST_F(ProcessInfoTableWindow, ValuesShowFiveDigitsOrADash) {
  TProcessInfoTable t(nullptr);
  t.SetMode(0);
  EXPECT_EQ(t.Caption(), "Параметры процесса");
  // The first four rows are on at first, the hidden four off.
  EXPECT_TRUE(t.CheckBoxes[0]->Checked());
  EXPECT_TRUE(t.CheckBoxes[3]->Checked());
  EXPECT_FALSE(t.CheckBoxes[4]->Checked());
  EXPECT_FALSE(t.CheckBoxes[4]->Visible());
  t.SetSimulationTime(0.000123456);
  // Rounded to five significant digits, leading zeros not counted: 0.000123456 becomes 0.00012346.
  EXPECT_EQ(t.Labels[0]->Caption(), "0.00012346");
  t.SetStep(2.5e-7);
  EXPECT_EQ(t.Labels[3]->Caption(), "2.5E-0007");  // the exponent padded to four digits
  t.SetOrder(3);
  // Row 4 is switched off, so the 3 just passed in does not appear.
  EXPECT_EQ(t.Labels[4]->Caption(), "-");
  ui::testing::MouseClick(*t.CheckBoxes[1]);
  EXPECT_FALSE(t.Info.TRealON);
  // A value that arrives while its row is off leaves a dash; once the row is on again the value is
  // passed anew before the label is read.
  t.SetCPUTime(12.345678);
  EXPECT_EQ(t.Labels[1]->Caption(), "-");
  ui::testing::MouseClick(*t.CheckBoxes[1]);
  t.SetCPUTime(12.345678);
  EXPECT_EQ(t.Labels[1]->Caption(), "12.346");
  t.SetProgress(40);
  ui::testing::RenderToPng(t, "ProcessInfoTable");
}

TEST_F(ProcessInfoTableWindow, TheSwitchesGoBackToTheSavedOnesByMode) {
  {
    TProcessInfoTable t(nullptr);
    t.SetMode(0);
    // Both rows are flipped from their starting state, so a table that saved nothing would fail
    // the two checks after the block.
    t.CheckBoxes[2]->SetChecked(false);
    t.CheckBoxes[7]->SetChecked(true);
  }
  EXPECT_FALSE(base::SavedProcessInfo.TStepON);
  EXPECT_TRUE(base::SavedProcessInfo.DiffConON);
  {
    // A replay: only model and real time can be switched, and only they go
    // back.
    TProcessInfoTable t(nullptr);
    t.SetMode(1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t.CheckBoxes[i]->Enabled(), i < 2) << i;
    EXPECT_TRUE(t.CheckBoxes[0]->Checked());
    // Row 3 is shown off in a replay even though the saved StepON is on, which is why it must not
    // be written back.
    EXPECT_FALSE(t.CheckBoxes[3]->Checked());
    t.CheckBoxes[0]->SetChecked(false);
    t.Info.StepON = true;  // whatever the other switches hold
  }
  EXPECT_FALSE(base::SavedProcessInfo.TModON);
  // Still the value the first table left, as is DiffConON below.
  EXPECT_FALSE(base::SavedProcessInfo.TStepON);
  EXPECT_TRUE(base::SavedProcessInfo.StepON);
  EXPECT_TRUE(base::SavedProcessInfo.DiffConON);
}

TEST_F(ProcessInfoTableWindow, ModeTwoOnlyResetsGaugePauseAndValues) {
  TProcessInfoTable t(nullptr);
  t.SetMode(0);
  t.SetSimulationTime(1.5);
  t.SetProgress(70);
  sim::PauseRequested = true;
  // Set by hand as a marker: a mode that set up the rows again could undo it, as mode 1 does by
  // disabling row 4.
  t.CheckBoxes[4]->SetEnabled(true);
  t.SetMode(2);
  EXPECT_EQ(t.ProcessBar->Progress(), 0);
  EXPECT_FALSE(sim::PauseRequested);
  EXPECT_EQ(t.Labels[0]->Caption(), "-");
  EXPECT_TRUE(t.CheckBoxes[0]->Checked());
  EXPECT_TRUE(t.CheckBoxes[4]->Enabled());
}

TEST_F(ProcessInfoTableWindow, IterativeSolversCallTheOrderRowIterations) {
  // A global, set before SetMode builds the captions; TearDown puts the old value back.
  sim::SolverMode = 7;
  TProcessInfoTable t(nullptr);
  t.SetMode(0);
  EXPECT_EQ(t.CheckBoxes[4]->Caption(), "Iterations");
  EXPECT_EQ(t.CheckBoxes[4]->Hint(), "Number of iterations of the last step");
}

TEST_F(ProcessInfoTableWindow, PauseAndRunButtonsStopAndContinueTheProcess) {
  TProcessInfoTable t(nullptr);
  ui::testing::ShowAndActivate(t);
  t.SetMode(0);
  EXPECT_TRUE(t.btnPause->Enabled());
  EXPECT_FALSE(t.btnRun->Enabled());
  ui::testing::MouseClick(*t.btnPause);
  EXPECT_TRUE(sim::PauseRequested);
  EXPECT_TRUE(t.btnRun->Enabled());
  EXPECT_FALSE(t.btnPause->Enabled());
  int continued = 0;
  base::ContinueAfterPause = [&] {
    ++continued;
    // The flag has to be down before the process goes on, or it would find the old pause request
    // still standing.
    EXPECT_FALSE(sim::PauseRequested);
  };
  ui::testing::MouseClick(*t.btnRun);
  EXPECT_EQ(continued, 1);
  EXPECT_TRUE(t.btnPause->Enabled());
  EXPECT_FALSE(t.btnRun->Enabled());
  // In a replay the pause goes to the replay.
  t.SetMode(1);
  ui::testing::MouseClick(*t.btnPause);
  EXPECT_TRUE(simshell::XVAPauseRequested);
  EXPECT_FALSE(sim::PauseRequested);
}

TEST_F(ProcessInfoTableWindow, TheSimulationSideOpensOneTable) {
  // Holds only while no factory is set, so it must come before the install call.
  EXPECT_EQ(base::OpenProcessInfoTable(), nullptr);  // no windows installed
  InstallProcessInfoTable();
  base::IProcessInfoTable* t = base::OpenProcessInfoTable();
  ASSERT_NE(t, nullptr);
  // A second request hands back the table already open instead of making another.
  EXPECT_EQ(base::OpenProcessInfoTable(), t);
  EXPECT_EQ(base::ProcessInfoTable(), t);
  t->SetMode(1);
  t->SetSimulationTime(0.25);
  auto* form = dynamic_cast<TProcessInfoTable*>(t);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Labels[0]->Caption(), "0.25");
  form->Close();
  // Lets the close run to its end before the global pointer is checked for null.
  ui::testing::Settle();
  EXPECT_EQ(base::ProcessInfoTable(), nullptr);
  // The factory is global too; taking it out lets a later test start without windows.
  base::SetProcessInfoTableFactory(nullptr);
}

}  // namespace
