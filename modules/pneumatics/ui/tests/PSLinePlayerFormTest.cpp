// The line test player's window: its tabs, grids with their labels and
// initial texts, the entries with their clamps (the cell keeps the typed
// text), the test type rebuilding rows only, the drawings, a stop by the
// button, a close during a run and a solver failure's message.

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/ui/PSLinePlayerForm.h"
#include "platform/Dialogs.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::pneumatics;

namespace {

// Drives the real player window through its grids, tabs and draw button, then reads the results
// back from the bench's parameters and the plotted curves. Each test gets a fresh window, created
// after the message handler is replaced, so a dialog is recorded in Requests and answered at once.
// A dynamic run takes place inside the call that starts it, and that call returns when the run
// ends. Tests that interrupt a run therefore queue a zero timer first, which fires while the run
// processes events.
class PlayerForm : public ::testing::Test {
 protected:
  void SetUp() override {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Requests.push_back(r);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
    Form = ShowPSLinePlayer(nullptr);
  }
  void TearDown() override {
    // Deletes through the global pointer, not Form: after the closing test the window is already
    // gone and the global is null, so this does nothing, while Form would dangle.
    delete PSLinePlayerForm;
    // Restored last, because the installed handler captures this fixture and must not outlive it.
    platform::SetMessageHandler(fOld);
  }
  // Var must be the index of an existing curve.
  int Points(int Var) {
    results::TSingleArray x, y;
    Form->GrWindow->GetVars(Var)->GetValues(x, y);
    return int(x.size());
  }
  TPSLinePlayerForm* Form = nullptr;
  std::vector<platform::TMessageRequest> Requests;

 private:
  platform::TMessageHandler fOld;
};

TEST_F(PlayerForm, OpensOnceWithItsTabsGridsAndTheStaticLineCurves) {
  EXPECT_EQ(PSLinePlayerForm, Form);
  // A second call returns the open window instead of creating another.
  EXPECT_EQ(ShowPSLinePlayer(nullptr), Form);
  EXPECT_EQ(Form->Caption(), "Плейер моделей пневматических каналов");
  EXPECT_EQ(Form->btnDraw->Caption(), "Построить графики");
  ASSERT_EQ(Form->PageControl->PageCount(), 3);
  EXPECT_EQ(Form->tsLines->Caption(), "Каналы");
  EXPECT_EQ(Form->tsOrifices->Caption(), "Отверстия");
  EXPECT_EQ(Form->tsDynamic->Caption(), "Каналы p(t), w(t)");
  EXPECT_EQ(Form->HelpContext, 17007);
  EXPECT_EQ(Form->tsOrifices->HelpContext, 17008);
  EXPECT_EQ(Form->tsDynamic->HelpContext, 17009);
  struct TCell {
    ui::TStringGrid* Grid;
    int Row;
    std::string Label, Text;
  };
  const std::string atm = base::LocalisedStrings(2324);
  // Column 0 holds the label and column 1 the text; row 0 is the heading.
  const TCell cells[] = {
      {Form->sgLinePar, 0, base::LocalisedStrings(664), base::LocalisedStrings(335)},
      {Form->sgLinePar, 1, "p1max (" + atm + ")", "4"},
      {Form->sgLinePar, 3, "L (" + base::LocalisedStrings(183101) + ")", "10"},
      {Form->sgLinePar, 5, "e/D", "0.01"},
      {Form->sgOrificePar, 5, "C (" + base::LocalisedStrings(183101) + "³/" + base::LocalisedStrings(1895) + "/" +
                                  base::LocalisedStrings(183104) + ")", "3.2e-8"},
      {Form->sgOrificePar, 7, "b", "0.528"},
      {Form->sgDynamicLinePar, 1, base::LocalisedStrings(2208), "1"},
      {Form->sgDynamicLinePar, 4, base::LocalisedStrings(2330), "15"},
      {Form->sgDynamicLinePar, 5, base::LocalisedStrings(2311) + " P0 (" + atm + " )", "6"},
      {Form->sgDynamicLinePar, 9, base::LocalisedStrings(2389) + " Ts (" + base::LocalisedStrings(2320) + ")", "5"},
      {Form->sgSolver, 1, base::LocalisedStrings(103), "0.001"},
      {Form->sgSolver, 4, base::LocalisedStrings(2334) + " (" + base::LocalisedStrings(2320) + ")", "1"},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(c.Grid->Cells(0, c.Row), c.Label) << c.Grid->Name() << " " << c.Row;
    EXPECT_EQ(c.Grid->Cells(1, c.Row), c.Text) << c.Grid->Name() << " " << c.Row;
  }
  EXPECT_EQ(Form->sgLinePar->RowCount(), 6);
  EXPECT_EQ(Form->sgOrificePar->RowCount(), 8);
  EXPECT_EQ(Form->sgDynamicLinePar->RowCount(), 10);
  EXPECT_EQ(Form->sgSolver->RowCount(), 5);
  // The static line characteristics are drawn at creation.
  ASSERT_EQ(Form->GrWindow->Count(), 3);
  // 200 equal intervals with both ends make 201 points.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Points(i), 201);
  EXPECT_NE(Form->GrWindow->GetVars(0)->Caption().find("Altas"), std::string::npos);
}

TEST_F(PlayerForm, EntriesAreClampedAndTheCellsKeepTheTypedTexts) {
  struct TEntry {
    ui::TStringGrid* Grid;
    int Row;
    const char* Text;
    // A pointer to member lets one loop check entries that land in different parameters.
    double TLinePlayerParams::*Field;
    double Stored;
  };
  // Some entries lose only their sign (-7 gives 7), others are raised to a lower limit (0.01 gives
  // 0.05). The dT cell is in thousandths of the stored unit: -0.5 becomes 5e-4, while 1e-6 would
  // be 1e-9 and is raised to 1e-7.
  const TEntry entries[] = {
      {Form->sgLinePar, 3, "0.01", &TLinePlayerParams::L, 0.05},
      {Form->sgLinePar, 4, "-7", &TLinePlayerParams::D, 7},
      {Form->sgOrificePar, 2, "-0.5", &TLinePlayerParams::p2Ori, -0.5},
      {Form->sgOrificePar, 4, "-0.7", &TLinePlayerParams::Cd, 0.7},
      {Form->sgDynamicLinePar, 5, "-2", &TLinePlayerParams::dlP0Step, -0.99},
      {Form->sgDynamicLinePar, 3, "1e-6", &TLinePlayerParams::dT, 1e-7},
      {Form->sgDynamicLinePar, 3, "-0.5", &TLinePlayerParams::dT, 5e-4},
      {Form->sgDynamicLinePar, 6, "0.01", &TLinePlayerParams::dlL, 0.05},
      {Form->sgDynamicLinePar, 9, "0", &TLinePlayerParams::dlTs, 0.01},
      {Form->sgSolver, 1, "-1e-4", &TLinePlayerParams::SolverError, 1e-4},
  };
  for (const auto& e : entries) {
    e.Grid->SetEditText(1, e.Row, e.Text);
    EXPECT_DOUBLE_EQ(Form->Bench.P.*e.Field, e.Stored) << e.Grid->Name() << " " << e.Row << " " << e.Text;
    EXPECT_EQ(e.Grid->Cells(1, e.Row), e.Text);
  }
  Form->sgDynamicLinePar->SetEditText(1, 4, "0");
  EXPECT_EQ(Form->Bench.P.NSect, 1);
  Form->sgDynamicLinePar->SetEditText(1, 4, "2.5");
  EXPECT_EQ(Form->Bench.P.NSect, 2);  // halves to the even neighbour
  // The largest step above the plot interval is lowered to it; the
  // iteration limit is at least 1.
  Form->sgSolver->SetEditText(1, 4, "0.5");
  // Row 4 is the plot interval, so lowering it must also pull down a largest step stored earlier.
  EXPECT_DOUBLE_EQ(Form->Bench.P.MaxStep, 0.5);
  // The same limit from the other side: 3 exceeds the interval of 0.5, so the order of the two
  // entries does not matter.
  Form->sgSolver->SetEditText(1, 2, "3");
  EXPECT_DOUBLE_EQ(Form->Bench.P.MaxStep, 0.5);
  Form->sgSolver->SetEditText(1, 3, "0");
  EXPECT_EQ(Form->Bench.P.MaxIter, 1);
  // A text that is no number stores nothing.
  Form->sgLinePar->SetEditText(1, 1, "4,5");
  // The decimal comma is not accepted, so the initial 4 stays.
  EXPECT_DOUBLE_EQ(Form->Bench.P.p1max, 4);
  EXPECT_TRUE(Requests.empty());
}

TEST_F(PlayerForm, TheTestTypeRebuildsTheRowsWithoutDrawing) {
  // 0.3 marks the step test's end time; it must survive the frequency test's entry in the same row
  // and come back with the step rows.
  Form->sgDynamicLinePar->SetEditText(1, 2, "0.3");
  Form->cbDLTestType->SetItemIndex(1);
  Form->RebuildTestTypeRows();
  EXPECT_EQ(Form->sgDynamicLinePar->RowCount(), 12);
  // The frequency test's own values: 35 s at a rise of 4 Hz/s from 0 Hz sweeps up to 140 Hz.
  EXPECT_EQ(Form->sgDynamicLinePar->Cells(1, 2), "35");
  EXPECT_EQ(Form->sgDynamicLinePar->Cells(1, 5), "7");
  EXPECT_EQ(Form->sgDynamicLinePar->Cells(1, 9), "4");
  EXPECT_EQ(Form->sgDynamicLinePar->Cells(1, 10), "0");
  EXPECT_EQ(Form->sgDynamicLinePar->Cells(1, 11), "0.1");
  // The solver grid follows the label column's width, so both grids stay aligned after a rebuild.
  EXPECT_EQ(Form->sgSolver->ColWidths(0), Form->sgDynamicLinePar->ColWidths(0));
  // The end time and P0 rows now enter the frequency test's fields.
  Form->sgDynamicLinePar->SetEditText(1, 2, "12");
  EXPECT_DOUBLE_EQ(Form->Bench.P.TEndFreq, 12);
  EXPECT_DOUBLE_EQ(Form->Bench.P.TEndStep, 0.3);
  Form->cbDLTestType->SetItemIndex(0);
  Form->RebuildTestTypeRows();
  EXPECT_EQ(Form->sgDynamicLinePar->RowCount(), 10);
  EXPECT_EQ(Form->sgDynamicLinePar->Cells(1, 2), "0.3");
  // Three curves of 201 points are still the static ones; a dynamic run would leave two.
  EXPECT_EQ(Form->GrWindow->Count(), 3);
  EXPECT_EQ(Points(0), 201);
}

TEST_F(PlayerForm, TheOrificeTabDrawsTheOrificesAndTheDynamicTabRunsAStepTest) {
  Form->PageControl->SetActivePageIndex(1);
  // Draws for the active page, so the page index has to be set first.
  Form->TabChanged();
  ASSERT_EQ(Form->GrWindow->Count(), 3);
  // The line tab also has three curves, so the caption is what proves the redraw.
  EXPECT_NE(Form->GrWindow->GetVars(1)->Caption().find("ISO 6358"), std::string::npos);
  // Entered before the tab changes, since the change itself starts the run.
  Form->sgDynamicLinePar->SetEditText(1, 2, "0.02");
  Form->PageControl->SetActivePageIndex(2);
  Form->TabChanged();
  EXPECT_FALSE(Form->IsProcess());
  ASSERT_EQ(Form->GrWindow->Count(), 2);
  EXPECT_EQ(Form->GrWindow->GetVars(0)->Caption(), base::LocalisedStrings(2313));
  EXPECT_EQ(Form->GrWindow->GetVars(1)->Caption(), base::LocalisedStrings(2314));
  // A point every millisecond over 20 ms, after the first at 0.
  EXPECT_GE(Points(0), 20);
  // 20 intervals and the point at 0 make 21; the bounds leave a little room on both sides.
  EXPECT_LE(Points(0), 23);
  EXPECT_EQ(Form->btnDraw->Caption(), "Построить графики");
}

TEST_F(PlayerForm, TheButtonStopsARunningTest) {
  // Long enough that the run cannot finish before the timer fires.
  Form->sgDynamicLinePar->SetEditText(1, 2, "1000");
  Form->PageControl->SetActivePageIndex(2);
  std::string captionDuringRun;
  // Capturing a local by reference is sound here, because the run returns before the test's scope
  // ends.
  QTimer::singleShot(0, [this, &captionDuringRun] {
    captionDuringRun = Form->btnDraw->Caption();
    EXPECT_TRUE(Form->IsProcess());
    // During a run the same button requests a stop instead of starting a second run.
    Form->btnDraw->Click();
  });
  Form->btnDrawClick();
  EXPECT_EQ(captionDuringRun, base::LocalisedStrings(91));
  EXPECT_FALSE(Form->IsProcess());
  EXPECT_LT(Form->Bench.StepsDone(), 100);
  EXPECT_EQ(Form->btnDraw->Caption(), "Построить графики");
}

TEST_F(PlayerForm, ClosingDuringARunStopsItAndFreesTheWindowAfterwards) {
  Form->sgDynamicLinePar->SetEditText(1, 2, "1000");
  Form->PageControl->SetActivePageIndex(2);
  // Becomes null when the widget is destroyed, so it can be checked once Form may no longer be
  // dereferenced.
  QPointer<QWidget> widget = Form->Widget();
  bool aliveAfterClose = false;
  QTimer::singleShot(0, [this, &aliveAfterClose] {
    Form->Close();
    // The loop is still running: the window waits for it.
    aliveAfterClose = PSLinePlayerForm == Form;
  });
  Form->btnDrawClick();
  EXPECT_TRUE(aliveAfterClose);
  // The run has returned, but the deletion still waits for the event loop, which Settle turns.
  EXPECT_EQ(PSLinePlayerForm, Form);
  ui::testing::Settle();
  EXPECT_EQ(PSLinePlayerForm, nullptr);
  EXPECT_TRUE(widget.isNull());
}

TEST_F(PlayerForm, ASolverFailureShowsItsCodeAndKeepsTheCurves) {
  // No step can meet so small an error, so the solver gives up.
  Form->sgSolver->SetEditText(1, 1, "1e-300");
  Form->PageControl->SetActivePageIndex(2);
  Form->TabChanged();
  // Stops the test here if no message came, as the next lines index Requests[0].
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Kind, platform::TDialogKind::MessageBox);
  // Searching backwards from position 0 matches only at the start, leaving the error code itself
  // open.
  EXPECT_EQ(Requests[0].Text.rfind("Internal error = ", 0), 0u) << Requests[0].Text;
  EXPECT_EQ(Form->GrWindow->Count(), 2);
  EXPECT_GE(Points(0), 1);
  EXPECT_FALSE(Form->IsProcess());
}

}  // namespace
