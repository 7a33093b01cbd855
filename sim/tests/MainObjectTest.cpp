/*
 * Takes the main object unit from init to free, checking the model time and the message text
 * number that depends on it.
 */
#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "sim/core/MainObject.h"

using namespace zq;

TEST(MainObject, ModelTimeIsTheFirstTreesTime) {
  sim::InitMainObjectUnit();
  EXPECT_EQ(sim::MainObject->GetMOTime(), 0.0);  // no tree
  auto* first = new sim::TTreeInfo;
  auto* second = new sim::TTreeInfo;
  first->SetTime(0.25);
  second->SetTime(7);
  sim::TreeList->Add(first);
  sim::TreeList->Add(second);
  // The tree at 0.25 was added first, so the second tree's 7 is ignored.
  EXPECT_EQ(sim::MainObject->GetMOTime(), 0.25);
  // The program messages read it through their hook.
  ASSERT_TRUE(base::SimulationTimeHook);
  EXPECT_EQ(base::SimulationTimeHook(), 0.25);
  EXPECT_EQ(base::SimulationErrorTextNumber(4, base::SimulationTimeHook()), 392);
  sim::TreeList->Clear();
  // With the list empty the time is 0 again, so code 4 gives 1880 instead of 392.
  EXPECT_EQ(base::SimulationErrorTextNumber(4, base::SimulationTimeHook()), 1880);
  sim::FreeMainObjectUnit();
  EXPECT_FALSE(base::SimulationTimeHook);
  EXPECT_FALSE(sim::MainObject);
}
