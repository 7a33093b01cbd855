#pragma once
// Included by one file of a window test program: the program runs on Qt's
// offscreen platform (unless another is chosen) and the windowing layer is
// set up before the first test.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Controls.h"

namespace zq::ui::testing {

class TOffscreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitWindowingLayer(); }
};

inline const bool OffscreenEnvironmentInstalled = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::AddGlobalTestEnvironment(new TOffscreenEnvironment);
  return true;
}();

}  // namespace zq::ui::testing
