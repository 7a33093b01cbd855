// The window tests run on Qt's offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "model/ui/IdenEditForm.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  // The program's own texts, so that messages and pictures read as the user sees them.
  zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  zq::base::InstallBaseWindows();
  zq::model::InstallIdentifierWindows();
  return RUN_ALL_TESTS();
}
