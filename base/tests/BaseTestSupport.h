#pragma once
// Shared pieces of the application-base tests: a scripted message handler
// and a clean program state.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/tests/TempHome.h"

namespace zq::testing {

// Records every message request and answers with the queued answers (the
// dialog's cancel choice when the queue is empty).
class TScriptedMessages {
 public:
  TScriptedMessages() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Requests.push_back(r);
      if (!Answers.empty()) {
        platform::TMessageAnswer a = Answers.front();
        Answers.pop_front();
        return a;
      }
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  ~TScriptedMessages() { platform::SetMessageHandler(fOld); }
  TScriptedMessages(const TScriptedMessages&) = delete;
  TScriptedMessages& operator=(const TScriptedMessages&) = delete;

  std::vector<platform::TMessageRequest> Requests;
  std::deque<platform::TMessageAnswer> Answers;

 private:
  platform::TMessageHandler fOld;
};

// A clean program state for one test: fresh user folders and registry, no
// strings, no paths, an interactive run. Restored afterwards.
class BaseTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    base::FreeProgramPaths();
    base::FreeLocalisedStrings();
    base::FreeMessages();
    base::RunMode = 0;
    base::BatchMode = false;
    base::SimulationTimeHook = nullptr;
    ClearLocaleSeparators();
    FormatSettings = TFormatSettings{};
  }

  // Loads the string file shipped with the program.
  static void LoadShippedStrings() {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  }

  TTempHome Home;
  TScriptedMessages Messages;
};

}  // namespace zq::testing
