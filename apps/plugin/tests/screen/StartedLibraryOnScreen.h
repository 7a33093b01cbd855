#pragma once
// The fixture of a screen test after the library's real start-up: the
// test's own screen (the test is skipped without one), the library's
// registry prepared, the program's units started before the test and shut
// down after it.

#include <gtest/gtest.h>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"

namespace zq::apps::testing {

class TStartedLibraryOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    fDisplay = ui::testing::ScreenOfTests();
    if (!fDisplay) GTEST_SKIP() << "no screen of the test's own: " << ui::testing::WhyNoScreen();
    PrepareLibraryRegistry();
    StartupUnits();
    fStarted = true;
  }
  void TearDown() override {
    if (fStarted) ShutdownUnits();
  }
  ui::testing::TRealDisplay* fDisplay = nullptr;
  bool fStarted = false;
};

}  // namespace zq::apps::testing
