#pragma once
// Shared pieces of the drill-string tests: a scratch folder, the messages the
// code asks to show (answered by a script), and the check of a written file
// by xmllint.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "cmake/TestPaths.h"
#include "platform/Dialogs.h"

namespace zq::modules::drillstring::testing {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// xmllint's verdict on a file: true when it reads it as well-formed.
inline bool XmllintAccepts(const fs::path& p) {
  std::string cmd = "xmllint --noout --nonet '" + p.string() + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// Records every message request and answers from a script (OK when the
// script is empty).
class TMessageLog {
 public:
  TMessageLog() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Requests.push_back(r);
      platform::TMessageAnswer a;
      if (!Answers.empty()) {
        a.ModalResult = Answers.front();
        Answers.pop_front();
      } else {
        a.ModalResult = r.Buttons.Contains(platform::mbOK) ? platform::mrOk : platform::mrYes;
      }
      return a;
    });
  }
  ~TMessageLog() { platform::SetMessageHandler(fOld); }
  std::vector<platform::TMessageRequest> Requests;
  std::deque<int> Answers;
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (auto& r : Requests) t.push_back(r.Text);
    return t;
  }

 private:
  platform::TMessageHandler fOld;
};

class TScratchTest : public ::testing::Test {
 protected:
  fs::path Root;
  void SetUp() override {
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    Root = fs::temp_directory_path() /
           ("zq-drill-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Root);
    fs::create_directories(Root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
};

}  // namespace zq::modules::drillstring::testing
