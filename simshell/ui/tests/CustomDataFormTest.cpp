// The generic parameter data-set form: layout by content, the identifier,
// real and table grids with their commits, paste, the table plots, curves,
// unit systems, the curve-list plot; the terrain form with its list file
// and pressure-sinkage plot; the curve-list form; the form registry.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/GraphWindowLists.h"
#include "model/data/DataSets.h"
#include "model/elements/Identifiers.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"
#include "sim/contact/pointsets/BekkerSoil.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/TerrainDataForm.h"

using namespace zq;
using namespace zq::simshell;
namespace t = zq::ui::testing;
namespace fs = std::filesystem;

namespace {

// A set with the given numbers of identifier, real, table and curve
// parameters. Real k (0-based) starts at k + 1; real 0 has dimension 1.
class TFormTestSet : public model::TCustomDataSet {
 public:
  // The counts are set in the constructor body, when the object already is a TFormTestSet, so a
  // virtual call made by the setters reaches the InitData below and not the base version.
  TFormTestSet(int NI, int NR, int NT, int NC) : model::TCustomDataSet(nullptr) {
    SetNIdents(NI);
    SetNReal(NR);
    SetNTableData(NT);
    SetNCurves(NC);
  }
  // Index counts from 0 within its own list. Real 1 therefore holds 2 and identifier 1 holds 20,
  // and the expected numbers in the tests below rest on these two formulas.
  void InitData(int Index, model::TCustomData* Item) override {
    Item->DisplayName = "item " + std::to_string(Index);
    Item->SaveName = "k" + std::to_string(Index);
    if (dynamic_cast<model::TRealData*>(Item)) {
      Item->SetValue(Index + 1);
      // The other reals stay without a dimension, so a test can compare a converted row with an
      // unconverted one in the same grid.
      if (Index == 0) Item->Dimension = 1;
    }
    if (auto* id = dynamic_cast<model::TIdentifierData*>(Item)) {
      id->SaveName = "i" + std::to_string(Index);
      id->fValue = 10 * (Index + 1);
    }
  }
};

// f(r, c) = 2 r + 3 c + 1 on the table's grid: linear interpolation gives
// it back exactly between the grid lines and beyond them.
double F(double r, double c) { return 2 * r + 3 * c + 1; }

// Builds the layout the form expects: row 0 holds the column arguments, column 0 the row
// arguments, and the corner stays 0. Rows {1, 2} with Cols {10, 20, 30} give a 3 x 4 table whose
// Table[1][2] is F(1, 20) = 2 + 60 + 1 = 63.
void FillLinear(model::TTableData& T, const std::vector<double>& Rows, const std::vector<double>& Cols) {
  T.Table.assign(Rows.size() + 1, std::vector<double>(Cols.size() + 1, 0.0));
  for (size_t j = 0; j < Cols.size(); ++j) T.Table[0][j + 1] = Cols[j];
  for (size_t i = 0; i < Rows.size(); ++i) {
    T.Table[i + 1][0] = Rows[i];
    for (size_t j = 0; j < Cols.size(); ++j) T.Table[i + 1][j + 1] = F(Rows[i], Cols[j]);
  }
}

// The points come back as floats, which is why the plot tests compare with tolerances near 1e-5
// rather than to the last digit of a double.
struct TPoints {
  results::TSingleArray X, Y;
};
TPoints PointsOf(graphs::TCustomGraphVar* V) {
  TPoints p;
  V->GetValues(p.X, p.Y);
  return p;
}

// Deletes the windows a test opened and restores the global unit functions. TearDown runs after
// the test body has returned, so data sets declared in the body are already gone when their forms
// are deleted. Deleting a form must therefore not depend on its data.
class DataFormTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The unit functions are global, so a replacement left in place would change the numbers and
    // captions seen by later tests in the process.
    model::UnitServices = fOldUnits;
    for (ui::TCustomForm* w : Windows) delete w;
  }
  // SetData is what fills the grids, so a test prepares its set before calling this and changes it
  // afterwards only through the form or where it means to look at a later refresh. The form has no
  // owner; the Windows list deletes it.
  TCustomDataForm& Form(model::TCustomDataSet& Set) {
    auto* f = new TCustomDataForm(nullptr);
    Windows.push_back(f);
    f->SetData(&Set);
    return *f;
  }
  // Takes over a window the form has returned. Null is ignored, so a test can call this before it
  // asserts that the window exists, and the window is still deleted when a later assertion ends
  // the test. A window may be handed over once only, or it would be deleted twice.
  void Keep(ui::TCustomForm* W) {
    if (W) Windows.push_back(W);
  }
  // Answers message boxes and modal dialogs from a script and records the message texts. It is
  // built anew with the fixture, so the message counts in a test start from zero.
  ui::TScriptedResponder Responder;
  std::vector<ui::TCustomForm*> Windows;
  // Copied when the fixture is built, which is before the test body can replace the functions.
  model::TUnitServices fOldUnits = model::UnitServices;
};

}  // namespace

// ------------------------------------------------------------------ layout

TEST_F(DataFormTest, LayoutFollowsWhichListsAreFilled) {
  // One layout case: the four list lengths, then the expected visibility of groups and splitters,
  // then the alignments. The alignment of a group that is expected to be hidden is only a filler
  // and is not compared.
  struct TCase {
    const char* Name;
    int NI, NR, NT, NC;
    bool Ident, Real, Table, Curves, Split1, Split2;
    ui::TAlign IdentAlign, RealAlign, TableAlign;
  };
  // In these cases Splitter1 shows only when identifiers share the tab with other lists, and
  // Splitter2 only when reals and tables are both present, since a splitter needs something on
  // either side.
  const TCase cases[] = {
      // Identifiers only: the identifier group fills the tab.
      {"identifiers_only", 3, 0, 0, 0, true, false, false, false, false, false, ui::alClient, ui::alBottom,
       ui::alBottom},
      // Reals and tables: the real group takes the space above the tables.
      {"reals_and_tables", 0, 3, 1, 0, false, true, true, false, false, true, ui::alClient, ui::alClient,
       ui::alBottom},
      // Tables only: the table group fills the panel.
      {"tables_only", 0, 0, 2, 0, false, false, true, false, false, false, ui::alClient, ui::alBottom,
       ui::alClient},
      // All four lists.
      {"all_four_lists", 2, 2, 1, 2, true, true, true, true, true, true, ui::alClient, ui::alBottom, ui::alBottom},
      // Reals only.
      {"reals_only", 0, 3, 0, 0, false, true, false, false, false, false, ui::alClient, ui::alClient, ui::alBottom},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFormTestSet set(c.NI, c.NR, c.NT, c.NC);
    TCustomDataForm& f = Form(set);
    EXPECT_EQ(f.gbIdentData->Visible(), c.Ident);
    EXPECT_EQ(f.gbRealData->Visible(), c.Real);
    EXPECT_EQ(f.gbTableData->Visible(), c.Table);
    EXPECT_EQ(f.PanelForCurveData->Visible(), c.Curves);
    EXPECT_EQ(f.Splitter1->Visible(), c.Split1);
    EXPECT_EQ(f.Splitter2->Visible(), c.Split2);
    if (c.Ident) EXPECT_EQ(f.gbIdentData->Align(), c.IdentAlign);
    if (c.Real) EXPECT_EQ(f.gbRealData->Align(), c.RealAlign);
    if (c.Table) EXPECT_EQ(f.gbTableData->Align(), c.TableAlign);
    // The header row counts too, so a set without identifiers still has a grid of one row.
    EXPECT_EQ(f.sgIdentData->RowCount(), c.NI + 1);
    EXPECT_EQ(f.cbTableName->Items().Count(), c.NT);
    EXPECT_EQ(f.cbCurveNames->Items().Count(), c.NC);
    t::ShowAndActivate(f);
    // This checks only that a picture was produced; its content is not compared.
    EXPECT_FALSE(t::RenderToPng(f, std::string("data_form_") + c.Name).empty());
  }
}

TEST_F(DataFormTest, GridsShowHeadersNamesAndValues) {
  TFormTestSet set(2, 2, 0, 0);
  set.SetRealValues(1, 0.123456789);
  TCustomDataForm& f = Form(set);
  EXPECT_EQ(f.sgIdentData->Cells(0, 0), base::LocalisedStrings(261));
  EXPECT_EQ(f.sgIdentData->Cells(1, 0), base::LocalisedStrings(736));
  EXPECT_EQ(f.sgIdentData->Cells(2, 0), base::LocalisedStrings(335));
  EXPECT_EQ(f.sgRealData->Cells(0, 0), base::LocalisedStrings(261));
  EXPECT_EQ(f.sgRealData->Cells(1, 0), base::LocalisedStrings(335));
  // Cells, SetCells and CanEdit take the column first and the row second, while the SetNumericData
  // handlers called further down take the row first. Row 2 is item 1, because row 0 is the header.
  EXPECT_EQ(f.sgIdentData->Cells(0, 2), "item 1");
  EXPECT_EQ(f.sgIdentData->Cells(1, 2), "");  // nothing assigned
  EXPECT_EQ(f.sgIdentData->Cells(2, 2), "20");
  // Real 0 has a dimension: 8 significant digits.
  EXPECT_EQ(f.sgRealData->Cells(1, 1), "1");
  EXPECT_EQ(f.sgRealData->Cells(0, 2), "item 1");
  // Only column 2 of the identifier grid may be edited.
  EXPECT_TRUE(f.sgIdentData->CanEdit(2, 1));
  EXPECT_FALSE(f.sgIdentData->CanEdit(1, 1));
}

TEST_F(DataFormTest, WithoutChangeableIdentifierValuesTwoColumnsStay) {
  TFormTestSet set(2, 0, 0, 0);
  // Must be set before the form loads the set. The value column, column 2, is then left out and
  // only the name and the assigned identifier remain.
  set.ChangeIdentValues = false;
  model::TIdentifier id(nullptr);
  id.SetName("k");
  id.SetExpression("5");
  TCustomDataForm& f = Form(set);
  EXPECT_EQ(f.sgIdentData->ColCount(), 2);
  // An identifier can still be assigned, and is shown.
  f.AssignIdentifier(1, &id, "M.k");
  EXPECT_EQ(f.sgIdentData->ColCount(), 2);
  EXPECT_EQ(set.GetIdentifierData(0)->Identifier(), &id);
  EXPECT_DOUBLE_EQ(set.GetIdentifierData(0)->IdentifierValue(), 5);
  // The identifier is declared after the set and so is destroyed before it. Without this the item
  // would be left pointing at a destroyed identifier.
  set.GetIdentifierData(0)->SetIdentifier(nullptr);
}

// ------------------------------------------------------------------ commits

TEST_F(DataFormTest, ACommitStoresOnlyRowsWhoseTextChanged) {
  TFormTestSet set(0, 3, 0, 0);
  // More digits than the grid shows (8).
  const double precise = 2.718281828459045;
  // The cell shows 2.7182818, about 2.8e-8 less than the stored value. Storing the number read
  // back from the cell would lose the remaining digits, so a commit has to decide by the text and
  // not by the value.
  set.SetRealValues(0, precise);  // real 0 has a dimension: 8 digits shown
  TCustomDataForm& f = Form(set);
  std::vector<int> modified;
  // The event reports the 0-based index of the real, so row 3 arrives as 2.
  f.OnRealModified = [&](int i) { modified.push_back(i); };
  EXPECT_EQ(f.sgRealData->Cells(1, 1), "2.7182818");
  // Row 3 is typed; the grid hands every numeric cell over.
  f.sgRealData->SetCells(1, 3, "7.5");
  // Plays the part of the grid, which passes on untouched cells as well as the typed one. Rows 1
  // and 2 must come through this unchanged.
  for (int r = 1; r <= 3; ++r) {
    double v = 0;
    model::ReadDataNumber(f.sgRealData->Cells(1, r), v);
    f.sgRealDataSetNumericData(r, 1, v);
  }
  EXPECT_EQ(set.GetRealValues(0), precise);  // every digit kept
  EXPECT_EQ(set.GetRealValues(2), 7.5);
  EXPECT_EQ(modified, std::vector<int>{2});
  // A second commit of the same texts changes and reports nothing.
  for (int r = 1; r <= 3; ++r) f.sgRealDataSetNumericData(r, 1, r == 3 ? 7.5 : 0);
  EXPECT_EQ(modified, std::vector<int>{2});
  EXPECT_EQ(set.GetRealValues(0), precise);
  EXPECT_EQ(set.GetRealValues(1), 2);
}

// Storing and reporting are separate decisions: a small change is stored exactly but raises no
// event. 10.00000000001 differs from 10 by 1e-11, which is below the limit of 1e-10, while 21
// differs from 20 by 1 and is reported once.
TEST_F(DataFormTest, IdentifierValuesTypedFireEventsOnlyBeyondTheTolerance) {
  TFormTestSet set(3, 0, 0, 0);
  TCustomDataForm& f = Form(set);
  int valueEvents = 0;
  f.OnValueModified = [&](TObject* S) {
    EXPECT_EQ(S, &f);
    ++valueEvents;
  };
  struct TCase {
    int Row;
    std::string Text;
    double Stored;
    int Events;
  };
  // Row 1 holds 10, row 2 20, row 3 30.
  const TCase cases[] = {
      {1, "10.00000000001", 10.00000000001, 0},  // within 1e-10: no event
      {2, "21", 21, 1},
      {3, "30", 30, 0},  // typed, but equal
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Reset for each case, so Events is the count for that row alone and not a running total.
    valueEvents = 0;
    f.sgIdentData->SetCells(2, c.Row, c.Text);
    double v = 0;
    model::ReadDataNumber(c.Text, v);
    f.sgIdentDataSetNumericData(c.Row, 2, v);
    // Neighbouring doubles near 10 are about 1.8e-15 apart, so this tolerance in effect asks for
    // the exact value.
    EXPECT_NEAR(set.GetIdentifierData(c.Row - 1)->Value(), c.Stored, 1e-15);
    EXPECT_EQ(valueEvents, c.Events);
  }
  // Row 0 is the header: nothing happens.
  f.sgIdentDataSetNumericData(0, 2, 99);
}

// The value of an identifier that holds an expression comes from the expression, here 2*3 = 6. A
// number typed over it must be dropped without an event, since storing it would break the link
// between the two.
TEST_F(DataFormTest, AnExpressionIdentifierRefusesATypedValue) {
  TFormTestSet set(1, 0, 0, 0);
  model::TIdentifier id(nullptr);
  id.SetName("e");
  id.SetExpression("2*3");
  TCustomDataForm& f = Form(set);
  f.AssignIdentifier(1, &id, "e");
  ASSERT_EQ(set.GetIdentifierData(0)->Identifier(), &id);
  int events = 0;
  f.OnValueModified = [&](TObject*) { ++events; };
  f.OnIdentModified = [&](model::TIdentifier*) { ++events; };
  f.sgIdentData->SetCells(2, 1, "44");
  f.sgIdentDataSetNumericData(1, 2, 44);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(set.GetIdentifierData(0)->Value(), id.Value());
  // The typed 44 must not stay in the cell: the form writes the identifier's own value back, with
  // up to 8 significant digits.
  EXPECT_EQ(f.sgIdentData->Cells(2, 1), FloatToStrF(id.Value(), ffGeneral, 8, 8));
  set.GetIdentifierData(0)->SetIdentifier(nullptr);
}

TEST_F(DataFormTest, AnIdentifierTheItemCannotTakeGives984AndChangesNothing) {
  TFormTestSet set(1, 0, 0, 0);
  // With this off the item takes only an identifier holding a plain number, so "1+1" is refused
  // below and "4" is accepted.
  set.GetIdentifierData(0)->CanExpression = false;
  model::TIdentifier expr(nullptr), number(nullptr);
  expr.SetName("e");
  expr.SetExpression("1+1");
  number.SetName("n");
  number.SetExpression("4");
  TCustomDataForm& f = Form(set);
  f.AssignIdentifier(1, &expr, "M.e");
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(984));
  EXPECT_EQ(set.GetIdentifierData(0)->Identifier(), nullptr);
  // Still the 10 given by InitData: the refused identifier has left neither its link nor its value
  // behind.
  EXPECT_EQ(set.GetIdentifierData(0)->Value(), 10);
  EXPECT_EQ(f.sgIdentData->Cells(1, 1), "");
  // A plain number is taken, and the removal item takes it away again.
  f.AssignIdentifier(1, &number, "M.n");
  EXPECT_EQ(set.GetIdentifierData(0)->Identifier(), &number);
  // The popup and delete handlers take no row argument, so the grid's current row selects the item
  // they work on.
  f.sgIdentData->SetRow(1);
  f.puIdentsPopup();
  EXPECT_TRUE(f.miDeleteIdentAssignmemt->Visible());
  EXPECT_EQ(f.miDeleteIdentAssignmemt->Caption(), base::LocalisedStrings(2047));
  f.miDeleteIdentAssignmemtClick();
  EXPECT_EQ(set.GetIdentifierData(0)->Identifier(), nullptr);
  // The popup handler is run again before the second look, as it would be when the user reopens
  // the menu; with nothing assigned any more the removal item has to be hidden.
  f.puIdentsPopup();
  EXPECT_FALSE(f.miDeleteIdentAssignmemt->Visible());
}

TEST_F(DataFormTest, TextThatIsNoNumberIsReportedAndTheValueKept) {
  TFormTestSet set(0, 2, 0, 0);
  TCustomDataForm& f = Form(set);
  int events = 0;
  f.OnRealModified = [&](int) { ++events; };
  // The exit handler takes no cell either, so the current row and column must point at the edited
  // cell before it is called.
  f.sgRealData->SetRow(2);
  f.sgRealData->SetCol(1);
  f.sgRealData->SetCells(1, 2, "abc");
  f.sgRealDataExit();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, "Invalid numeric abc");
  // The refused text leaves real 1 at its starting value of 2, and the event counter stays at 0 as
  // well.
  EXPECT_EQ(set.GetRealValues(1), 2);
  EXPECT_EQ(events, 0);
  // A number is taken on leaving the grid.
  f.sgRealData->SetCells(1, 2, "3.25");
  f.sgRealDataExit();
  EXPECT_EQ(set.GetRealValues(1), 3.25);
  EXPECT_EQ(events, 1);
}

TEST_F(DataFormTest, ARefusingDataHandlerShowsTheHeldValue) {
  TFormTestSet set(0, 2, 0, 0);
  TCustomDataForm& f = Form(set);
  // The handler puts the value back to 5 and refuses.
  f.OnDataModified = [&](int Index, model::TCustomData* D) {
    EXPECT_EQ(Index, 1);
    D->SetValue(5);
    return false;
  };
  f.sgRealData->SetCells(1, 2, "9");
  f.sgRealDataSetNumericData(2, 1, 9);
  EXPECT_EQ(set.GetRealValues(1), 5);
  EXPECT_EQ(f.sgRealData->Cells(1, 2), "5");
}

// ------------------------------------------------------------------ tables

TEST_F(DataFormTest, TableGridShowsTheTableAndStoresTypedNumbers) {
  TFormTestSet set(0, 0, 1, 0);
  model::TTableData& T = *set.GetTData(0);
  FillLinear(T, {1, 2}, {10, 20, 30});
  T.ZeroCellName = "r\\c";
  TCustomDataForm& f = Form(set);
  // Both counts include the argument line: two row arguments give 3 rows and three column
  // arguments give 4 columns. The two count fields below show the same numbers.
  EXPECT_EQ(f.sgVariables->RowCount(), 3);
  EXPECT_EQ(f.sgVariables->ColCount(), 4);
  EXPECT_EQ(f.sgVariables->Cells(0, 0), "r\\c");
  EXPECT_EQ(f.sgVariables->Cells(2, 1), "63");  // F(1, 20)
  EXPECT_EQ(f.seRowCount->Value(), 3);
  EXPECT_EQ(f.seColCount->Value(), 4);
  // The corner shows the caption from ZeroCellName and is locked, while the arguments in row 0 and
  // column 0 can be edited like the data.
  EXPECT_FALSE(f.sgVariables->CanEdit(0, 0));
  EXPECT_TRUE(f.sgVariables->CanEdit(0, 1));
  EXPECT_TRUE(f.sgVariables->CanEdit(1, 0));
  // Typed: a data cell and an argument; the commit hands every cell over.
  f.sgVariables->SetCells(2, 1, "100");
  f.sgVariables->SetCells(0, 2, "2.5");
  // Hands over the corner too, although its text is a caption. The cell is addressed as (c, r),
  // but the handler, like Table itself, wants the row first.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      double v = 0;
      model::ReadDataNumber(f.sgVariables->Cells(c, r), v);
      f.sgVariablesSetNumericData(r, c, v);
    }
  // Cells(2, 1) in the grid is Table[1][2] in the data, and the typed argument in Cells(0, 2) is
  // Table[2][0].
  EXPECT_EQ(T.Table[1][2], 100);
  EXPECT_EQ(T.Table[2][0], 2.5);
  EXPECT_EQ(T.Table[0][0], 0);  // the corner is no number cell of the table
  EXPECT_EQ(T.Table[2][3], F(2, 30));
  // What is saved is what was typed.
  EXPECT_NE(T.GetSaveData().find("100 "), std::string::npos);
}

TEST_F(DataFormTest, A3DTableHasTwoCaptionCellsAndSliceMenus) {
  TFormTestSet set(0, 0, 2, 0);
  model::TTableData& T3 = *set.GetTData(0);
  T3.DisplayName = "three";
  // The type is set before the numbers go in, because a 3D table reads them differently: two
  // header rows instead of one, with the slice arguments in column 0 from the third row on.
  T3.SetTableType(model::tdt3);
  // Points (x, y) per column, then two slices.
  T3.Table = {{0, 1, 2, 3}, {0, 5, 5, 5}, {1, 1, 2, 3}, {2, 2, 4, 6}};
  T3.ZeroCellName = "x";
  T3.ZeroCellName2 = "y";
  T3.RowName = "Slice";
  model::TTableData& T2 = *set.GetTData(1);
  T2.DisplayName = "two";
  FillLinear(T2, {1, 2}, {1, 2});
  TCustomDataForm& f = Form(set);
  EXPECT_EQ(f.sgVariables->Cells(0, 0), "x");
  EXPECT_EQ(f.sgVariables->Cells(0, 1), "y");
  EXPECT_FALSE(f.sgVariables->CanEdit(0, 1));
  // Both plot commands become submenus with one entry for the whole table and one for each slice.
  // The tag carries the slice number, with 0 for the whole table, which is also how PlotSlices
  // numbers them.
  for (ui::TMenuItem* m : {f.miRowPlot, f.miColPlot}) {
    ASSERT_EQ(m->Count(), 3);  // All, slices 1 and 2
    EXPECT_EQ(m->Items(0)->Caption(), "All...");
    EXPECT_EQ(m->Items(0)->Tag, 0);
    EXPECT_EQ(m->Items(1)->Caption(), "Slice 1...");
    EXPECT_EQ(m->Items(2)->Caption(), "Slice 2...");
    EXPECT_EQ(m->Items(2)->Tag, 2);
  }
  // The 2D table selected afterwards gets the direct commands back.
  f.cbTableName->SelectByUser(1);
  EXPECT_EQ(f.ITableData(), 1);
  EXPECT_EQ(f.miRowPlot->Count(), 0);
  EXPECT_EQ(f.miColPlot->Count(), 0);
  EXPECT_TRUE(bool(f.miRowPlot->OnClick));
  // The click returns nothing, so the new window is found through the global list. Comparing with
  // the size before the click keeps the check independent of windows that are already open.
  const size_t before = graphs::GraphWindowList().size();
  f.miRowPlot->Click();
  ASSERT_EQ(graphs::GraphWindowList().size(), before + 1);
  Keep(graphs::GraphWindowList().back());  // the plot the click opened
}

// A row plot draws one curve for each row argument along the columns, and a column plot does the
// reverse. Each curve has 101 evenly spaced points over the argument range, and its values are
// multiplied by PlotFactor. Since the table is linear, the expected values are exact between grid
// lines too: row 1 at column 2 gives F(1, 2) * 3 = 27.
TEST_F(DataFormTest, RowAndColumnPlotsHold101PointsOfTheTable) {
  TFormTestSet set(0, 0, 1, 0);
  model::TTableData& T = *set.GetTData(0);
  T.DisplayName = "Stiffness";
  T.RowName = "p";
  T.ColName = "s";
  FillLinear(T, {1, 2, 4}, {0, 0.5, 2});
  T.PlotFactor = 3;
  TCustomDataForm& f = Form(set);

  graphs::TZQFilterGraphs* rows = f.miRowPlotClick();
  Keep(rows);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->Caption(), "Stiffness");
  ASSERT_EQ(rows->Count(), 3);
  const double rowArgs[] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    graphs::TCustomGraphVar* v = rows->Vars(i);
    EXPECT_EQ(v->Caption(), "p = " + FloatToStrF(rowArgs[i], ffGeneral, 5, 2));
    TPoints p = PointsOf(v);
    ASSERT_EQ(p.X.size(), 101u);
    for (int k = 0; k <= 100; ++k) {
      // The column arguments run from 0 to 2, so point 25 lies on the grid line at 0.5 and most
      // others lie between lines.
      const double c = 2.0 * k / 100;
      EXPECT_NEAR(p.X[size_t(k)], c, 1e-6);
      EXPECT_NEAR(p.Y[size_t(k)], F(rowArgs[i], c) * 3, 1e-4);
    }
  }
  graphs::TZQFilterGraphs* cols = f.miColPlotClick();
  Keep(cols);
  ASSERT_EQ(cols->Count(), 3);
  EXPECT_EQ(cols->Vars(1)->Caption(), "s = 0.5");
  TPoints p = PointsOf(cols->Vars(1));
  ASSERT_EQ(p.X.size(), 101u);
  for (int k = 0; k <= 100; ++k) {
    // The row arguments run from 1 to 4, a span of 3, so point 50 is at 2.5.
    const double r = 1 + 3.0 * k / 100;
    EXPECT_NEAR(p.X[size_t(k)], r, 1e-6);
    EXPECT_NEAR(p.Y[size_t(k)], F(r, 0.5) * 3, 1e-4);
  }
  // The event takes the table's place, unscaled, with x the row argument.
  f.OnGetTableValue = [](bool RowStyle, double& x, double& y) { return RowStyle ? x * 100 + y : -(x * 100 + y); };
  graphs::TZQFilterGraphs* ev = f.miColPlotClick();
  Keep(ev);
  p = PointsOf(ev->Vars(2));
  EXPECT_NEAR(p.Y[0], -(1 * 100 + 2), 1e-4);
  EXPECT_NEAR(p.Y[100], -(4 * 100 + 2), 1e-4);
  t::ShowAndActivate(*rows);
  EXPECT_FALSE(t::RenderToPng(*rows, "data_form_table_row_plot").empty());
}

// Both row arguments are 3, so the range has no width and the step is 0. The plot must still
// deliver its 101 points at that abscissa, without an undefined number from dividing by the width.
TEST_F(DataFormTest, EqualRowArgumentsPlotAtOneAbscissa) {
  TFormTestSet set(0, 0, 1, 0);
  model::TTableData& T = *set.GetTData(0);
  T.Table = {{0, 1, 2}, {3, 5, 6}, {3, 7, 8}};
  TCustomDataForm& f = Form(set);
  graphs::TZQFilterGraphs* w = f.miColPlotClick();
  Keep(w);
  ASSERT_EQ(w->Count(), 2);
  TPoints p = PointsOf(w->Vars(0));
  ASSERT_EQ(p.X.size(), 101u);
  for (float x : p.X) EXPECT_EQ(x, 3.f);
}

TEST_F(DataFormTest, SlicePlotsOfA3DTable) {
  TFormTestSet set(0, 0, 1, 0);
  model::TTableData& T = *set.GetTData(0);
  T.SetTableType(model::tdt3);
  T.RowName = "Slice";
  T.Table = {{0, 1, 2, 3}, {0, 5, 5, 5}, {1, 1, 2, 3}, {2, 2, 4, 6}};
  TCustomDataForm& f = Form(set);
  ASSERT_TRUE(T.Table3D);
  const int slices = T.Table3D->Count();
  ASSERT_EQ(slices, 2);
  int all = 0;
  // Adds up the expected curves from the slices themselves. Each slice is a 2D table whose first
  // row holds arguments, hence the - 1.
  for (int s = 0; s < slices; ++s) {
    model::TTableData* st = T.Table3D->Get(s);
    all += st->DataRowCount() - 1;
  }
  graphs::TZQFilterGraphs* w = f.PlotSlices(true, 0);
  Keep(w);
  EXPECT_EQ(w->Count(), all);
  // PlotSlices counts slices from 1, because 0 means the whole table, whereas Table3D->Get counts
  // from 0. Slice 2 here is therefore Get(1) below.
  graphs::TZQFilterGraphs* one = f.PlotSlices(true, 2);
  Keep(one);
  model::TTableData* s2 = T.Table3D->Get(1);
  ASSERT_EQ(one->Count(), s2->DataRowCount() - 1);
  EXPECT_EQ(one->Vars(0)->Caption().rfind("Slice2: ", 0), 0u);
  // The slice's own values, along its columns.
  TPoints p = PointsOf(one->Vars(0));
  const double ra = s2->Table[1][0];
  // Samples five points, the two ends and the quarter points, and compares them with the slice's
  // own interpolation at its first row argument.
  for (int k = 0; k <= 100; k += 25) {
    const double c = s2->MinColValue() + (s2->MaxColValue() - s2->MinColValue()) * k / 100;
    EXPECT_NEAR(p.Y[size_t(k)], s2->Value(ra, c), 1e-4);
  }
}

TEST_F(DataFormTest, PasteTakesABlankSeparatedTableAndRefusesOtherText) {
  TFormTestSet set(0, 0, 1, 0);
  model::TTableData& T = *set.GetTData(0);
  TCustomDataForm& f = Form(set);
  // Three lines of four numbers, separated by blanks and ended by CR LF. The table must take its
  // size from the text, and the first number fills the corner.
  ui::Clipboard().SetAsText("0 10 20 30\r\n1 1.5 2 3\r\n2 4 5 6.25");
  uint16_t key = 'V';
  // The key is passed by reference. The handler sets it to 0 to mark the stroke as used, so that
  // the grid does not act on it a second time.
  f.sgVariables->OnKeyDownEx(f.sgVariables, key, ui::TShiftState{ui::ssCtrl});
  EXPECT_EQ(key, 0);
  ASSERT_EQ(T.DataRowCount(), 3);
  ASSERT_EQ(T.DataColCount(), 4);
  EXPECT_EQ(T.Table[2][3], 6.25);
  EXPECT_EQ(T.Table[0][2], 20);
  EXPECT_EQ(f.sgVariables->Cells(3, 2), "6.25");
  EXPECT_EQ(f.seColCount->Value(), 4);
  EXPECT_TRUE(Responder.Messages.empty());
  // Shift+Insert with text that is no table.
  const auto before = T.Table;
  ui::Clipboard().SetAsText("no table here");
  key = ui::VK_INSERT;
  f.sgVariables->OnKeyDownEx(f.sgVariables, key, ui::TShiftState{ui::ssShift});
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, "No Valid Data In Clipboard");
  EXPECT_EQ(T.Table, before);
}

// ------------------------------------------------------------------ units and curves

TEST_F(DataFormTest, UnitSystem2RelabelsAndConvertsButStoresNothing) {
  // Stand for a unit system in which mode 2 means inches and any other mode metres. The dimension
  // arguments are ignored, so whatever has a dimension converts as a length. They are installed
  // before the form is built, because it already asks for captions and factors while loading.
  model::UnitServices.SIToUnitFactor = [](int Mode, int, int, int) { return Mode == 2 ? 1 / 0.0254 : 1.0; };
  model::UnitServices.UnitToSIFactor = [](int Mode, int, int, int) { return Mode == 2 ? 0.0254 : 1.0; };
  model::UnitServices.UnitCaption = [](int Mode, int, int, int) { return std::string(Mode == 2 ? "in" : "m"); };
  TFormTestSet set(1, 2, 0, 0);
  set.GetIdentifierData(0)->Dimension = 1;
  // 0.0508 m is exactly 2 in, so the converted cell can be compared as a short text.
  set.SetRealValues(0, 0.0508);
  TCustomDataForm& f = Form(set);
  EXPECT_EQ(f.sgRealData->Cells(0, 1), "item 0 (m)");
  EXPECT_EQ(f.sgRealData->Cells(1, 1), "0.0508");
  f.SetUnitSystem(2);
  EXPECT_EQ(f.sgRealData->Cells(0, 1), "item 0 (in)");
  EXPECT_EQ(f.sgRealData->Cells(1, 1), "2");
  EXPECT_EQ(f.sgIdentData->Cells(0, 1), "item 0 (in)");
  // The identifier holds 10, and 10 / 0.0254 is shown as 393.70079.
  EXPECT_EQ(f.sgIdentData->Cells(2, 1), FloatToStrF(10 / 0.0254, ffGeneral, 8, 8));
  EXPECT_EQ(f.sgRealData->Cells(1, 2), "2");  // no dimension: unchanged
  // Changing the unit system affects only the display; the set goes on holding SI values, here and
  // in the identifier below.
  EXPECT_EQ(set.GetRealValues(0), 0.0508);
  EXPECT_EQ(set.GetIdentifierData(0)->Value(), 10);
  // A value typed in inches is stored in metres.
  f.sgRealData->SetCells(1, 1, "3");
  f.sgRealDataSetNumericData(1, 1, 3);
  // The commit has to convert back before storing: 3 in become 0.0762 m.
  EXPECT_NEAR(set.GetRealValues(0), 3 * 0.0254, 1e-15);
}

TEST_F(DataFormTest, CurveSummariesShowTheNumberOfPoints) {
  TFormTestSet set(0, 1, 0, 2);
  set.GetCurve(1)->DisplayName = "second";
  curves::TCustomContinuum& c = *set.GetCurve(1)->Curve;
  c.Add(new curves::TLine(0, 0));
  c.Add(new curves::TLine(1, 2));
  c.Add(new curves::TLine(2, 3));
  TCustomDataForm& f = Form(set);
  // The first curve is selected when the form opens. An empty curve gets a text of its own instead
  // of a count of 0.
  EXPECT_EQ(f.ceCurveData->Text(), base::LocalisedStrings(722));  // curve 0 is empty
  f.cbCurveNames->SelectByUser(1);
  EXPECT_EQ(f.ceCurveData->Text(), Format(base::LocalisedStrings(667), {"3"}));
}

TEST_F(DataFormTest, ACurveIsEditedInTheCurveEditorAndTakenOnOkOnly) {
  TFormTestSet set(0, 1, 0, 1);
  model::TCurveData& C = *set.GetCurve(0);
  C.fLegendX = "Speed, m/s";
  C.fLegendY = "Force, N";
  C.Curve->Add(new curves::TLine(0, 0));
  C.Curve->Add(new curves::TLine(1, 1));
  TCustomDataForm& f = Form(set);
  f.SetCaption("Set");
  // Cancelled after a change, and its question answered No: nothing is
  // taken.
  Responder.AnswerMessage(ui::mrNo);
  // The script must be registered before the button is clicked, because the click does not return
  // until the modal editor has closed.
  Responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& e = dynamic_cast<graphs::TCurveEditorFrm&>(F);
    e.Continuum()->Add(new curves::TLine(2, 5));
    // The point is added straight to the continuum, past the editor's own commands, so the test
    // marks the window as modified itself.
    e.fGrWin->SetModified(true);
    e.btnCancel->Click();
  });
  f.ceCurveDataButtonClick();
  // The editor works on a copy of the curve: had the point gone into the item directly, the count
  // would be 3 even after cancelling.
  EXPECT_EQ(C.Curve->Count(), 2);
  EXPECT_FALSE(f.CurveDataModified);
  // Accepted: the editor's curve replaces the item's, the summary follows.
  std::string caption, xLegend, yLegend;
  // Both start with the opposite of what is expected, so the checks below also fail if the script
  // never runs.
  bool functionOnly = false, multi = true;
  Responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& e = dynamic_cast<graphs::TCurveEditorFrm&>(F);
    // The editor's properties are copied out while it is open, since the checks follow after the
    // dialog has closed.
    caption = e.Caption();
    xLegend = e.fGrWin->DimMarkAbscissa();
    yLegend = e.fGrWin->DimMarkOrdinate();
    functionOnly = e.fGrWin->FunctionOnly();
    multi = e.MultiCurves();
    e.Continuum()->Add(new curves::TLine(2, 5));
    e.fGrWin->SetModified(true);
    e.btnAccept->Click();
  });
  f.ceCurveDataButtonClick();
  // Two original points and the accepted one. A point left over from the cancelled session would
  // make it 4.
  EXPECT_EQ(C.Curve->Count(), 3);
  EXPECT_TRUE(f.CurveDataModified);
  EXPECT_EQ(f.ceCurveData->Text(), Format(base::LocalisedStrings(667), {"3"}));
  EXPECT_NE(caption.find(" - Set"), std::string::npos);
  EXPECT_EQ(xLegend, "Speed, m/s");
  EXPECT_EQ(yLegend, "Force, N");
  EXPECT_TRUE(functionOnly);
  EXPECT_FALSE(multi);
  // Any curve through ComboEditButtonClick: the summary is written in every
  // case.
  curves::TCustomContinuum other;
  ui::TComboEdit edit(nullptr);
  // Closes the next modal dialog with Cancel. The edit box must get its text even so, and as the
  // curve has no points it is the text for an empty one.
  Responder.AnswerModal(ui::mrCancel);
  f.ComboEditButtonClick(&edit, &other);
  EXPECT_EQ(edit.Text(), base::LocalisedStrings(722));
}

// Plots the curves of a list by arc length, with 2001 points each, and checks how the optional
// marker list is treated.
TEST_F(DataFormTest, ACurveListPlotsAlongTheArcAndChecksMarkers) {
  TFileCurveListData list;
  auto* a = new curves::TCustomContinuum;
  a->Add(new curves::TLine(0, 0));
  a->Add(new curves::TLine(3, 4));  // length 5
  auto* b = new curves::TCustomContinuum;
  b->Add(new curves::TLine(0, 1));
  b->Add(new curves::TLine(2, 1));
  list.CurveList.Add(a);
  list.CurveList.Add(b);
  TFormTestSet set(0, 1, 0, 0);
  TCustomDataForm& f = Form(set);
  // One marker for two curves does not match the number of curves, so the list is ignored and the
  // curves keep the default marker, which is read from a fresh variable below.
  const std::vector<int> wrong = {5};
  graphs::TZQFilterGraphs* w = f.ShowDataList(&list, "Plot", "x", "y", {"A", "B"}, &wrong);
  Keep(w);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "Plot");
  ASSERT_EQ(w->Count(), 2);
  EXPECT_EQ(w->Vars(0)->Caption(), "A");
  graphs::TCustomGraphVar fresh;
  EXPECT_EQ(w->Vars(0)->MarkerIndex(), fresh.MarkerIndex());
  TPoints p = PointsOf(w->Vars(0));
  ASSERT_EQ(p.X.size(), 2001u);
  // s = 5 k / 2000 along the line from (0, 0) to (3, 4).
  EXPECT_NEAR(p.X[1000], 1.5, 1e-5);
  EXPECT_NEAR(p.Y[1000], 2.0, 1e-5);
  EXPECT_NEAR(p.X[2000], 3.0, 1e-5);
  // One marker for each curve, so this time they are used and curve 1 gets marker 4.
  const std::vector<int> markers = {3, 4};
  graphs::TZQFilterGraphs* w2 = f.ShowDataList(&list, "Plot", "x", "y", {"A", "B"}, &markers);
  Keep(w2);
  EXPECT_EQ(w2->Vars(1)->MarkerIndex(), 4);
  // A list with an empty curve fails its check: a message, no window.
  list.CurveList.Add(new curves::TCustomContinuum);
  EXPECT_EQ(f.ShowDataList(&list, "Plot", "x", "y", {}), nullptr);
  ASSERT_EQ(Responder.Messages.size(), 1u);
}

namespace {
// A variable whose value is the model time the first tree set.
class TTimeVariable : public results::TVariableInfo {
 public:
  TTimeVariable() : results::TVariableInfo(nullptr) { v_ident = "time_of_tree"; }
  double GetVarValue(results::Coordin&, results::Coordin&) override { return sim::ModelTime; }
};
}  // namespace

TEST_F(DataFormTest, ATimePlotRunsTheFirstTreeFrom0To100AndGivesItsTimeBack) {
  if (!sim::TreeList) sim::TreeList = std::make_unique<sim::TTreeList>();
  // The plot uses the first tree of the global list, so the list has to be empty for the tree
  // added here to be that one.
  ASSERT_EQ(sim::TreeList->Count(), 0);
  auto* tree = new sim::TTreeInfo;
  sim::TreeList->Add(tree);
  tree->SetTime(3.25);  // a paused run's clock
  TFormTestSet set(0, 1, 0, 0);
  TCustomDataForm& f = Form(set);
  TTimeVariable v;
  graphs::TZQFilterGraphs* w = f.ShowTimeVariable(&v);
  Keep(w);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), base::LocalisedStrings(60037));
  ASSERT_EQ(w->Count(), 1);
  EXPECT_EQ(w->Vars(0)->Caption(), "time_of_tree");
  TPoints p = PointsOf(w->Vars(0));
  // Steps of 0.005 from 0 to 100 make 20000 intervals and so 20001 points.
  ASSERT_EQ(p.X.size(), 20001u);
  // A stride of 997 keeps the check quick with 21 samples spread over the curve. It does not hit
  // the last point, index 20000, which is checked separately below.
  for (size_t k = 0; k < p.X.size(); k += 997) {
    EXPECT_NEAR(p.X[k], 0.005 * double(k), 1e-4);
    EXPECT_NEAR(p.Y[k], 0.005 * double(k), 1e-4);  // the tree was at that time
  }
  EXPECT_NEAR(p.X.back(), 100, 1e-4);
  // Both the tree's clock and the global time must return to 3.25; otherwise looking at a plot
  // would shift a paused run.
  EXPECT_EQ(tree->Time(), 3.25);
  EXPECT_EQ(sim::ModelTime, 3.25);
  // The list and the model time are global, so they are put back for tests that run later in the
  // same process.
  sim::TreeList->Clear();
  sim::ModelTime = 0;
}

// ------------------------------------------------------------------ terrain form

namespace {

// Adds a terrain list file to the form fixture. A test writes the file first and then builds the
// form through Terrain, since the entries are looked at as soon as the data is set.
class TerrainFormTest : public DataFormTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side from overwriting each other's
    // file.
    fFile = (fs::temp_directory_path() / ("terrain_" + std::to_string(::getpid()) + ".txt")).string();
    TTerrainDataForm::TerrainFile = fFile;
  }
  void TearDown() override {
    TTerrainDataForm::TerrainFile.clear();
    // Removing a file that was never written is no error, so tests that use another path or none
    // can share this.
    fs::remove(fFile);
    // The override replaces the base version, so it has to be called here or the windows would not
    // be deleted.
    DataFormTest::TearDown();
  }
  // Binary mode keeps the line ends as the test wrote them on any platform. The temporary stream
  // is closed at the end of the statement, so the text is on disk before a form reads it.
  void Write(const std::string& Text) { std::ofstream(fFile, std::ios::binary) << Text; }
  TTerrainDataForm& Terrain(sim::TBekkerData& Data) {
    auto* f = new TTerrainDataForm(nullptr);
    Windows.push_back(f);
    f->SetData(&Data);
    return *f;
  }
  std::string fFile;
};

}  // namespace

// The first line gives no entry although it has nine numbers and a quoted name; the blank line and
// the line with too few numbers are passed over. Of the leading numbers, 38 is added to the name
// and 12.7 is added rounded to 13, while 1, -0.5 and 0 add nothing. Blanks and tabs both separate,
// and a line without a quoted name is listed by its whole text.
TEST_F(TerrainFormTest, TheListFileGivesEntriesAndRows) {
  Write(
      "heading 1 2 3 4 5 6 7 8 9 \"never an entry\"\r\n"
      "38 0.5 13.19 692.15 4.14 13 1 0 63 \"Clayey soil\"\r\n"
      "\r\n"
      "1 1.1 0.99 1528.43 1.04 28 1 0 63 \"Dry sand\"\r\n"
      "-0.5 1 2 3 4 5 6 7 8 \"Small\"\r\n"
      "12.7\t0.7\t5.27\t1515.04\t1.72\t29\t1\t0\t63\t\"Loam\"\r\n"
      "5 1 2 3 \"Too few\"\r\n"
      "0 1 2 3 4 5 6 7 8\r\n");
  sim::TBekkerData data;
  TTerrainDataForm& f = Terrain(data);
  const std::vector<std::string> expected = {"Clayey soil: 38", "Dry sand", "Small", "Loam: 13",
                                             "0 1 2 3 4 5 6 7 8"};
  ASSERT_EQ(f.cbTerrainList->Items().Count(), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(f.cbTerrainList->Items()[int(i)], expected[i]);
  // Entries and rows run in parallel: skipped lines leave no gap in either, so an entry's index
  // finds its numbers.
  ASSERT_EQ(f.DataArray.size(), expected.size());
  EXPECT_NEAR(f.DataArray[3][2], 1515.04, 1e-3);  // single precision
  EXPECT_EQ(f.DataArray[4][7], 8);
  EXPECT_EQ(f.edDataName->Text(), data.DataName);
}

TEST_F(TerrainFormTest, AMissingListShows722AndTheRestWorks) {
  TTerrainDataForm::TerrainFile = fFile + ".missing";
  sim::TBekkerData data;
  TTerrainDataForm& f = Terrain(data);
  EXPECT_EQ(f.cbTerrainList->Items().Count(), 0);
  EXPECT_EQ(f.cbTerrainList->Caption(), base::LocalisedStrings(722));
  // Eight real parameters and the header row; they come from the set and do not need the list
  // file.
  EXPECT_EQ(f.sgRealData->RowCount(), 9);
  f.btnShowPlotClick();
  ASSERT_NE(f.PlotWindow, nullptr);
  // The curve is computed from the set's own values, so it can be drawn without a list.
  EXPECT_EQ(f.PlotWindow->Count(), 1);
}

TEST_F(TerrainFormTest, ASelectedTerrainIsPlottedUnderItsName) {
  Write("n kc kphi\n23 0.4 11.42 808.96 9.65 35 1 0 63 \"Sandy loam\"\n0 1.1 0.99 1528.43 1.04 28 1 0 63 \"Dry sand\"\n");
  sim::TBekkerData data;
  TTerrainDataForm& f = Terrain(data);
  // Selecting an entry copies its numbers and its displayed name into the set. The first number,
  // 23, appears only in the name.
  f.cbTerrainList->SelectByUser(0);
  EXPECT_EQ(data.DataName, "Sandy loam: 23");
  EXPECT_EQ(f.edDataName->Text(), "Sandy loam: 23");
  // The list keeps floats, so the values are compared in single precision.
  EXPECT_FLOAT_EQ(float(data.N()), 0.4f);
  EXPECT_FLOAT_EQ(float(data.Kphi()), 808.96f);
  EXPECT_EQ(f.cbTerrainList->ItemIndex(), -1);  // the list was rebuilt
  EXPECT_EQ(f.cbTerrainList->Items().Count(), 2);
  f.btnShowPlotClick();
  ASSERT_NE(f.PlotWindow, nullptr);
  ASSERT_EQ(f.PlotWindow->Count(), 1);
  graphs::TCustomGraphVar* v = f.PlotWindow->Vars(0);
  EXPECT_EQ(v->Caption(), "Sandy loam: 23");
  TPoints p = PointsOf(v);
  ASSERT_EQ(p.X.size(), 501u);
  // Rounded to float first, because the plot works with the values as they came from the list.
  const double kc = float(11.42), kphi = float(808.96), n = float(0.4);
  for (int i = 0; i <= 500; ++i) {
    // The axis shows a thousand times the sinkage used in the formula: i = 500 is 100 on the axis
    // and 0.1 in the power below.
    EXPECT_NEAR(p.X[size_t(i)], i / 5.0, 1e-5);
    // Bekker's relation p = (kc / b + kphi) * z^n with b = 0.1. At z = 0 the pressure is 0, and at
    // z = 0.1 it is (114.2 + 808.96) * 0.1^0.4, about 367.5.
    const double expected = (kc / 0.1 + kphi) * std::pow(i / 5000.0, n);
    // The tolerance grows with the pressure, as the rounding of a float does; the 1 keeps it from
    // vanishing at the first point, where the expected value is 0.
    EXPECT_NEAR(p.Y[size_t(i)], expected, 1e-5 * (1 + expected)) << i;
  }
  // A second plot adds a curve; the first stays.
  f.cbTerrainList->SelectByUser(1);
  f.btnShowPlotClick();
  // The second click uses the same window, and the first curve keeps its place in front.
  ASSERT_EQ(f.PlotWindow->Count(), 2);
  EXPECT_EQ(f.PlotWindow->Vars(1)->Caption(), "Dry sand");
  t::ShowAndActivate(f);
  EXPECT_FALSE(t::RenderToPng(f, "terrain_form").empty());
  t::ShowAndActivate(*f.PlotWindow);
  EXPECT_FALSE(t::RenderToPng(*f.PlotWindow, "terrain_form_plot").empty());
}

TEST_F(TerrainFormTest, TheShippedListReadsWithWongsSoils) {
  TTerrainDataForm::TerrainFile = std::string(ZQ_SOURCE_DIR) + "/data/TerrainValues.txt";
  sim::TBekkerData data;
  TTerrainDataForm& f = Terrain(data);
  // Only a lower bound, so soils can be added to the list without touching this test.
  ASSERT_GE(f.cbTerrainList->Items().Count(), 15);
  // The set's defaults are the clayey soil of Thailand at 38 % moisture.
  int clay = -1;
  // Found by its name, because its position in the list may change; -1 remains if it is not there.
  for (int i = 0; i < f.cbTerrainList->Items().Count(); ++i)
    if (f.cbTerrainList->Items()[i] == "Clayey soil (Thailand): 38") clay = i;
  ASSERT_GE(clay, 0);
  // Ties the shipped file to the defaults of the set: element k of a row must be real parameter k,
  // in the same order. Changing one side alone makes this fail.
  for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(float(f.DataArray[size_t(clay)][size_t(k)]), float(data.GetRealValues(k))) << k;
  EXPECT_EQ(f.cbTerrainList->Items()[0], "Dry sand (LLL)");
}

// ------------------------------------------------------------------ curve-list form and registry

TEST_F(DataFormTest, TheCurveListFormShowsKindAndCount) {
  TFileCurveListData list;
  // Without a choice of abscissa the radio group is disabled but still shows the stored kind,
  // where datTime is button 0.
  list.UseAbscissaType = false;
  list.AbscissaType = model::datTime;
  TCustomToolDataForm* f = CreateToolDataForm(&list, nullptr);
  Keep(f);
  auto* form = dynamic_cast<TCurveListDataForm*>(f);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->rgAbscissaType->Enabled());
  EXPECT_EQ(form->rgAbscissaType->ItemIndex(), 0);
  EXPECT_EQ(form->ceNumericData->Text(), base::LocalisedStrings(747) + "0");
  list.UseAbscissaType = true;
  list.CurveList.Add(new curves::TCustomContinuum);
  // The list was changed behind the form's back, so the form has to be told to read it again. The
  // added curve has no points and is counted all the same.
  form->RefreshData();
  EXPECT_TRUE(form->rgAbscissaType->Enabled());
  EXPECT_EQ(form->ceNumericData->Text(), base::LocalisedStrings(747) + "1");
  // The choice goes into the list at once, without a separate commit.
  form->rgAbscissaType->Buttons(1)->Click();
  EXPECT_EQ(list.AbscissaType, model::datDistance);
}

TEST_F(DataFormTest, TheRegistryGivesEachSetTheFormItNames) {
  sim::TBekkerData soil;
  TCustomDataForm* a = CreateDataForm(&soil, nullptr);
  Keep(a);
  EXPECT_NE(dynamic_cast<TTerrainDataForm*>(a), nullptr);
  EXPECT_EQ(a->Data(), &soil);
  TFormTestSet plain(0, 1, 0, 0);
  TCustomDataForm* b = CreateDataForm(&plain, nullptr);
  Keep(b);
  // Compares the exact class. A dynamic_cast would not do here, because it would also accept a
  // form derived from TCustomDataForm.
  EXPECT_EQ(b->ClassType(), TCustomDataForm::StaticClass());
  // A form name that is not registered must lead to the generic form and not to a null result, so
  // the data can still be edited.
  plain.DataFormRef = "TNoSuchForm";
  TCustomDataForm* c = CreateDataForm(&plain, nullptr);
  Keep(c);
  EXPECT_EQ(c->ClassType(), TCustomDataForm::StaticClass());
}
