// The window tests of this program run on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Controls.h"

namespace {

class TOffscreen : public ::testing::Environment {
 public:
  void SetUp() override { zq::ui::InitWindowingLayer(); }
};

const bool Installed = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::AddGlobalTestEnvironment(new TOffscreen);
  return true;
}();

}  // namespace
