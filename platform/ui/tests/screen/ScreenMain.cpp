// The test program's main: starts the screen of its own, then the windowing
// layer, then the tests.
#include <gtest/gtest.h>

#include "platform/ui/Forms.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"

namespace zq::ui::testing {
namespace {
TRealDisplay* gDisplay = nullptr;
std::string gWhy;
}  // namespace

TRealDisplay* ScreenOfTests() { return gDisplay; }
const std::string& WhyNoScreen() { return gWhy; }

}  // namespace zq::ui::testing

int main(int argc, char** argv) {
  namespace uit = zq::ui::testing;
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(uit::gWhy)) uit::gDisplay = &display;
  zq::ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
