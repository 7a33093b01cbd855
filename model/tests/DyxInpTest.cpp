#include <gtest/gtest.h>

#include "model/elements/DyxInp.h"

using namespace zq;

TEST(DyxInp, InstallsTheReadErrorHandler) {
  EXPECT_FALSE(base::ReadErrorHook);
  int code = 0;
  model::InitDyxInp([&](int32_t c, const std::string&, bool) { code = c; });
  ASSERT_TRUE(base::ReadErrorHook);
  base::ReadErrorHook(3, "x", true);
  EXPECT_EQ(code, 3);
  model::DoneDyxInp();
  EXPECT_FALSE(base::ReadErrorHook);
}
