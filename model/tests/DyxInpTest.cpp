#include <gtest/gtest.h>

#include "model/elements/DyxInp.h"

using namespace zq;

TEST(DyxInp, InstallsTheReadErrorHandler) {
  EXPECT_FALSE(base::ReadErrorHook);
  int code = 0;
  std::string text;
  bool flag = false;
  model::InitDyxInp([&](int32_t c, const std::string& t, bool f) {
    code = c;
    text = t;
    flag = f;
  });
  ASSERT_TRUE(base::ReadErrorHook);
  // The code and the offending statement reach the installed routine.
  base::ReadErrorHook(3, "with bodyx", true);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(text, "with bodyx");
  EXPECT_TRUE(flag);
  model::DoneDyxInp();
  EXPECT_FALSE(base::ReadErrorHook);
}
