/*
 * Drives the history as an editor would: change the shown list, push it, then undo and redo into
 * that same list. Most states differ in their number of nodes, so a node count tells which edit a
 * snapshot came from.
 */
#include <gtest/gtest.h>

#include "modules/curvedata/editor/CurveUndoHistory.h"
#include "modules/curvedata/editor/tests/CurveEditorTestSupport.h"

namespace zq::curvedata {
namespace {

using namespace testing;

// One curve of N nodes, so that a snapshot tells which edit it holds.
void MakeState(curves::TContinuumList& L, int N) {
  // Clearing first makes the new curve item 0, the one NodesOf reads.
  L.Clear();
  std::vector<TNode> nodes;
  for (int i = 0; i < N; ++i) nodes.push_back({double(i), double(i * i)});
  AddCurve(L, nodes);
}

// An empty list counts as 0 nodes, which also covers the snapshot a new history starts with.
int NodesOf(const curves::TContinuumList& L) { return L.Count() == 0 ? 0 : L.GetItem(0)->Count(); }

TEST(CurveUndoHistory, StartsWithOneEmptySnapshot) {
  TCurveUndoHistory h;
  EXPECT_EQ(h.Count(), 1);
  EXPECT_EQ(h.UndoIndex(), 0);
  EXPECT_EQ(h.Entry(0).Count(), 0);
  EXPECT_FALSE(h.CanUndo());
  EXPECT_FALSE(h.CanRedo());
}

TEST(CurveUndoHistory, TwentyFiveEditsKeepTwentyOneSnapshotsAndTwentyUndoSteps) {
  TCurveUndoHistory h;
  curves::TContinuumList shown;
  // With the initial empty snapshot, 25 pushes make 26 entries; the limit of 21 drops five of
  // them, the empty one and edits 1 to 4.
  for (int e = 1; e <= 25; ++e) {
    MakeState(shown, e);
    h.Push(shown);
  }
  EXPECT_EQ(h.Count(), 21);
  EXPECT_EQ(h.UndoIndex(), 20);
  // The oldest kept snapshot is that of edit 5.
  EXPECT_EQ(NodesOf(h.Entry(0)), 5);
  int steps = 0;
  while (h.Undo(shown)) {
    ++steps;
    EXPECT_EQ(NodesOf(shown), 25 - steps);
  }
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(NodesOf(shown), 5);
  // A refused undo must leave the shown list as it was.
  EXPECT_FALSE(h.Undo(shown));
  EXPECT_EQ(NodesOf(shown), 5);
}

TEST(CurveUndoHistory, AnEditAfterUndoDropsTheRedoEntries) {
  TCurveUndoHistory h;
  curves::TContinuumList shown;
  for (int e = 1; e <= 4; ++e) {
    MakeState(shown, e);
    h.Push(shown);
  }
  ASSERT_TRUE(h.Undo(shown));
  ASSERT_TRUE(h.Undo(shown));
  EXPECT_EQ(NodesOf(shown), 2);
  EXPECT_TRUE(h.CanRedo());
  ASSERT_TRUE(h.Redo(shown));
  EXPECT_EQ(NodesOf(shown), 3);
  // Nine nodes cannot be mistaken for the dropped snapshot of edit 4, which held the same index.
  MakeState(shown, 9);
  h.Push(shown);
  EXPECT_FALSE(h.CanRedo());
  EXPECT_EQ(h.Count(), 5);  // empty, 1, 2, 3, 9
  EXPECT_EQ(NodesOf(h.Entry(4)), 9);
  ASSERT_TRUE(h.Undo(shown));
  EXPECT_EQ(NodesOf(shown), 3);
}

TEST(CurveUndoHistory, UndoingTheFirstEditOfAFreshHistoryEmptiesTheList) {
  TCurveUndoHistory h;
  curves::TContinuumList shown;
  MakeState(shown, 3);
  h.Push(shown);
  ASSERT_TRUE(h.Undo(shown));
  EXPECT_EQ(shown.Count(), 0);
  ASSERT_TRUE(h.Redo(shown));
  EXPECT_EQ(NodesOf(shown), 3);
}

TEST(CurveUndoHistory, AResetHistoryStartsAtTheCurvesItWasGiven) {
  TCurveUndoHistory h;
  curves::TContinuumList shown;
  MakeState(shown, 2);
  h.Push(shown);
  MakeState(shown, 4);
  h.Reset(shown);
  EXPECT_EQ(h.Count(), 1);
  EXPECT_FALSE(h.CanUndo());
  MakeState(shown, 6);
  h.Push(shown);
  ASSERT_TRUE(h.Undo(shown));
  // The state from before the reset had 2 nodes and can no longer be reached.
  EXPECT_EQ(NodesOf(shown), 4);
}

TEST(CurveUndoHistory, SnapshotsAreCopiesThatLaterEditsDoNotTouch) {
  TCurveUndoHistory h;
  curves::TContinuumList shown;
  AddCurve(shown, {{0, 0}, {1, 2, curves::ctSpline}, {2, 0, curves::ctSpline}});
  h.Push(shown);
  // The node is edited in place, so a snapshot sharing nodes with the list would show 7 after the
  // undo.
  shown.GetItem(0)->GetItem(1)->SetY(7);
  // Adds the entry for Y = 7; without it, Undo would step back to the empty snapshot.
  h.Push(shown);
  ASSERT_TRUE(h.Undo(shown));
  EXPECT_DOUBLE_EQ(shown.GetItem(0)->GetItem(1)->Y(), 2);
  EXPECT_EQ(KindAt(shown.GetItem(0), 1), curves::ctSpline);
}

}  // namespace
}  // namespace zq::curvedata
