/*
 * Runs the startup and the shutdown of the model library once and compares the named steps, in
 * order, with the globals they set up and release. The step callback records each name as it is
 * reported. Startup has to come first, since the shutdown checks look for the same globals being
 * null again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Startup.h"
#include "expr/Parser.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ForceElements.h"
#include "model/tests/ListText.h"

using namespace zq;
using namespace zq::model;

TEST(ElementStartup, StepsRunInTheProgramsOrder) {
  std::vector<std::string> steps;
  OnDyxInpStep = [&](const std::string& s) { steps.push_back(s); };
  // The counters get values other than zero first, so that the zeros checked later prove a reset.
  NRZSCellTagCounter = 17;
  ModelReaderCounters = {1, 2, 3, 4};
  InitDyxInp(nullptr);
  EXPECT_EQ(steps, (std::vector<std::string>{"cell tags", "global parser", "reader counters", "global bodies",
                                             "compiler counts", "read errors", "component libraries", "manual readers",
                                             "track templates"}));
  EXPECT_EQ(NRZSCellTagCounter, 0);
  EXPECT_EQ(ModelReaderCounters, (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(expr::GlobalParser);
  // Stops the test if a body is missing, because the next lines dereference them.
  ASSERT_TRUE(Base0Body && ExternalBody && AllBodiesBody);
  EXPECT_EQ(Base0Body->Name(), "Base0");
  EXPECT_EQ(ExternalBody->Name(), "External");
  EXPECT_EQ(Base0Body->ElOwner(), nullptr);
  for (TObject* m : PickMarkers) EXPECT_NE(m, nullptr);
  EXPECT_NE(PickMarkers[0], PickMarkers[1]);
  ASSERT_NE(FirstComponentLibraryList(), nullptr);
  EXPECT_EQ(Joined(TrackTemplateFiles), "\nSimple rigid rails.mtt\nRails with sleeper.mtt\nSwitch panel.mtt\n");
  EXPECT_EQ(Joined(TrackTypeNames), "Massless\nSimple rigid rails\nRails with sleeper\nSwitch panel\n");
  EXPECT_EQ(CompilerCounts, (std::array<int32_t, 3>{0, 0, 0}));

  steps.clear();
  DoneDyxInp();
  EXPECT_EQ(steps, (std::vector<std::string>{"global bodies", "input options", "component libraries"}));
  EXPECT_EQ(Base0Body, nullptr);
  EXPECT_EQ(ExternalBody, nullptr);
  EXPECT_EQ(FirstComponentLibraryList(), nullptr);
  EXPECT_EQ(PickMarkers[2], nullptr);
  // The callback refers to the local steps, so it must be removed before the test returns.
  OnDyxInpStep = nullptr;
  // None of the shutdown steps listed above is the global parser, so the test frees it itself.
  expr::FreeGlobalParser();
}
