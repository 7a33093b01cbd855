// Tree branches: copies of added branches, captions of copies, deletion of
// branch items and the walk that may replace items.

#include <gtest/gtest.h>

#include <vector>

#include "model/object/TreeBranch.h"

using namespace zq;
using namespace zq::model;

namespace {

TEST(TreeBranchTest, AddedBranchesAreCopiedAndWalked) {
  TObject a, b, c;
  TTreeBranch inner("inner");
  AddToBranch(inner, &b);
  TTreeBranch root("root");
  AddToBranch(root, &a);
  AddToBranch(root, &inner);
  AddToBranch(root, &c);
  // The added branch stays with the caller; the root holds a copy.
  ASSERT_EQ(root.Count(), 3);
  TTreeBranch* copy = AsBranch(root, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &inner);
  EXPECT_EQ(copy->Caption, "inner");
  EXPECT_EQ((*copy)[0], &b);
  EXPECT_EQ(AsBranch(root, 0), nullptr);
  EXPECT_EQ(FirstAsBranch(root), nullptr);
  EXPECT_EQ(LastAsBranch(root), nullptr);
  TTreeBranch empty;
  EXPECT_EQ(FirstAsBranch(empty), nullptr);

  // A copy takes the given caption, else the source's; an unnamed source
  // gives an unnamed copy.
  EXPECT_EQ(CreateBranchCopy(inner, "other")->Caption, "other");
  EXPECT_EQ(CreateBranchCopy(TTreeBranch())->Caption, "");

  struct Case {
    bool BranchNodes;
    std::vector<TObject*> Seen;
  };
  for (const Case& k : {Case{false, {&a, &b, &c}}, Case{true, {&a, copy, &b, &c}}}) {
    std::vector<TObject*> seen;
    CallBranch(root, [&](TObject*& Item) { seen.push_back(Item); }, k.BranchNodes);
    EXPECT_EQ(seen, k.Seen);
  }
  // Nothing happens without an action.
  CallBranch(root, {}, true);
  // The action may replace an item.
  TObject d;
  CallBranch(root, [&](TObject*& Item) {
    if (Item == &b) Item = &d;
  }, false);
  EXPECT_EQ((*AsBranch(root, 1))[0], &d);

  DeleteFromBranch(root, 1);
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(root[1], &c);
}

}  // namespace
