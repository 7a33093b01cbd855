#pragma once
// Test isolation: a fresh temporary folder as the user's home, configuration
// and documents folders and as the registry folder, so that no test ever
// touches the real ones. One instance lives for the whole test program
// (ZQ_ISOLATE_TEST_PROGRAM); tests that need an empty registry make their own.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zq::testing {

class TTempHome {
 public:
  TTempHome() {
    char tmpl[] = "/tmp/zqtest.XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    Dir = dir ? dir : "/tmp";
    Set("HOME", Dir);
    Set("XDG_CONFIG_HOME", Dir + "/config");
    Set("XDG_DATA_HOME", Dir + "/data");
    Set("XDG_DOCUMENTS_DIR", Dir + "/Documents");
    Set("XDG_DESKTOP_DIR", Dir + "/Desktop");
    Set("ZQ_REGISTRY_DIR", Dir + "/registry");
  }
  ~TTempHome() {
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      if (it->second.first)
        ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
    std::error_code ec;
    if (Dir.rfind("/tmp/zqtest.", 0) == 0) std::filesystem::remove_all(Dir, ec);
  }
  TTempHome(const TTempHome&) = delete;
  TTempHome& operator=(const TTempHome&) = delete;

  std::string Registry() const { return Dir + "/registry"; }
  std::string Dir;

 private:
  void Set(const char* Name, const std::string& Value) {
    const char* old = ::getenv(Name);
    fSaved.push_back({Name, {old != nullptr, old ? old : ""}});
    ::setenv(Name, Value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> fSaved;
};

}  // namespace zq::testing

// Points every user folder of the test program at a temporary folder before
// any test runs.
#define ZQ_ISOLATE_TEST_PROGRAM() \
  static ::zq::testing::TTempHome gZqIsolatedTestProgram
