/*
 * Checks that InitDyxInp installs the caller's read error routine and looks for a PDF viewer, and
 * that DoneDyxInp undoes both. The hook and the reader paths are globals, so each test ends with
 * DoneDyxInp to leave them empty for the next.
 */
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
  // Copied at once, because the setenv call below may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("PATH", ("/nonexistent:" + dir).c_str(), 1);
  model::InitDyxInp(nullptr);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(model::AcrobatReaderPath, "");
  EXPECT_EQ(model::FoxitReaderPath, "");
  // The directory that does not exist comes first on the path and is passed over.
  EXPECT_EQ(model::PathPdfReaderPath, viewer);
  model::DoneDyxInp();
  EXPECT_EQ(model::PathPdfReaderPath, "");
  std::filesystem::remove_all(dir);
}
