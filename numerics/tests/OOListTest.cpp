/*
 * Checks which objects a TOOList destroys and which operations it reports. Each TItem raises a
 * shared counter when built and lowers it when destroyed, so alive shows what the list has freed,
 * while the fixture's OnChange handler counts the reports.
 */
#include <gtest/gtest.h>

#include "numerics/OOList.h"

using namespace zq;
using zq::numerics::TOOList;

namespace {
struct TItem : TObject {
  explicit TItem(int* Alive) : fAlive(Alive) { ++*fAlive; }
  ~TItem() override { --*fAlive; }
  int* fAlive;
};

struct OOListFixture : ::testing::Test {
  int alive = 0;
  int changes = 0;
  TOOList list;
  void SetUp() override {
    list.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &list);
      ++changes;
    };
  }
};
}  // namespace

TEST_F(OOListFixture, AddAndClearOwnAndReport) {
  for (int i = 0; i < 3; ++i) list.Add(new TItem(&alive));
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(list.Modified);
  list.Tag = 5;
  list.Clear();
  EXPECT_EQ(alive, 0);
  // Three reports come from Add and one more for each item that Clear removes.
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(list.Tag, -1);
}

TEST_F(OOListFixture, ExtractKeepsTheObjectAndDoesNotReport) {
  auto* a = new TItem(&alive);
  list.Add(a);
  list.Modified = false;
  list.Tag = 3;
  EXPECT_EQ(list.Extract(a), a);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(list.Modified);
  EXPECT_EQ(list.Tag, -1);
  delete a;
}

TEST_F(OOListFixture, NullEntriesAreNotReported) {
  list.Add(nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(list.Modified);
}

TEST_F(OOListFixture, ReferenceListDeletesWithoutDestroying) {
  // With this off the list only refers to its items, so an object on the stack may be stored.
  list.ObjectOriented = false;
  TItem a(&alive);
  list.Add(&a);
  list.Delete(0);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(changes, 2);
}

TEST_F(OOListFixture, ReplacingASlotDestroysTheOldItem) {
  list.Add(new TItem(&alive));
  auto* b = new TItem(&alive);
  list.Put(0, b);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(list[0], b);
  // Add reports once, and Put twice for one replacement.
  EXPECT_EQ(changes, 3);
}

TEST(OOList, DestructionDestroysRemainingItems) {
  int alive = 0;
  {
    TOOList l;
    l.Add(new TItem(&alive));
    l.Add(new TItem(&alive));
  }
  EXPECT_EQ(alive, 0);
}
