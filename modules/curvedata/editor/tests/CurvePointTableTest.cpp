/*
 * Checks the row table through which curves are edited: the rows and cells it shows, how typed
 * text changes nodes, and how nodes and curves are added, copied, selected and deleted. The tests
 * build curves directly in the list, drive the table and read the nodes back. OnChanged raises a
 * counter that stands for undo steps, so an edit without effect must leave it alone. Questions and
 * error messages go to a TScriptedMessages object, which has to be alive during the call that
 * raises them.
 */
#include <gtest/gtest.h>

#include "curves/CurveKinds.h"
#include "modules/curvedata/editor/CurvePointTable.h"
#include "modules/curvedata/editor/tests/CurveEditorTestSupport.h"

namespace zq::curvedata {
namespace {

using namespace testing;
using curves::ctBSpline;
using curves::ctCircle;
using curves::ctLine;
using curves::ctSpline;
using curves::ctSpline1;

// Expected kind texts come from the curve library, so the tests do not depend on the wording of a
// kind's name.
std::string Name(curves::TCurveType K) { return curves::CurveTypeName(K); }

class CurvePointTableTest : public CurveEditorTest {
 protected:
  // The list comes before the table, which is built on it; members are initialised in declaration
  // order.
  curves::TContinuumList list;
  TCurvePointTable table{list};
  int changes = 0;
  void SetUp() override {
    table.OnChanged = [this] { ++changes; };
  }
  // Looks the node up at each call, so a row made after a kind change refers to the node that is
  // at that index now.
  TPointRow NodeRow(curves::TCustomContinuum* C, int I) { return {C, C->GetItem(I)}; }
};

TEST_F(CurvePointTableTest, RowsListEachCurveThenItsNodesAndTheLastCurveBecomesCurrent) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1}});
  auto* b = AddCurve(list, {{2, 2}});
  // Current starts at the first curve, so the last check shows that Rows itself moves it to the
  // last one.
  table.Current = a;
  const auto rows = table.Rows();
  // Two curve rows and three node rows: 0 is a, 1 and 2 are its nodes, 3 is b and 4 is its node.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (TPointRow{a, nullptr}));
  EXPECT_EQ(rows[2], (TPointRow{a, a->GetItem(1)}));
  EXPECT_EQ(rows[3], (TPointRow{b, nullptr}));
  EXPECT_EQ(table.Current, b);
}

TEST_F(CurvePointTableTest, CellTexts) {
  auto* c = AddCurve(list, {{0, 0}, {1.5, -2.25, ctSpline}, {3, 0, ctCircle}});
  // With node 1 not smooth, both smoothness texts occur in the table below: string 110 for it and
  // string 109 for node 2.
  c->GetItem(1)->SetSmooth(false);
  const std::string curveName = base::LocalisedStrings(750);
  // Stops here if the string is missing, since an empty name would weaken the comparison of the
  // curve row's text.
  ASSERT_FALSE(curveName.empty());
  // Shown numbers count from 1, so curve 0 ends in 1 and node 1 reads 2. A curve row leaves its
  // coordinate and kind cells blank.
  struct {
    TPointRow Row;
    int Column;
    std::string Text;
  } cases[] = {
      {{c, nullptr}, pcNumber, curveName + " 1"},
      {{c, nullptr}, pcX, ""},
      {{c, nullptr}, pcKind, ""},
      {NodeRow(c, 1), pcNumber, "2"},
      {NodeRow(c, 1), pcX, "1.5"},
      {NodeRow(c, 1), pcY, "-2.25"},
      {NodeRow(c, 1), pcKind, Name(ctSpline)},
      {NodeRow(c, 2), pcKind, Name(ctCircle)},
      {NodeRow(c, 0), pcKind, Name(ctLine)},
      {NodeRow(c, 1), pcSmooth, base::LocalisedStrings(110)},
      {NodeRow(c, 2), pcSmooth, base::LocalisedStrings(109)},
      {NodeRow(c, 0), pcLength, "0"},
  };
  for (const auto& k : cases) EXPECT_EQ(table.CellText(k.Row, k.Column), k.Text) << k.Column << " " << k.Text;
  // An expression coordinate shows its text.
  c->GetItem(2)->SetSymbolicY("2*a");
  EXPECT_EQ(table.CellText(NodeRow(c, 2), pcY), "2*a");
}

TEST_F(CurvePointTableTest, LengthColumnShowsTheArcCoordinate) {
  // The straight segments are 5 long (sides 3 and 4) and 6 long, so the running length reads 5 at
  // node 1 and 11 at node 2.
  auto* c = AddCurve(list, {{0, 0}, {3, 4}, {3, 10}});
  EXPECT_EQ(table.CellText(NodeRow(c, 1), pcLength), "5");
  EXPECT_EQ(table.CellText(NodeRow(c, 2), pcLength), "11");
}

TEST_F(CurvePointTableTest, EditableCells) {
  auto* c = AddCurve(list, {{0, 0}, {1, 1}});
  const TPointRow curveRow{c, nullptr}, nodeRow = NodeRow(c, 1);
  // Both arrays are indexed by column: 3 and 4 can be edited on either row, 1 and 2 on a node row
  // alone, 0 and 5 on neither. They need one entry for each column, so they must grow with
  // PointColumnCount.
  const bool curveEditable[] = {false, false, false, true, true, false};
  const bool nodeEditable[] = {false, true, true, true, true, false};
  for (int col = 0; col < PointColumnCount; ++col) {
    EXPECT_EQ(table.CanEdit(curveRow, col), curveEditable[col]) << col;
    EXPECT_EQ(table.CanEdit(nodeRow, col), nodeEditable[col]) << col;
  }
}

TEST_F(CurvePointTableTest, OnlyTheAllowedKindsAreOfferedInKindOrder) {
  // The third set is written out of order, yet its names are expected as line, B-spline, circle,
  // spline1. The choices follow the order of the kinds, not the order in which the set was filled.
  struct {
    curves::TCurveSet Set;
    std::vector<std::string> Names;
  } cases[] = {
      {{ctLine, ctSpline1}, {Name(ctLine), Name(ctSpline1)}},
      {{ctLine, ctSpline, ctBSpline}, {Name(ctLine), Name(ctSpline), Name(ctBSpline)}},
      {{ctSpline1, ctCircle, ctLine, ctBSpline}, {Name(ctLine), Name(ctBSpline), Name(ctCircle), Name(ctSpline1)}},
      {{ctLine}, {Name(ctLine)}},
  };
  for (const auto& k : cases) {
    table.SetCurveSet(k.Set);
    EXPECT_EQ(table.CellChoices(pcKind), k.Names);
  }
  EXPECT_EQ(table.CellChoices(pcSmooth),
            (std::vector<std::string>{base::LocalisedStrings(109), base::LocalisedStrings(110)}));
  EXPECT_TRUE(table.CellChoices(pcX).empty());
  // A kind outside the set is refused even when typed.
  auto* c = AddCurve(list, {{0, 0}, {1, 1}});
  table.SetCurveSet({ctLine, ctSpline1});
  EXPECT_EQ(table.SetCellText(NodeRow(c, 1), pcKind, Name(ctCircle)), TCellEdit::Unchanged);
  EXPECT_EQ(KindAt(c, 1), ctLine);
}

TEST_F(CurvePointTableTest, NumberCells) {
  auto* c = AddCurve(list, {{0, 0}, {1, 1}});
  TScriptedMessages msgs;
  // The cases run in order on one node, so X and the change count carry over from case to case.
  // The second 2.5 is therefore no change, and 2.5000000000000001 is none either because it parses
  // to the same double. A refused text leaves X at the last accepted value, -0.001.
  struct {
    const char* Text;
    TCellEdit Result;
    double X;
    int Changes;
  } cases[] = {
      {"2.5", TCellEdit::Changed, 2.5, 1},
      {"2.5", TCellEdit::Unchanged, 2.5, 1},
      {"2.5000000000000001", TCellEdit::Unchanged, 2.5, 1},
      {"-1e-3", TCellEdit::Changed, -1e-3, 2},
      {"abc", TCellEdit::Refused, -1e-3, 2},
      {"2,5", TCellEdit::Refused, -1e-3, 2},
      {"", TCellEdit::Refused, -1e-3, 2},
  };
  int errors = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Text);
    EXPECT_EQ(table.SetCellText(NodeRow(c, 1), pcX, k.Text), k.Result);
    EXPECT_DOUBLE_EQ(c->GetItem(1)->X(), k.X);
    EXPECT_EQ(changes, k.Changes);
    if (k.Result == TCellEdit::Refused) ++errors;
    // The message count must grow with refusals alone; an accepted or unchanged number raises no
    // message.
    ASSERT_EQ(int(msgs.Texts.size()), errors);
    if (errors) {
      EXPECT_EQ(msgs.Texts.back(), base::LocalisedStrings(682));
    }
  }
  EXPECT_DOUBLE_EQ(c->GetItem(1)->Y(), 1);
  EXPECT_EQ(table.SetCellText(NodeRow(c, 1), pcY, "-7"), TCellEdit::Changed);
  EXPECT_DOUBLE_EQ(c->GetItem(1)->Y(), -7);
}

TEST_F(CurvePointTableTest, InAListWithExpressionsTheTextIsTheExpression) {
  auto* c = AddCurve(list, {{0, 0}, {1, 1}});
  // One expression on node 0 makes the whole list symbolic. Text typed for another node is then
  // stored as an expression, where the plain list in NumberCells refuses letters.
  c->GetItem(0)->SetSymbolicX("a+1");
  ASSERT_TRUE(list.Symbolic());
  EXPECT_EQ(table.SetCellText(NodeRow(c, 1), pcY, "b*2"), TCellEdit::Changed);
  EXPECT_EQ(c->GetItem(1)->SymbolicY(), "b*2");
  EXPECT_TRUE(c->GetItem(1)->SymbolicYValue);
}

TEST_F(CurvePointTableTest, SmoothnessCells) {
  auto* c = AddCurve(list, {{0, 0}, {1, 1, ctSpline}});
  EXPECT_EQ(table.SetCellText(NodeRow(c, 1), pcSmooth, base::LocalisedStrings(110)), TCellEdit::Changed);
  EXPECT_FALSE(c->GetItem(1)->Smooth());
  // This edit counts as a change because the one before it switched smoothness off.
  EXPECT_EQ(table.SetCellText(NodeRow(c, 1), pcSmooth, base::LocalisedStrings(109)), TCellEdit::Changed);
  EXPECT_TRUE(c->GetItem(1)->Smooth());
}

// The kind rules of cell edits: the kinds of the nodes after the edit, the
// undo steps and the questions asked.
TEST_F(CurvePointTableTest, KindCells) {
  // The set holds every kind the cases choose, so that no case is decided by a kind being barred.
  table.SetCurveSet({ctLine, ctSpline, ctBSpline, ctCircle, ctSpline1});
  // Before and After list the kinds by node index, and Answers holds the replies to the questions
  // in order. In the cases node 0 ends as a line whatever is chosen. B-spline is a matter for the
  // whole curve: choosing it on one node of {line, line, spline} asks first, then gives {line,
  // B-spline, B-spline} or leaves all as it was. When the curve already holds a B-spline node, a
  // different kind chosen on a node gives B-spline without a question.
  struct TKindCase {
    const char* Name;
    std::vector<curves::TCurveType> Before;
    int Row;  // -1: the curve row
    curves::TCurveType Chosen;
    std::deque<int> Answers;
    std::vector<curves::TCurveType> After;
    int Changes, Questions;
  } cases[] = {
      {"node 0 stays a line", {ctLine, ctLine, ctLine}, 0, ctSpline, {}, {ctLine, ctLine, ctLine}, 0, 0},
      {"node 0 of another kind becomes a line (no undo step)",
       {ctSpline, ctLine, ctLine}, 0, ctSpline1, {}, {ctLine, ctLine, ctLine}, 0, 0},
      {"another node takes the kind", {ctLine, ctLine, ctLine}, 1, ctCircle, {}, {ctLine, ctCircle, ctLine}, 1, 0},
      {"the same kind changes nothing", {ctLine, ctSpline, ctLine}, 1, ctSpline, {}, {ctLine, ctSpline, ctLine}, 0, 0},
      {"curve row: node 0 a line, the others the kind",
       {ctSpline, ctLine, ctCircle}, -1, ctSpline, {}, {ctLine, ctSpline, ctSpline}, 1, 0},
      {"curve row without a difference", {ctLine, ctSpline, ctSpline}, -1, ctSpline, {}, {ctLine, ctSpline, ctSpline}, 0, 0},
      {"B-spline on a node row asks; OK converts the curve",
       {ctLine, ctLine, ctSpline}, 1, ctBSpline, {platform::mrOk}, {ctLine, ctBSpline, ctBSpline}, 1, 1},
      {"B-spline on a node row asks; Cancel keeps it",
       {ctLine, ctLine, ctSpline}, 1, ctBSpline, {platform::mrCancel}, {ctLine, ctLine, ctSpline}, 0, 1},
      {"a B-spline curve stays B-spline",
       {ctLine, ctBSpline, ctBSpline, ctBSpline}, 2, ctLine, {}, {ctLine, ctBSpline, ctBSpline, ctBSpline}, 0, 0},
      {"a node of a B-spline curve takes the B-spline kind",
       {ctLine, ctLine, ctBSpline}, 1, ctCircle, {}, {ctLine, ctBSpline, ctBSpline}, 1, 0},
  };
  for (const TKindCase& k : cases) {
    SCOPED_TRACE(k.Name);
    list.Clear();
    std::vector<TNode> nodes;
    // X equals the node's index, so the last loop notices both a lost coordinate and a changed
    // order.
    for (size_t i = 0; i < k.Before.size(); ++i) nodes.push_back({double(i), double(i % 2), k.Before[i]});
    auto* c = AddCurve(list, nodes);
    // The counter and the message recorder start afresh for each case, as the expected numbers are
    // per case, not running totals.
    changes = 0;
    TScriptedMessages msgs;
    msgs.Answers = k.Answers;
    const TPointRow row = k.Row < 0 ? TPointRow{c, nullptr} : NodeRow(c, k.Row);
    table.SetCellText(row, pcKind, Name(k.Chosen));
    ASSERT_EQ(c->Count(), int(k.After.size()));
    // The outcome is judged by the nodes and not by the returned value, which also catches changes
    // to nodes other than the edited one.
    for (int i = 0; i < c->Count(); ++i) EXPECT_EQ(KindAt(c, i), k.After[size_t(i)]) << "node " << i;
    EXPECT_EQ(changes, k.Changes);
    EXPECT_EQ(int(msgs.Texts.size()), k.Questions);
    if (k.Questions) {
      EXPECT_EQ(msgs.Texts[0], base::LocalisedStrings(2093));
    }
    // Coordinates survive the conversions.
    for (int i = 0; i < c->Count(); ++i) EXPECT_DOUBLE_EQ(c->GetItem(i)->X(), double(i));
  }
}

TEST_F(CurvePointTableTest, ComboIndexFollowsTheSelectedNodes) {
  table.SetCurveSet({ctLine, ctSpline, ctCircle});
  auto* c = AddCurve(list, {{0, 0}, {1, 1, ctSpline}, {2, 0, ctSpline}, {3, 1, ctCircle}, {4, 4, ctBSpline}});
  EXPECT_EQ(table.ComboIndexForSelection(2), 2);  // none selected: stays
  c->GetItem(1)->SetSelected(true);
  c->GetItem(2)->SetSelected(true);
  EXPECT_EQ(table.ComboIndexForSelection(0), 1);  // spline, position 1 of {line, spline, arc}
  c->GetItem(3)->SetSelected(true);
  EXPECT_EQ(table.ComboIndexForSelection(0), -1);  // kinds differ
  for (int i = 0; i < 4; ++i) c->GetItem(i)->SetSelected(false);
  c->GetItem(4)->SetSelected(true);
  EXPECT_EQ(table.ComboIndexForSelection(0), -1);  // not an allowed kind
}

TEST_F(CurvePointTableTest, ApplyKindConvertsTheSelectedSegments) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  auto* b = AddCurve(list, {{0, 5}, {1, 6}});
  a->GetItem(0)->SetSelected(true);
  a->GetItem(2)->SetSelected(true);
  // A kind change can put another object in the node's place, so the caller hands over its own
  // pointer and gets back the node now at that index.
  curves::TCurve* hovered = a->GetItem(2);
  EXPECT_TRUE(table.ApplyKind(ctSpline, &hovered));
  EXPECT_EQ(KindAt(a, 0), ctLine);  // node 0 is never converted
  EXPECT_EQ(KindAt(a, 1), ctLine);
  EXPECT_EQ(KindAt(a, 2), ctSpline);
  EXPECT_EQ(KindAt(a, 3), ctLine);
  EXPECT_EQ(hovered, a->GetItem(2));
  // The selection has to outlive the conversion; the second ApplyKind below finds node 2 through
  // it.
  EXPECT_TRUE(a->GetItem(2)->Selected());
  EXPECT_EQ(KindAt(b, 1), ctLine);  // no selected node: skipped
  // One call is one undo step, however many nodes were selected.
  EXPECT_EQ(changes, 1);
  // Out of range: a line.
  EXPECT_TRUE(table.ApplyKind(17));
  EXPECT_EQ(KindAt(a, 2), ctLine);
  EXPECT_EQ(changes, 2);
}

TEST_F(CurvePointTableTest, ApplyKindBSplineAsksOnceAndConvertsEverySegmentOnOk) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1}, {2, 0}});
  auto* b = AddCurve(list, {{0, 5}, {1, 6}, {2, 5}});
  // One node is selected in each curve, to show that a single question covers both curves and that
  // the answer reaches the unselected nodes too.
  a->GetItem(1)->SetSelected(true);
  b->GetItem(1)->SetSelected(true);
  {
    // The block ends this handler's life before the next one is installed, so the second call
    // starts with its own answers and its own count.
    TScriptedMessages msgs;
    msgs.Answers = {platform::mrCancel};
    EXPECT_FALSE(table.ApplyKind(ctBSpline));
    EXPECT_EQ(msgs.Texts.size(), 1u);
    EXPECT_EQ(KindAt(a, 1), ctLine);
    EXPECT_EQ(changes, 0);
  }
  TScriptedMessages msgs;
  msgs.Answers = {platform::mrOk};
  EXPECT_TRUE(table.ApplyKind(ctBSpline));
  EXPECT_EQ(msgs.Texts.size(), 1u);
  // Node 0 is passed over because it stays a line even in a B-spline curve.
  for (auto* c : {a, b})
    for (int i = 1; i < 3; ++i) EXPECT_EQ(KindAt(c, i), ctBSpline);
  EXPECT_EQ(changes, 1);
}

TEST_F(CurvePointTableTest, ApplyKindKeepsABSplineCurveBSpline) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1, ctBSpline}, {2, 0, ctBSpline}, {3, 1, ctBSpline}});
  a->GetItem(1)->SetSelected(true);
  // The result would be the curve as it already is, so no undo step may be counted.
  table.ApplyKind(ctCircle);
  EXPECT_EQ(KindAt(a, 1), ctBSpline);
  EXPECT_EQ(changes, 0);
}

TEST_F(CurvePointTableTest, AddNode) {
  // A new node lies 0.1 beyond the last one, away from zero on each axis: (1, -2) leads to (1.1,
  // -2.1), and a zero coordinate goes up to 0.1. It takes the last node's kind. An empty curve
  // gets a line node at the origin.
  struct {
    std::vector<TNode> Curve;
    double X, Y;
    curves::TCurveType Kind;
  } cases[] = {
      {{{0, 0}, {1, -2, ctSpline}}, 1.1, -2.1, ctSpline},
      {{{0, 0}, {1, 2, ctCircle}}, 1.1, 2.1, ctCircle},
      {{{0, 0}, {1, 0}}, 1.1, 0.1, ctLine},
      {{}, 0, 0, ctLine},
  };
  for (const auto& k : cases) {
    list.Clear();
    // Current is set again in each round because Clear has taken the curve it pointed to out of
    // the list.
    table.Current = AddCurve(list, k.Curve);
    changes = 0;
    curves::TCurve* n = table.AddNode();
    ASSERT_EQ(table.Current->Last(), n);
    // The tolerance allows for the rounding of sums with 0.1, which has no exact binary form.
    EXPECT_NEAR(n->X(), k.X, 1e-15);
    EXPECT_NEAR(n->Y(), k.Y, 1e-15);
    EXPECT_EQ(curves::CurveTypeOf(n->CurveClass()), k.Kind);
    EXPECT_EQ(changes, 1);
  }
  // Without a current curve a new one is made.
  list.Clear();
  table.Current = nullptr;
  curves::TCurve* n = table.AddNode();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(table.Current, list.GetItem(0));
  EXPECT_EQ(n->X(), 0);
}

TEST_F(CurvePointTableTest, InsertNodeGoesBeforeTheFocusedNode) {
  auto* c = AddCurve(list, {{0, 0}, {1, 1, ctSpline}});
  table.Current = c;
  curves::TCurve* n = table.InsertNode(NodeRow(c, 1));
  ASSERT_EQ(c->Count(), 3);
  EXPECT_EQ(c->GetItem(1), n);
  // The node lands close to the focused one at (1, 1), on the line from (0, 0), and takes the
  // focused node's kind.
  EXPECT_DOUBLE_EQ(n->X(), 0.95);
  EXPECT_DOUBLE_EQ(n->Y(), 0.95);
  EXPECT_EQ(KindAt(c, 1), ctSpline);
  EXPECT_EQ(changes, 1);
  // A curve row names no node to insert before, so the result is null and no change is counted.
  EXPECT_EQ(table.InsertNode({c, nullptr}), nullptr);
  EXPECT_EQ(changes, 1);
}

TEST_F(CurvePointTableTest, DeletingEveryNodeRowLeavesAnEmptyCurve) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1}});
  auto* b = AddCurve(list, {{0, 5}});
  table.Current = a;
  // Starts as true, so the check below passes only if the call itself writes false.
  bool curveRemoved = true;
  EXPECT_TRUE(table.DeleteRows({NodeRow(a, 0), NodeRow(a, 1)}, &curveRemoved));
  EXPECT_FALSE(curveRemoved);
  ASSERT_EQ(list.Count(), 2);
  // The curve stays in the list without nodes and stays current; removing it takes its own row.
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(table.Current, a);
  EXPECT_EQ(changes, 1);
  // The curve row removes the curve; its node rows go with it; the first
  // remaining curve becomes current.
  EXPECT_TRUE(table.DeleteRows({NodeRow(b, 0), {b, nullptr}}, &curveRemoved));
  EXPECT_TRUE(curveRemoved);
  table.Current = nullptr;
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0), a);
  // With no rows there is nothing to delete: the result is false and the count stays at 2.
  EXPECT_FALSE(table.DeleteRows({}));
  EXPECT_EQ(changes, 2);
}

TEST_F(CurvePointTableTest, DeletingTheCurrentCurveMakesTheFirstCurrent) {
  auto* a = AddCurve(list, {{0, 0}});
  auto* b = AddCurve(list, {{0, 5}});
  table.Current = b;
  table.DeleteRows({{b, nullptr}});
  // Current may not keep pointing at a removed curve, so it moves to the first one left, and to
  // null once the list is empty.
  EXPECT_EQ(table.Current, a);
  table.DeleteRows({{a, nullptr}});
  EXPECT_EQ(table.Current, nullptr);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(CurvePointTableTest, NewCurveAndCopy) {
  auto* a = AddCurve(list, {{0, 0}, {1, 2, ctSpline}});
  table.Current = a;
  auto* copy = table.CopyCurve();
  ASSERT_EQ(list.Count(), 2);
  ASSERT_EQ(copy->Count(), 2);
  // Checks a coordinate and a kind that differ from the defaults, so a copy with plain new nodes
  // would fail.
  EXPECT_DOUBLE_EQ(copy->GetItem(1)->Y(), 2);
  EXPECT_EQ(KindAt(copy, 1), ctSpline);
  auto* fresh = table.NewCurve();
  EXPECT_EQ(table.Current, fresh);
  // A new curve has no nodes yet but already counts as a list entry, here the third.
  EXPECT_EQ(fresh->Count(), 0);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(CurvePointTableTest, SelectAllSelectsEveryNode) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1}});
  auto* b = AddCurve(list, {{0, 5}});
  // Two curves are used to show that the selection is not limited to one of them.
  table.SelectAll();
  EXPECT_TRUE(a->IsFullSelected());
  EXPECT_TRUE(b->GetItem(0)->Selected());
}

}  // namespace
}  // namespace zq::curvedata
