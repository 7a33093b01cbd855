#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

TEST(DyxInp, ViewerOnTheSearchPathWhenTheRegistryNamesNoReader) {
  // The test program's registry is empty: no Acrobat, no Foxit.
  char tmpl[] = "/tmp/zqpdf.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, viewer = dir + "/evince";
  {
    std::ofstream(viewer) << "#!/bin/sh\n";
  }
  ::chmod(viewer.c_str(), 0755);
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", ("/nonexistent:" + dir).c_str(), 1);
  model::InitDyxInp(nullptr);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(model::AcrobatReaderPath, "");
  EXPECT_EQ(model::FoxitReaderPath, "");
  EXPECT_EQ(model::PathPdfReaderPath, viewer);
  model::DoneDyxInp();
  EXPECT_EQ(model::PathPdfReaderPath, "");
  std::filesystem::remove_all(dir);
}
