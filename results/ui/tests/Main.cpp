// The window tests run on Qt's offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include "platform/ui/testing/OffscreenTestEnvironment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
