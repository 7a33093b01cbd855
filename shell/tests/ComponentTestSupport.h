#pragma once
// The start of the component tests: a working folder with its component
// folder "components/RUDA".

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Startup.h"
#include "shell/tests/ShellTestSupport.h"

namespace zq::testing {

class ComponentFolderTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    W = Home.Dir + "/work";
    base::DataDirectory = W;
    Ruda = std::filesystem::path(W) / "components" / "RUDA";
    std::filesystem::create_directories(Ruda);
  }
  static std::string ReadBytes(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string W;
  std::filesystem::path Ruda;
};

}  // namespace zq::testing
