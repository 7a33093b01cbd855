// The window tests run on Qt's offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  zq::base::InstallBaseWindows();
  return RUN_ALL_TESTS();
}
