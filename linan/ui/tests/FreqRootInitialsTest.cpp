// The initial conditions tab of the static and linear analysis window on
// the hanging oscillator: its two pages, the grid of initial constraints
// kept by its buttons, variables dropped from the pointer's place on the
// grid, and a picture of the tab.

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "base/ui/DragUtil.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/tests/FreqRootSupport.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/InitialConstraintsPage.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/InitialConstraints.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::FreqRootModel;
using zq::linan::testing::TDraggedVariable;

namespace {

class InitialsTab : public FreqRootModel {
 protected:
  InitialsTab() : FreqRootModel("OscillatorModel") {}
  void SetUp() override {
    results::InitVariableInfoUnit();
    FreqRootModel::SetUp();
    sim::MainObject->InitialConstraints.Clear();
    Make(&TFreqRootForm::tsInitials);
    Form->SetBounds(0, 0, 700, 520);
    Form->pcInitials->SetActivePage(Form->tsIntialConstraints);
  }
  void TearDown() override {
    if (sim::MainObject) sim::MainObject->InitialConstraints.Clear();
    FreqRootModel::TearDown();
  }
  std::vector<std::string> Row(int r) const {
    return {Form->sgConstraints()->Cells(0, r), Form->sgConstraints()->Cells(1, r)};
  }
  // A pixel of the grid over cell (Col, Row); false when none is.
  bool PointOf(int Col, int RowIndex, int& X, int& Y) const {
    ui::TStringGrid& g = *Form->sgConstraints();
    for (Y = 1; Y < g.ClientHeight(); Y += 2)
      for (X = 1; X < g.ClientWidth(); X += 2) {
        int c = -1, r = -1;
        g.MouseToCell(X, Y, c, r);
        if (c == Col && r == RowIndex) return true;
      }
    return false;
  }
};

}  // namespace

// The tab holds the coordinate editor and the constraints; an empty list
// hides the grid; added, a constraint reads text 722 and "0"; deleting the
// only one hides the grid again. One subsystem: no appending from others.
TEST_F(InitialsTab, ThePagesAndTheRows) {
  TFreqRootForm& f = *Form;
  EXPECT_FALSE(f.tbtnCompute->Enabled());
  ASSERT_EQ(f.pcInitials->PageCount(), 2);
  EXPECT_EQ(f.tsCoordinates->Caption(), "Координаты");
  EXPECT_EQ(f.tsIntialConstraints->Caption(), "Связи на начальные условия");
  EXPECT_EQ(f.AutoCoordForm->PanelParent->Parent(), f.tsCoordinates);
  EXPECT_EQ(f.InitialConstraintsPage->Parent(), f.tsIntialConstraints);
  TInitialConstraintsPage& p = *f.InitialConstraintsPage;
  EXPECT_FALSE(p.btnAppendFromExternalSubs->Visible());
  EXPECT_FALSE(f.sgConstraints()->Visible());
  EXPECT_EQ(Row(0), (std::vector<std::string>{base::LocalisedStrings(406) + "/" + base::LocalisedStrings(407),
                                                base::LocalisedStrings(335)}));
  p.btnAddConstraint->Click();
  EXPECT_TRUE(f.sgConstraints()->Visible());
  EXPECT_EQ(f.sgConstraints()->RowCount(), 2);
  EXPECT_EQ(Row(1), (std::vector<std::string>{base::LocalisedStrings(722), "0"}));
  f.sgConstraints()->SetRow(1);
  p.btnDeleteConstraint->Click();
  EXPECT_EQ(sim::MainObject->InitialConstraints.Count(), 0);
  EXPECT_FALSE(f.sgConstraints()->Visible());
}

// Variables dragged over the grid: refused over the header row, below the
// rows and where their kind does not fit the column; a fitting one dropped on a row
// becomes that constraint's destination or source.
TEST_F(InitialsTab, DroppedVariables) {
  TFreqRootForm& f = *Form;
  ui::testing::ShowAndActivate(f);
  f.InitialConstraintsPage->btnAddConstraint->Click();
  ui::testing::Settle();
  ui::TStringGrid& g = *f.sgConstraints();
  struct TCase {
    int Type, LocType, ResType, Col, Row;
    bool Accepted;
  } cases[] = {
      {0, 0, 0, 0, 0, false},  // the header
      {0, 0, 0, 1, 0, false},  {3, 0, 0, 0, 1, false},  // not a coordinate
      {0, 2, 0, 0, 1, false},                          // neither position nor velocity
      {0, 0, 1, 1, 1, false},                          // another result type
      {0, 1, 0, 0, 1, true},   {3, 2, 0, 1, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Type << " " << c.LocType << " " << c.ResType << " at " << c.Col << ","
                                      << c.Row);
    TDraggedVariable v("x", c.Type, c.LocType, c.ResType);
    int x = 0, y = 0;
    ASSERT_TRUE(PointOf(c.Col, c.Row, x, y));
    bool accept = true;
    g.OnDragOver(&g, &v.Drag, x, y, accept);
    EXPECT_EQ(accept, c.Accepted);
  }
  // The empty area below the rows.
  {
    TDraggedVariable v("x", 0, 0, 0);
    bool accept = true;
    g.OnDragOver(&g, &v.Drag, 10, g.ClientHeight() - 5, accept);
    EXPECT_FALSE(accept);
  }
  TDraggedVariable dest("Slider.z", 0, 0, 0), source("Spring.F", 4, 2, 0);
  int x = 0, y = 0;
  ASSERT_TRUE(PointOf(0, 1, x, y));
  g.OnDragDrop(&g, &dest.Drag, x, y);
  ASSERT_TRUE(PointOf(1, 1, x, y));
  g.OnDragDrop(&g, &source.Drag, x, y);
  EXPECT_EQ(Row(1), (std::vector<std::string>{"Slider.z", "Spring.F"}));
  EXPECT_FALSE(ui::testing::RenderToPng(f, "freqroot_initial_constraints").empty());
  f.pcInitials->SetActivePage(f.tsCoordinates);
  EXPECT_FALSE(ui::testing::RenderToPng(f, "freqroot_initial_coordinates").empty());
}
