// The window tests of the drill-string module run offscreen with the
// program's texts and its message windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "cmake/TestPaths.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  zq::base::InstallBaseWindows();
  return RUN_ALL_TESTS();
}
