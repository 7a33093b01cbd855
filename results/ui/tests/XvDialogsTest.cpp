// The windows the initial-condition files show, as a person sees them: the
// question whether to delete another model's file, the refusal of a chosen
// file that is not this model's, and the read error of a cut file; and the
// file dialogs they ask for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/tests/BaseTestSupport.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"

using namespace zq;
using namespace zq::ui;
namespace fs = std::filesystem;
namespace t = zq::ui::testing;

namespace {

class XvDialogs : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    sim::SimSubsystems.assign(1, nullptr);
    for (int i = 1; i <= 2; ++i) {
      auto ss = std::make_unique<sim::TSimSubsystem>();
      ss->ssIndex = i;
      ss->SetTreeCounts(0, 0, 3 * i, 3 * i + 1);
      ss->SubsInitialAllocMem();
      for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= ss->VarCount(); ++j) ss->xss[v][j] = 0.5 * i + v + 0.125 * j;
      sim::SimSubsystems.push_back(ss.get());
      Subs.push_back(std::move(ss));
    }
    Dir = Home.Dir + "/xv";
    fs::create_directories(Dir);
    ASSERT_EQ(results::SaveXvFile(Dir, "start.xv", false), 0);
    std::ifstream in(Dir + "/start.xv", std::ios::binary);
    Saved = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  void TearDown() override {
    sim::SimSubsystems.clear();
    Subs.clear();
    BaseTest::TearDown();
  }
  void Write(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Dir + "/" + Name, std::ios::binary) << Bytes;
  }
  // The next message window is pictured under Name and closed with Button.
  void Picture(TScriptedResponder& R, const std::string& Name, platform::TMsgDlgBtn Button) {
    R.OnModalForm([Name, Button](TCustomForm& f) {
      auto& m = static_cast<TMessageForm&>(f);
      EXPECT_FALSE(t::RenderToPng(m, Name).empty());
      ASSERT_NE(m.ButtonOf(Button), nullptr);
      t::MouseClick(*m.ButtonOf(Button));
    });
  }
  std::vector<std::unique_ptr<sim::TSimSubsystem>> Subs;
  std::string Dir, Saved;
};

TEST_F(XvDialogs, AnotherModelsFileAndItsDeletion) {
  Write("other.xv", "xv99" + Saved.substr(results::XvSignature().size()));
  TScriptedResponder r;
  r.ShowMessageWindows = true;
  Picture(r, "xv_other_model_question", platform::mbNo);
  EXPECT_EQ(results::LoadXvFile(Dir, "other.xv", false, true), 168);
  EXPECT_TRUE(fs::exists(Dir + "/other.xv"));
  Picture(r, "xv_other_model_question_yes", platform::mbYes);
  EXPECT_EQ(results::LoadXvFile(Dir, "other.xv", false, true), 168);
  EXPECT_FALSE(fs::exists(Dir + "/other.xv"));
  ASSERT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(r.Messages[0].Type, platform::mtConfirmation);
  EXPECT_NE(r.Messages[0].Text.find(Dir + "/other.xv"), std::string::npos);
  EXPECT_EQ(r.UnansweredForms, 0);
}

TEST_F(XvDialogs, ChosenFilesThatAreNotThisModelsOrAreCut) {
  TScriptedResponder r;
  r.ShowMessageWindows = true;
  // A file of another model is refused by the open dialog itself.
  Write("other.xv", "xv99" + Saved.substr(results::XvSignature().size()));
  r.AnswerFile(Dir + "/other.xv");
  Picture(r, "xv_not_this_models_file", platform::mbOK);
  EXPECT_EQ(results::LoadXvFile(Dir, "start.xv", true, true), 0);
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_EQ(r.FileRequests[0].Mode, platform::TFileDialogMode::Open);
  EXPECT_NE(r.FileRequests[0].Filter.find("*.xv"), std::string::npos);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(521));

  // A file of this model cut short: the read error with its path.
  Write("cut.xv", Saved.substr(0, Saved.size() - 3));
  r.AnswerFile(Dir + "/cut.xv");
  Picture(r, "xv_read_error", platform::mbOK);
  EXPECT_EQ(results::LoadXvFile(Dir, "start.xv", true, true), 39);
  ASSERT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(r.Messages[1].Type, platform::mtError);
  EXPECT_NE(r.Messages[1].Text.find(Dir + "/cut.xv"), std::string::npos);

  // Saved through the dialog, and a cancelled dialog writes nothing.
  r.AnswerFile(Dir + "/chosen.xv");
  EXPECT_EQ(results::SaveXvFile(Dir, "start.xv", true), 0);
  ASSERT_EQ(r.FileRequests.size(), 3u);
  EXPECT_EQ(r.FileRequests[2].Mode, platform::TFileDialogMode::Save);
  std::ifstream in(Dir + "/chosen.xv", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), Saved);
  r.CancelFile();
  EXPECT_EQ(results::SaveXvFile(Dir, "never.xv", true), 0);
  EXPECT_FALSE(fs::exists(Dir + "/never.xv"));
  EXPECT_EQ(r.UnansweredForms, 0);
}

}  // namespace
