// The point inspector of the point-curve editor: the node table, adding and
// deleting nodes, typed coordinates checked and applied, node selection
// through the table, and the two small dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphs/tests/PlotEditorTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::AddCurve;
using zq::graphs::testing::PlotEditorTest;
namespace t = zq::ui::testing;
using curves::TCurve;

namespace {

using InspectorTest = PlotEditorTest;

// A continuum of nodes given by their texts, appended to the editor.
TContinuum* AddTextCurve(TPlotWindow& W, const std::vector<std::pair<std::string, std::string>>& Nodes) {
  // The curve goes into the window's list while still empty, and Refresh runs once all its nodes
  // are in. The caller gets a plain pointer to a curve that already stands in W.Continuums and is
  // not freed here.
  auto* c = new TContinuum();
  W.Continuums->Add(c);
  // CreateText takes the coordinates as strings, so "1.0" and "1e3" keep their spelling in the
  // node; CreateXY, used further down, starts from numbers. Each node is of the line class.
  for (const auto& [x, y] : Nodes) c->Add(curves::CurveClassOf(curves::ctLine)->CreateText(x, y));
  c->Refresh();
  return c;
}

TEST_F(InspectorTest, CreationTitlesAndHiddenTable) {
  // Built without an editor window and never given a curve, so the checks below see the state the
  // constructor leaves.
  TPltPntInspector insp(nullptr);
  EXPECT_EQ(insp.Caption(), "Поточечная кривая");
  EXPECT_EQ(insp.Continuum(), nullptr);
  EXPECT_TRUE(insp.PntCanSelect);
  EXPECT_TRUE(insp.UseEdge);
  EXPECT_FALSE(insp.ShowLength());
  EXPECT_EQ(insp.TagName, base::LocalisedStrings(749));
  EXPECT_FALSE(insp.StringGrid->Visible());
  EXPECT_EQ(insp.Panel2->Caption(), "Нет точек");
  EXPECT_EQ(insp.gbParameters->Caption(), "Параметры");
  EXPECT_EQ(insp.cbClosed->Caption(), "Замкнутый");
  EXPECT_EQ(insp.btnAddPoint->Hint(), "Добавить новую точку");
  EXPECT_EQ(insp.btnDeletePoint->Hint(), "Удалить выделенную точку");
  EXPECT_EQ(insp.StringGrid->ColCount(), 5);
  EXPECT_EQ(insp.StringGrid->DefaultColWidth(), 25);
  // Row 0 holds the heads, one for each of the five columns. The last one is text 749, the same
  // text that TagName starts with.
  const std::vector<std::string> titles = {"N", "X", "Y", base::LocalisedStrings(748), base::LocalisedStrings(749)};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(insp.StringGrid->Cells(c, 0), titles[size_t(c)]) << c;
  const base::AModifiedCell& m = *insp.GetModifiedCell();
  EXPECT_FALSE(m.cModified);
  // -1 lies outside the grid's columns and rows, so before a cell is edited the old coordinate
  // names no cell.
  EXPECT_EQ(m.GridCoordOld.x, -1);
  EXPECT_EQ(m.GridCoordOld.y, -1);
  // X and Y, columns 1 and 2, are marked as numeric; the node number and the kind's name are not.
  EXPECT_TRUE(m.NumericCols.Contains(1));
  EXPECT_TRUE(m.NumericCols.Contains(2));
  EXPECT_FALSE(m.NumericCols.Contains(0));
  EXPECT_FALSE(m.NumericCols.Contains(3));
  EXPECT_EQ(m.Value, 0);
  // Without a curve the closed box and the parameter change nothing.
  insp.cbClosed->SetChecked(true);
  insp.seParameter->SetValue(2);
  EXPECT_EQ(insp.Continuum(), nullptr);
}

// The row of each node: its 1-based number, texts, the kind's name (texts
// 448, 417 to 420 by the position of its class), the corner mark.
TEST_F(InspectorTest, RowsShowNumberTextsKindAndCorner) {
  auto w = Editor();
  struct Case {
    curves::TCurveType Kind;
    int Text;
  };
  const Case cases[] = {{curves::ctLine, 448},
                        {curves::ctSpline, 417},
                        {curves::ctBSpline, 418},
                        {curves::ctCircle, 419},
                        {curves::ctSpline1, 420}};
  auto* c = new TContinuum();
  w->Continuums->Add(c);
  // The coordinates are whole numbers, (0, 0), (1, 1), (2, 0), (3, 1), (4, 0), so the expected
  // cell texts can be built with std::to_string.
  for (int i = 0; i < 5; ++i) c->Add(curves::CurveClassOf(cases[i].Kind)->CreateXY(i, i % 2));
  // Item 2 stands in row 3, since row 0 is the heads. Dropping its smoothness is what puts the "X"
  // into column 4 there; the other four rows stay empty. The table is read below without a refresh
  // asked for by hand.
  c->GetItem(2)->SetSmooth(false);
  TPltPntInspector* insp = w->PltPntInspector;
  ASSERT_EQ(insp->Continuum(), c);
  TStringGrid& g = *insp->StringGrid;
  EXPECT_TRUE(g.Visible());
  ASSERT_EQ(g.RowCount(), 6);
  for (int i = 0; i < 5; ++i) {
    const int r = i + 1;
    EXPECT_EQ(g.Cells(0, r), std::to_string(r));
    EXPECT_EQ(g.Cells(1, r), std::to_string(i));
    EXPECT_EQ(g.Cells(2, r), std::to_string(i % 2));
    EXPECT_EQ(g.Cells(3, r), base::LocalisedStrings(cases[i].Text)) << r;
    EXPECT_EQ(g.Cells(4, r), i == 2 ? "X" : "") << r;
  }
  // Without UseEdge column 4 shows the tags.
  w->SetUseEdge(false);
  // Tag is a plain field, so writing it tells nobody; the table has to be refreshed by hand before
  // the 7 can show. Item 3 is row 4. Row 3, which carried the corner mark, now shows its tag, 1,
  // like row 1.
  c->GetItem(3)->Tag = 7;
  insp->sgRefresh();
  EXPECT_EQ(g.Cells(4, 4), "7");
  EXPECT_EQ(g.Cells(4, 1), "1");
  EXPECT_EQ(g.Cells(4, 3), "1");
}

TEST_F(InspectorTest, ShowLengthAddsTheArcCoordinate) {
  auto w = Editor();
  // Chords 5 and 1 (a 3-4-5 triangle's hypotenuse, then a unit step) and a
  // third of a unit.
  AddCurve(*w, {{0, 0}, {3, 4}, {3, 5}, {3, 5 + 1.0 / 3}});
  TPltPntInspector* insp = w->PltPntInspector;
  // Turning the length on appends a sixth column, number 5, after the five fixed ones, so their
  // numbers do not shift.
  insp->SetShowLength(true);
  TStringGrid& g = *insp->StringGrid;
  ASSERT_EQ(g.ColCount(), 6);
  EXPECT_EQ(g.Cells(5, 0), "L");
  // Each row shows the sum of the chords up to its node: 0, then 0 + 5 = 5, then 5 + 1 = 6, then 6
  // + 1/3, which is cut to two decimals as 6.33.
  const char* lengths[] = {"0.00", "5.00", "6.00", "6.33"};
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(g.Cells(5, r), lengths[r - 1]) << r;
  // Setting it back changes nothing else.
  insp->SetShowLength(false);
  EXPECT_FALSE(insp->ShowLength());
  // The added column stays after the flag is cleared, so the column count does not tell whether
  // ShowLength is on.
  EXPECT_EQ(g.ColCount(), 6);
}

TEST_F(InspectorTest, AddingToAnEmptyWindowMakesALineCurve) {
  auto w = Editor();
  TPltPntInspector* insp = w->PltPntInspector;
  ASSERT_EQ(w->Continuums->Count(), 0);
  // With no curve in the window the handler makes one, puts it into the window's list and shows it
  // in the inspector, all in the same click. The null sender shows that the handler works without
  // the button.
  insp->btnAddPointClick(nullptr);
  ASSERT_EQ(w->Continuums->Count(), 1);
  TContinuum* c = w->Continuums->Items(0);
  EXPECT_EQ(insp->Continuum(), c);
  ASSERT_EQ(c->Count(), 1);
  EXPECT_EQ(c->GetItem(0)->CurveClass(), curves::CurveClassOf(curves::ctLine));
  EXPECT_EQ(c->GetItem(0)->X(), 0);
  EXPECT_EQ(c->GetItem(0)->Y(), 0);
  // The second click steps from the last node by 0.1 in both directions: (0, 0) gives (0.1, 0.1).
  // Two nodes and the heads make three rows, and the new node is in row 2.
  insp->btnAddPointClick(nullptr);
  ASSERT_EQ(c->Count(), 2);
  EXPECT_EQ(c->GetItem(1)->CurveClass(), curves::CurveClassOf(curves::ctLine));
  EXPECT_DOUBLE_EQ(c->GetItem(1)->X(), 0.1);
  EXPECT_DOUBLE_EQ(c->GetItem(1)->Y(), 0.1);
  EXPECT_TRUE(insp->StringGrid->Visible());
  EXPECT_EQ(insp->StringGrid->RowCount(), 3);
  EXPECT_EQ(insp->StringGrid->Cells(1, 2), "0.1");
  EXPECT_TRUE(w->Modified());
}

// The node table's column heads show whole in the shown editor: with a
// curve of nodes, after the first node is added to an empty window, and
// with the arc coordinate.
TEST_F(InspectorTest, TheTablesHeadsShowWhole) {
  // Each case is a name for the failure text and a step that fills the window; each one runs on an
  // editor of its own, so no case sees the nodes of another.
  const std::vector<std::pair<const char*, std::function<void(TPlotWindow&)>>> cases = {
      {"a curve of nodes", [](TPlotWindow& W) { AddCurve(W, {{0, 0}, {1, 1, curves::ctSpline}, {2, 0.5}}); }},
      {"the first node added", [](TPlotWindow& W) { W.PltPntInspector->btnAddPointClick(nullptr); }},
      {"the arc coordinate",
       [](TPlotWindow& W) {
         AddCurve(W, {{0, 0}, {3, 4}});
         W.PltPntInspector->SetShowLength(true);
       }},
  };
  for (const auto& [name, make] : cases) {
    auto w = Editor();
    w->Show();
    t::Settle();
    // The step runs on a window that is already shown and settled, and the window settles again
    // after it. The audit then sees the heads as they stand after the table has changed in front
    // of the user, not just after a first layout.
    make(*w);
    t::Settle();
    const auto offences = t::AuditEveryPage(*w);
    EXPECT_TRUE(offences.empty()) << name << ": " << t::DescribeOffences(offences);
    // The picture is drawn for a failing case alone, to show which head is cut.
    if (!offences.empty()) t::RenderToPng(*w, "point_inspector_heads");
  }
}

TEST_F(InspectorTest, AddedNodeTakesTheClassOfTheLastNode) {
  auto w = Editor();
  // The middle node is a spline and the last a circle, so the class of the new node shows which
  // neighbour it was copied from. Its place is (2, 0.5) plus 0.1 each way, that is (2.1, 0.6).
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1, curves::ctSpline}, {2, 0.5, curves::ctCircle}});
  w->PltPntInspector->btnAddPointClick(nullptr);
  ASSERT_EQ(c->Count(), 4);
  EXPECT_EQ(c->GetItem(3)->CurveClass(), curves::CurveClassOf(curves::ctCircle));
  EXPECT_DOUBLE_EQ(c->GetItem(3)->X(), 2.1);
  EXPECT_DOUBLE_EQ(c->GetItem(3)->Y(), 0.6);
}

TEST_F(InspectorTest, AddingWithoutAPlotWindowOnlyShowsTheTable) {
  TPltPntInspector insp(nullptr);
  // There is no window whose list could take a new curve, so the click must get by without one:
  // the table appears, and the inspector still has no curve.
  insp.btnAddPointClick(nullptr);
  EXPECT_TRUE(insp.StringGrid->Visible());
  EXPECT_EQ(insp.Continuum(), nullptr);
}

TEST_F(InspectorTest, DeletingTheOnlyNodeRemovesTheCurve) {
  auto w = Editor();
  TContinuum* keep = AddCurve(*w, {{0, 0}, {1, 1}});
  // The curve added last becomes the inspector's curve, so the deletion below must hit this one
  // and leave keep with both its nodes.
  AddCurve(*w, {{2, 2}});
  TPltPntInspector* insp = w->PltPntInspector;
  ASSERT_EQ(insp->Continuum(), w->Continuums->Items(1));
  insp->StringGrid->SetRow(1);
  insp->btnDeletePointClick(nullptr);
  ASSERT_EQ(w->Continuums->Count(), 1);
  EXPECT_EQ(w->Continuums->Items(0), keep);
  // The inspector does not move on to the curve that is left; it goes back to its empty state,
  // with the table hidden and the panel shown.
  EXPECT_EQ(insp->Continuum(), nullptr);
  EXPECT_FALSE(insp->StringGrid->Visible());
  EXPECT_TRUE(insp->Panel2->Visible());
  EXPECT_EQ(keep->Count(), 2);
}

TEST_F(InspectorTest, DeletingTheLastRowSelectsTheRowAboveFirst) {
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1}});
  TPltPntInspector* insp = w->PltPntInspector;
  ASSERT_EQ(insp->StringGrid->RowCount(), 3);
  // Row 2 is the last of three. After the deletion just rows 0 and 1 remain, so the cursor has to
  // move up to row 1, and the cell record's cRow has to follow it or it would name a row that is
  // gone.
  insp->StringGrid->SetRow(2);
  insp->btnDeletePointClick(nullptr);
  ASSERT_EQ(c->Count(), 1);
  EXPECT_EQ(c->GetItem(0)->X(), 0);
  EXPECT_EQ(insp->StringGrid->Row(), 1);
  EXPECT_EQ(insp->GetModifiedCell()->cRow, 1);
  EXPECT_EQ(insp->StringGrid->RowCount(), 2);
  EXPECT_TRUE(insp->StringGrid->Visible());
  // A middle row keeps its place.
  TContinuum* d = AddCurve(*w, {{0, 0}, {1, 1}, {2, 2}});
  // The new curve d is now the inspector's. Deleting its node (1, 1) moves (2, 2) up into item 1,
  // so the cursor can stay on row 2 and stands on the next node.
  insp->StringGrid->SetRow(2);
  insp->btnDeletePointClick(nullptr);
  ASSERT_EQ(d->Count(), 2);
  EXPECT_EQ(d->GetItem(1)->X(), 2);
  EXPECT_EQ(insp->StringGrid->Row(), 2);
}

TEST_F(InspectorTest, DeletingARowBeyondTheNodesDoesNothing) {
  auto w = Editor();
  auto* c = new TContinuum();
  w->Continuums->Add(c);
  TPltPntInspector* insp = w->PltPntInspector;
  ASSERT_EQ(insp->Continuum(), c);
  ASSERT_EQ(insp->StringGrid->Row(), 1);
  // The cursor is on row 1, but the curve has no nodes, so there is no item 0 to delete. The empty
  // curve stays in the list, unlike a curve whose one node is deleted, and the window is not
  // marked as modified.
  insp->btnDeletePointClick(nullptr);
  EXPECT_EQ(w->Continuums->Count(), 1);
  EXPECT_EQ(insp->Continuum(), c);
  EXPECT_FALSE(w->Modified());
}

// Typed texts are compared with the node's text, trimmed and in lower case,
// not as numbers.
TEST_F(InspectorTest, TypedTextAppliesOnlyWhenItDiffers) {
  auto w = Editor();
  TContinuum* c = AddTextCurve(*w, {{"0", "0"}, {"1.0", "1e3"}});
  TPltPntInspector* insp = w->PltPntInspector;
  TStringGrid& g = *insp->StringGrid;
  ASSERT_EQ(g.Cells(1, 2), "1.0");
  struct Case {
    int Col;
    std::string Typed;
    bool Applies;
    double Value;
  };
  // The cases share one node and run in order. "1E3" in lower case equals the stored "1e3", so it
  // is not applied; "1" is the same number as "1.0" but another text, so it is. The applied cases
  // come last because they replace the stored texts that the earlier ones are compared with.
  const Case cases[] = {
      {1, "1.0", false, 1},   {1, "  1.0 ", false, 1}, {2, "1E3", false, 1000},
      {2, " 1e3\t", false, 1000}, {1, "1", true, 1},   {2, "1000", true, 1000},
  };
  for (const Case& k : cases) {
    // Cleared before each case, because this flag is what tells whether the text was applied: X is
    // 1 and Y is 1000 throughout, whichever way a case goes.
    w->SetModified(false);
    // Typing marks the cell as modified and no more; the comparison with the node, and the change
    // if there is one, come when the grid is left.
    g.SetEditText(k.Col, 2, k.Typed);
    EXPECT_TRUE(insp->GetModifiedCell()->cModified);
    insp->StringGridExit(nullptr);
    EXPECT_FALSE(insp->GetModifiedCell()->cModified);
    EXPECT_EQ(w->Modified(), k.Applies) << k.Typed;
    TCurve* p = c->GetItem(1);
    EXPECT_EQ(k.Col == 1 ? p->X() : p->Y(), k.Value) << k.Typed;
    if (k.Applies) EXPECT_EQ(Trim(k.Col == 1 ? p->SymbolicX() : p->SymbolicY()), Trim(k.Typed));
  }
}

TEST_F(InspectorTest, EnterAppliesTheTypedCell) {
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1}});
  w->Show();
  TStringGrid& g = *w->PltPntInspector->StringGrid;
  t::FocusControl(g);
  // Column 1 of row 2 is the X of item 1. The text goes through the grid's own cell editor and a
  // key press, where the test above calls the exit handler directly.
  ASSERT_TRUE(g.FocusCell(1, 2));
  g.TypeIntoEditor("2.25");
  t::PressKey(g, VK_RETURN);
  EXPECT_EQ(c->GetItem(1)->X(), 2.25);
  EXPECT_TRUE(w->Modified());
}

TEST_F(InspectorTest, NonNumericCellGives215AndKeepsTheCell) {
  TScriptedResponder responder;
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1}});
  w->Show();
  TStringGrid& g = *w->PltPntInspector->StringGrid;
  t::FocusControl(g);
  ASSERT_TRUE(g.FocusCell(2, 2));
  g.TypeIntoEditor("1,5x");
  t::PressKey(g, VK_RETURN);
  ASSERT_EQ(responder.Messages.size(), 1u);
  // The message is text 215 with the typed text put in as it was typed.
  EXPECT_EQ(responder.Messages[0].Text, Format(base::LocalisedStrings(215), {"1,5x"}));
  EXPECT_EQ(responder.Messages[0].Type, platform::mtError);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.Row(), 2);
  // Neither the number nor the text of the node has changed, so a refused cell leaves nothing half
  // applied.
  EXPECT_EQ(c->GetItem(1)->Y(), 1);
  EXPECT_EQ(c->GetItem(1)->SymbolicY(), "1");
  EXPECT_FALSE(w->Modified());
  // Another cell cannot be entered while it stays wrong.
  EXPECT_FALSE(g.FocusCell(1, 1));
  // The refused move checks the cell again and gives a second message, and the cursor stays on the
  // wrong cell.
  EXPECT_EQ(responder.Messages.size(), 2u);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.Row(), 2);
}

TEST_F(InspectorTest, SelectingACellSelectsItsNode) {
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1}, {2, 0}});
  TPltPntInspector* insp = w->PltPntInspector;
  // Selected beforehand, so that the move to row 3 has to clear item 0 as well as select item 2.
  c->GetItem(0)->SetSelected(true);
  ASSERT_TRUE(insp->StringGrid->FocusCell(1, 3));
  EXPECT_FALSE(c->GetItem(0)->Selected());
  EXPECT_TRUE(c->GetItem(2)->Selected());
  EXPECT_EQ(w->LastPoint, c->GetItem(2));
  // With PntCanSelect off the cursor moves, no node is selected.
  insp->PntCanSelect = false;
  // Item 2 keeps the selection it got above: with the flag off, a move in the table neither
  // selects nor clears.
  ASSERT_TRUE(insp->StringGrid->FocusCell(1, 2));
  EXPECT_EQ(insp->StringGrid->Row(), 2);
  EXPECT_FALSE(c->GetItem(1)->Selected());
  EXPECT_TRUE(c->GetItem(2)->Selected());
  // Selecting a node from outside moves the row and selects nothing.
  insp->PntCanSelect = true;
  insp->SetSelectedPoint(c->GetItem(0));
  EXPECT_EQ(insp->StringGrid->Row(), 1);
  // PntCanSelect is on again here, so it is not the flag that keeps the node unselected: setting
  // the row from outside does not act as a user's move to a cell.
  EXPECT_FALSE(c->GetItem(0)->Selected());
  // A node of another curve is not selected.
  TContinuum* other = AddCurve(*w, {{5, 5}, {6, 6}});
  // Adding the other curve has made it the inspector's, so c is set back first. The foreign node
  // would be row 2 by its index; the row staying at 1 shows that it was ignored.
  insp->SetContinuum(c);
  insp->SetSelectedPoint(other->GetItem(1));
  EXPECT_EQ(insp->StringGrid->Row(), 1);
}

TEST_F(InspectorTest, ColumnZeroWidensAndNeverNarrows) {
  auto w = Editor();
  std::vector<zq::graphs::testing::TNode> nodes;
  // Twelve nodes give a row number of two digits, wider than that of row 1.
  for (int i = 0; i < 12; ++i) nodes.push_back({double(i), 0});
  AddCurve(*w, nodes);
  TStringGrid& g = *w->PltPntInspector->StringGrid;
  g.SetColWidths(0, 4);
  // Column 0 is widened as a side effect of drawing one of its cells, here called with an empty
  // rectangle and state. The 4 set above is too narrow for "   12", the row number after three
  // spaces, so the column grows to that text's width. Drawing row 1 needs less and leaves the
  // width alone.
  w->PltPntInspector->StringGridDrawCell(&g, 0, 12, {}, {});
  const int wide = g.Canvas().TextWidth("   12");
  EXPECT_EQ(g.ColWidths(0), wide);
  w->PltPntInspector->StringGridDrawCell(&g, 0, 1, {}, {});
  EXPECT_EQ(g.ColWidths(0), wide);
  // Other columns are left alone.
  const int w1 = g.ColWidths(1);
  w->PltPntInspector->StringGridDrawCell(&g, 1, 12, {}, {});
  EXPECT_EQ(g.ColWidths(1), w1);
}

TEST_F(InspectorTest, ClosingDetachesTheCurve) {
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1}});
  TPltPntInspector* insp = w->PltPntInspector;
  // Leaves an edit pending, so that closing has something to clear.
  insp->StringGrid->SetEditText(1, 1, "5");
  TCloseAction a = caHide;
  insp->FormClose(insp, a);
  EXPECT_FALSE(insp->GetModifiedCell()->cModified);
  // The curve keeps a pointer to its inspector, and closing must reset it, or the curve would
  // still refer to a closed form.
  EXPECT_EQ(c->Inspector(), nullptr);
}

TEST_F(InspectorTest, ClosedFlagAndParameterReachTheCurve) {
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1}, {2, 0}});
  TPltPntInspector* insp = w->PltPntInspector;
  insp->cbClosed->SetChecked(true);
  // The handler is called by hand after the box is set, so the test does not depend on SetChecked
  // firing a click. It reads the state from the box, as the sender is null.
  insp->cbClosedClick(nullptr);
  EXPECT_TRUE(c->Closed());
  // 0.375 is 3/8, exact in binary, so it can be compared without a tolerance after its way through
  // the edit box.
  insp->seParameter->SetValue(0.375);
  insp->seParameterChange(nullptr);
  EXPECT_EQ(c->Parameter(), 0.375);
}

TEST_F(InspectorTest, PointAndCurveDialogs) {
  TPointProp p(nullptr);
  EXPECT_EQ(p.Caption(), "Точка");
  EXPECT_EQ(p.GroupBox1->Caption(), "Координаты");
  EXPECT_EQ(p.seCoordX->Decimal(), 4);
  EXPECT_EQ(p.seCoordY->Decimal(), 4);
  EXPECT_EQ(p.cbSmooth->Caption(), "Гладкость");
  // The dialogs are not run here; each button's ModalResult is the value that ShowModal returns
  // when that button closes the form.
  EXPECT_EQ(p.Button1->ModalResult, mrOk);
  EXPECT_EQ(p.Button2->ModalResult, mrCancel);
  TCurveProperties q(nullptr);
  EXPECT_EQ(q.Caption(), "Свойства кривой");
  EXPECT_EQ(q.ParamSpinEdit->Decimal(), 6);
  EXPECT_DOUBLE_EQ(q.ParamSpinEdit->Increment(), 0.1);
  EXPECT_EQ(q.Button1->Caption(), "OK");
  EXPECT_EQ(q.Button2->Caption(), "Отменить");
}

}  // namespace
