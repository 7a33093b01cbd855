// The window tests run on Qt's offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "model/ui/IdenEditForm.h"
#include "views/AnimationWindow.h"

int main(int argc, char** argv) {
  // The last argument 0 leaves a value already in the environment alone, so another platform can
  // be chosen from outside.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  zq::base::InstallBaseWindows();
  zq::model::InstallIdentifierWindows();
  zq::views::InitAnimationWindowsUnit();
  // Held back so that the animation unit is finalized after the last test.
  const int result = RUN_ALL_TESTS();
  zq::views::FinalizeAnimationWindowsUnit();
  return result;
}
