// The inspector's result-file page over the crank-slider with a spring: the
// recording settings, the list of result files with their age against the
// model, deleting and refreshing them, and the replay that leaves the model
// as it was.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/LocalisedStrings.h"
#include "model/elements/Identifiers.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ModelState.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/XVAFilesPage.h"
#include "simshell/ui/XVAPauseForm.h"
#include "simshell/ui/tests/SpringModelFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& Path) {
  std::ifstream f(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class ResultFiles : public zq::simshell::testing::CrankSliderSpring {
 protected:
  void SetUp() override {
    CrankSliderSpring::SetUp();
    Model0 = fs::last_write_time(Dir / "input.dat");
    // The pause window at the end of a replay is answered as a person
    // would: "Завершить" (the replay's data module shows it).
    QObject::connect(&PauseAnswer, &QTimer::timeout, [this] {
      TXVAPauseForm* f = XVAPauseForm;
      if (!f || !f->Visible() || f->PauseResult >= 0) return;
      if (!f->btnInterrupt->Enabled()) ++EndPauses;
      ui::testing::MouseClick(*f->btnContinue);
    });
    PauseAnswer.start(5);
  }
  void TearDown() override {
    PauseAnswer.stop();
    XVAReplayStep = 1;
    XVAReplayForces = false;
    OnXVAReplayRecord = nullptr;
    CrankSliderSpring::TearDown();
  }
  TXVAFilesPage& Page() { return *Inspector().XVAFilesPage; }
  // A file of the model folder Age seconds older (negative: newer) than
  // input.dat.
  void File(const std::string& Name, int Age, const std::string& Content = "x") {
    std::ofstream(Dir / Name, std::ios::binary) << Content;
    fs::last_write_time(Dir / Name, Model0 - std::chrono::seconds(Age));
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> r;
    for (int i = 0; i < Page().ListView1->ItemCount(); ++i)
      r.push_back(Page().ListView1->Items(i)->Caption() + ":" + std::to_string(Page().ListView1->Items(i)->ImageIndex()));
    return r;
  }
  void Select(int Row) {
    for (int i = 0; i < Page().ListView1->ItemCount(); ++i) Page().ListView1->Items(i)->SetSelected(i == Row);
    Page().ListView1Click();
  }
  double Ident(const char* Name) { return Model->IdentifierList->FindByName(Name)->Value(); }
  fs::file_time_type Model0;
  ui::TScriptedResponder Responder;
  QTimer PauseAnswer;
  int EndPauses = 0;
};

}  // namespace

TEST_F(ResultFiles, TheSettingsFollowTheControls) {
  TXVAFilesPage& p = Page();
  EXPECT_EQ(Inspector().chkXVA, p.chkXVA);
  EXPECT_FALSE(p.chkXVA->Checked());
  EXPECT_FALSE(p.edXVA->Enabled());
  p.chkXVA->SetChecked(true);
  EXPECT_TRUE(sim::SaveXVA);
  EXPECT_TRUE(p.edXVA->Enabled());
  p.edXVA->SetCaption("second");
  EXPECT_EQ(sim::XVAName, "second");
  p.chkDoubleXVA->SetChecked(!sim::DoubleXVA);
  EXPECT_EQ(sim::DoubleXVA, p.chkDoubleXVA->Checked());
  p.chkForceComputation->SetChecked(true);
  EXPECT_TRUE(XVAReplayForces);
  // The replay step: typed values are rounded, and never below 1.
  struct TCase {
    double Typed;
    int Stored;
  } cases[] = {{3, 3}, {0, 1}, {-5, 1}, {2.6, 3}, {1000000, 1000000}};
  for (const TCase& c : cases) {
    p.seXVAStep->SetValue(c.Typed);
    p.seXVAStepChange();
    EXPECT_EQ(XVAReplayStep, c.Stored) << c.Typed;
  }
  // Nothing is chosen at first: the start stays disabled and does nothing.
  EXPECT_EQ(p.edXVAForRun->Caption(), "(NONE)");
  EXPECT_FALSE(p.btnStartXVA->Enabled());
  p.btnStartXVAClick();
  EXPECT_FALSE(fs::exists(Dir / "tmp.xv"));
  EXPECT_TRUE(Responder.Messages.empty());
}

TEST_F(ResultFiles, TheListMarksOldFiles) {
  File("b.xva", 10);
  File("a.xva", 0);  // as old as the model: old
  File("c.xva", -10);
  File("d.txt", 10);
  Page().FillList();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.xva:1", "b.xva:1", "c.xva:0"}));
  Select(2);
  EXPECT_EQ(Page().edXVAForRun->Caption(), "c.xva");
  EXPECT_TRUE(Page().btnStartXVA->Enabled());
  // A step the replay changed is shown at the next filling.
  XVAReplayStep = 7;
  Page().FillList();
  EXPECT_EQ(Page().seXVAStep->AsInteger(), 7);
}

// Deleting the old files takes both adjacent old files and their parameter
// files; a refused question deletes nothing.
TEST_F(ResultFiles, DeletingFiles) {
  File("a.xva", 20);
  File("a.xvp", 20);
  File("b.xva", 10);
  File("b.xvp", 10);
  File("c.xva", -10);
  File("c.xvp", -10);
  Page().FillList();
  Responder.AnswerMessage(ui::mrNo);
  Page().N1->Click();
  EXPECT_EQ(Rows().size(), 3u);
  Responder.AnswerMessage(ui::mrYes);
  Page().N1->Click();
  ASSERT_EQ(Responder.Messages.size(), 2u);
  EXPECT_EQ(Responder.Messages[1].Text, base::LocalisedStrings(401));
  EXPECT_EQ(Rows(), std::vector<std::string>{"c.xva:0"});
  for (const char* gone : {"a.xva", "a.xvp", "b.xva", "b.xvp"}) EXPECT_FALSE(fs::exists(Dir / gone)) << gone;
  EXPECT_TRUE(fs::exists(Dir / "c.xvp"));
  // The selected file, asked with its full path.
  Select(0);
  Responder.AnswerMessage(ui::mrYes);
  Page().N3->Click();
  EXPECT_EQ(Responder.Messages.back().Text, Format(base::LocalisedStrings(403), {(Dir / "c.xva").string()}));
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(fs::exists(Dir / "c.xvp"));
}

// A file that cannot be deleted (here a folder with content) is reported
// with its path and keeps its row; the others of "all files" still go.
TEST_F(ResultFiles, AFileThatCannotBeDeletedKeepsItsRow) {
  fs::create_directories(Dir / "d.xva");
  std::ofstream(Dir / "d.xva" / "inside") << "x";
  File("e.xva", -10);
  Page().FillList();
  if (Page().ListView1->ItemCount() == 1) Page().ListView1->AddItem("d.xva");
  Responder.AnswerMessage(ui::mrYes);
  Page().N2->Click();
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(402));
  ASSERT_EQ(Responder.Messages.size(), 2u);
  EXPECT_EQ(Responder.Messages[1].Text, Format(base::LocalisedStrings(431), {(Dir / "d.xva").string()}));
  EXPECT_EQ(Responder.Messages[1].Type, platform::mtError);
  ASSERT_EQ(Page().ListView1->ItemCount(), 1);
  EXPECT_EQ(Page().ListView1->Items(0)->Caption(), "d.xva");
  EXPECT_FALSE(fs::exists(Dir / "e.xva"));
}

// The date of an old file becomes the current one without a byte of it
// written; a file that is not old, or none selected, is left alone; a date
// that cannot be set is reported.
TEST_F(ResultFiles, RefreshingTheDateKeepsTheContent) {
  std::string content;
  for (int i = 0; i < 100000; ++i) content += char('a' + i % 26);
  File("old.xva", 100, content);
  File("new.xva", -100);
  const auto newTime = fs::last_write_time(Dir / "new.xva");
  Page().FillList();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"new.xva:0", "old.xva:1"}));
  Page().N4->Click();  // nothing selected
  EXPECT_EQ(Rows()[1], "old.xva:1");
  Select(0);
  Page().N4->Click();
  EXPECT_EQ(fs::last_write_time(Dir / "new.xva"), newTime);
  // As old as the model: listed as old, but not older, so left alone.
  File("same.xva", 0);
  Page().FillList();
  ASSERT_EQ(Rows()[2], "same.xva:1");
  Select(2);
  Page().N4->Click();
  EXPECT_EQ(fs::last_write_time(Dir / "same.xva"), Model0);
  EXPECT_EQ(Rows()[2], "same.xva:1");
  Select(1);
  Page().N4->Click();
  EXPECT_EQ(Rows()[1], "old.xva:0");
  EXPECT_EQ(Bytes(Dir / "old.xva"), content);
  EXPECT_GT(fs::last_write_time(Dir / "old.xva"), Model0);
  EXPECT_FALSE(Page().IsOld("old.xva"));
  EXPECT_TRUE(Responder.Messages.empty());
  // Gone before its date is set: message 430 with the path.
  File("gone.xva", 100);
  Page().FillList();
  fs::remove(Dir / "gone.xva");
  EXPECT_FALSE(Page().RefreshDate(0));
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, Format(base::LocalisedStrings(430), {(Dir / "gone.xva").string()}));
  EXPECT_EQ(Responder.Messages[0].Type, platform::mtError);
}

// A run's result file whose parameter file holds another rest length of
// the spring: during the replay the identifier has the file's value,
// afterwards the one before; the state and the time are those before the
// replay and the temporary files are gone. Without a parameter file the
// identifiers stay as they are.
TEST_F(ResultFiles, TheReplayLeavesTheModelAsItWas) {
  // The run of the model folder written by an unattended run.
  Close();
  sim::TBatchOptions o;
  o.Batch = true;
  o.EndTime = 0.2;
  o.OutputStep = 0.01;
  o.ModelDirs = {Dir.string()};
  std::ostringstream out, err;
  ASSERT_EQ(sim::RunModelDirectories(o, out, err), 0) << out.str() << err.str();
  fs::rename(Dir / (Dir.filename().string() + ".xva"), Dir / "run.xva");
  Open(zq::simshell::testing::SampleText("CrankSliderSpringModel"));
  fs::last_write_time(Dir / "run.xva", fs::last_write_time(Dir / "input.dat") + std::chrono::seconds(10));
  std::ofstream(Dir / "run.xvp", std::ios::binary) << "par\r\nk = 100\r\ns0 = 0.35\r\n";
  // A state other than the one of the run's start.
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  ss->xss[2][1] = 0.5;
  std::vector<double> before;
  for (int r = 1; r <= 2; ++r)
    for (int k = 1; k <= ss->SizeCount(); ++k) before.push_back(ss->xss[r][k]);
  ASSERT_DOUBLE_EQ(Ident("s0"), 0.3);

  std::vector<double> during;
  int records = 0;
  bool enabledDuring = true, minimisedDuring = false;
  ui::testing::ShowAndActivate(Inspector());
  OnXVAReplayRecord = [&] {
    during.push_back(Ident("s0"));
    ++records;
    enabledDuring = Inspector().Enabled();
    minimisedDuring = Inspector().Widget()->isMinimized();
  };
  Page().FillList();
  ASSERT_EQ(Page().ListView1->ItemCount(), 1);
  Select(0);
  Responder.AnswerMessage(ui::mrOk);  // the end of the file
  Page().btnStartXVAClick();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(199));
  EXPECT_EQ(EndPauses, 1) << "the end of the file shows the end pause";
  ASSERT_GT(records, 0);
  for (double v : during) EXPECT_DOUBLE_EQ(v, 0.35);
  EXPECT_DOUBLE_EQ(Ident("s0"), 0.3);
  std::vector<double> after;
  for (int r = 1; r <= 2; ++r)
    for (int k = 1; k <= ss->SizeCount(); ++k) after.push_back(ss->xss[r][k]);
  EXPECT_EQ(after, before);
  EXPECT_EQ(sim::MainObject->GetMOTime(), 0);
  EXPECT_FALSE(fs::exists(Dir / "tmp.xv"));
  EXPECT_FALSE(fs::exists(Dir / "tmp.xvp"));
  EXPECT_TRUE(Inspector().Enabled());
  // Meanwhile the inspector was minimised and disabled.
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(minimisedDuring);
  EXPECT_FALSE(Inspector().Widget()->isMinimized());

  fs::remove(Dir / "run.xvp");
  during.clear();
  Page().btnStartXVAClick();
  ASSERT_FALSE(during.empty());
  for (double v : during) EXPECT_DOUBLE_EQ(v, 0.3);
  EXPECT_DOUBLE_EQ(Ident("s0"), 0.3);
}

// A file older than the model is asked about; No keeps the model as it is.
TEST_F(ResultFiles, AnOldFileIsAskedAbout) {
  File("old.xva", 100);
  Page().FillList();
  Select(0);
  int records = 0;
  OnXVAReplayRecord = [&] { ++records; };
  Responder.AnswerMessage(ui::mrNo);
  Page().btnStartXVAClick();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, Format(base::LocalisedStrings(429), {"old.xva"}));
  EXPECT_FALSE(fs::exists(Dir / "tmp.xv"));
  EXPECT_EQ(records, 0);
}

TEST_F(ResultFiles, PictureOfThePage) {
  File("a.xva", 10);
  File("b.xva", -10);
  TIntegrationForm& f = Inspector();
  Page().FillList();
  Select(1);
  ui::testing::ShowAndActivate(f);
  f.pcIntegrator->SelectByUser(f.tsFiles->PageIndex());
  EXPECT_FALSE(ui::testing::RenderToPng(f, "inspector_result_files").empty());
}

// A run of the simulation window with the recording on writes a result file
// that the page replays record by record.
TEST_F(ResultFiles, ARunOfTheSimulationWindowReplays) {
  sim::SaveXVA = true;
  sim::XVAName = "window";
  auto* sf = new TSimulationForm(nullptr);
  EXPECT_EQ(sf->RunIntegration(), 0);
  delete sf;
  sim::SaveXVA = false;
  ASSERT_TRUE(fs::exists(Dir / "window.xva"));
  int records = 0;
  OnXVAReplayRecord = [&] { ++records; };
  Page().FillList();
  ASSERT_EQ(Page().ListView1->ItemCount(), 1);
  Select(0);
  Page().btnStartXVAClick();
  // 0.2 s at 0.01: the frames after time 0.
  EXPECT_GE(records, 20);
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(199));
  EXPECT_EQ(EndPauses, 1);
}
