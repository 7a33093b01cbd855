// The irregularity generator window: the vehicle kinds' captions, tabs and
// panels; the start, finish, multiplier, step, FRA factor, maglev and
// length edits with their messages; the resultant list (adding, the sum in
// millimetres, check boxes, deleting and clearing with their questions,
// the popup); the four railway irregularities and the save command; the
// opening through the shell's hook.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "linan/ui/ExcitationFrcFrame.h"
#include "modules/irregularities/ui/TrackForm.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "base/Startup.h"
#include "curves/Continuum.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ValuesImport.h"
#include "simshell/ui/SimulationForm.h"

using namespace zq;
using namespace zq::modules::irregularities;
namespace fs = std::filesystem;

namespace {

// Records the messages and answers them from a queue (the dialog's cancel
// choice when it is empty).
class TMessages {
 public:
  TMessages() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Requests.push_back(r);
      if (!Answers.empty()) {
        const int a = Answers.front();
        Answers.pop_front();
        return platform::TMessageAnswer{a, false};
      }
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  ~TMessages() { platform::SetMessageHandler(fOld); }
  std::vector<platform::TMessageRequest> Requests;
  std::deque<int> Answers;

 private:
  platform::TMessageHandler fOld;
};

class TrackForm : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("trackform_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    uint32_t seed = 20261216;
    PhaseSeedSource = [seed]() mutable { return seed++; };
  }
  void TearDown() override {
    delete Form;
    ui::testing::Settle();
    PhaseSeedSource = nullptr;
    fs::remove_all(Dir);
  }
  TTrackForm& Open(TVehicleTypeIrr Kind) {
    Form = new TTrackForm(nullptr, Kind);
    // The save dialog answers with the name of the test's choice.
    Form->SelectSaveFile = [this](std::string& D, std::string& N, const std::string& Filter) {
      Offered.push_back(D + "|" + N + "|" + Filter);
      if (SaveAs.empty()) return false;
      D = Dir.string();
      N = SaveAs;
      return true;
    };
    return *Form;
  }
  // The resultant graph's ordinates.
  std::vector<float> ResultY() const {
    TSingleArray x, y;
    if (Form->GrWindowResult->Count() > 0) Form->GrWindowResult->GetVars(0)->GetValues(x, y);
    return {y.begin(), y.end()};
  }
  // A constant of C millimetres on the formula page, added.
  void AddConstant(const std::string& C, const std::string& Multiplier = "1") {
    Form->SetActivePage(tpFormula);
    Form->edFormula->SetText(C);
    Form->GenerateFormula();
    Form->edMultiplier->SetText(Multiplier);
    ASSERT_TRUE(Form->AddToResult(true));
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> r;
    for (int i = 0; i < Form->lvProfiles->ItemCount(); ++i) r.push_back(Form->lvProfiles->Items(i)->Caption());
    return r;
  }

  TTrackForm* Form = nullptr;
  TMessages Messages;
  fs::path Dir;
  std::string SaveAs;
  std::vector<std::string> Offered;
};

std::string Str(int N) { return base::LocalisedStrings(N); }

class TSink : public results::TValuesSink {
 public:
  void AddVariable(results::TStaticGraphVar V) override { Vars.push_back(std::move(V)); }
  std::vector<results::TStaticGraphVar> Vars;
};

TEST_F(TrackForm, VehicleKindsSetCaptionTabsAndPanels) {
  const struct {
    TVehicleTypeIrr Kind;
    std::string Caption;
    bool File, Bump, Spectrum, Track, ISO, Step, Choice;
    const char* Active;
  } cases[] = {
      {vtiLoco, Str(2049) + " - railway vehicle", true, true, true, true, false, false, true, "По формуле"},
      {vtiCar, Str(2049) + " - road vehicle", true, true, false, true, true, false, true, "По формуле"},
      {vtiMonorail, Str(2049) + " - monorail or maglev", true, true, true, true, true, false, true, "Спектр"},
      {vtiTrackedVehicle, Str(2049) + " - tracked vehicle", true, true, true, true, false, false, true, "По формуле"},
      {vtiNone, Str(2117), false, false, true, false, false, true, false, "Спектр"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    TTrackForm& f = Open(c.Kind);
    EXPECT_EQ(f.Caption(), c.Caption);
    EXPECT_TRUE(f.tsFormula->TabVisible());
    EXPECT_TRUE(f.tsPoints->TabVisible());
    EXPECT_EQ(f.tsFile->TabVisible(), c.File);
    EXPECT_EQ(f.tsBump->TabVisible(), c.Bump);
    EXPECT_EQ(f.tsSpectrum->TabVisible(), c.Spectrum);
    EXPECT_EQ(f.tsTrack->TabVisible(), c.Track);
    EXPECT_EQ(f.tsISO->TabVisible(), c.ISO);
    EXPECT_EQ(f.edStep->Enabled(), c.Step);
    EXPECT_EQ(f.rgSpectrum->Visible(), c.Choice);
    EXPECT_EQ(f.pcCurrentProfile->ActivePage()->Caption(), c.Active);
    // The output rails only on the track and ISO pages.
    EXPECT_FALSE(f.rgOutput->Visible());
    delete Form;
    Form = nullptr;
  }
}

TEST_F(TrackForm, NoneKindOpensOnThePointsSpectrumWithTimeCaptions) {
  TTrackForm& f = Open(vtiNone);
  EXPECT_EQ(f.SpectrumType(), scPoints);
  EXPECT_TRUE(f.pPointsSpectrum->Visible());
  EXPECT_FALSE(f.cbCircular1->Visible());
  EXPECT_FALSE(f.pLimits->Visible());
  EXPECT_EQ(f.lvProfiles->Columns(0).Caption, Str(2122));
  EXPECT_EQ(f.lbProfileLength->Caption(), Str(2124));
  EXPECT_EQ(f.GrWindowResult->DimMarkAbscissa(), Str(662));
  EXPECT_EQ(f.GrWindowResult->DimMarkOrdinate(), "");
  EXPECT_LE(f.Height(), 600);  // lower than the railway window
  // The step edit takes 0.05; the pages keep 0.1.
  f.edStep->SetText("0.05");
  EXPECT_TRUE(f.CommitStep());
  EXPECT_EQ(f.edStep->Text(), "0.05");
  EXPECT_DOUBLE_EQ(f.Generator.Pages[tpSpectrum].Step, 0.1);
  EXPECT_TRUE(Messages.Requests.empty());
}

TEST_F(TrackForm, SpectrumChoiceShowsItsPanels) {
  TTrackForm& f = Open(vtiLoco);
  f.SetActivePage(tpSpectrum);
  const struct {
    int S;
    bool Points, Formula, ERRI, FRA, Limits, Four, Factor;
    int Help;
  } cases[] = {
      {0, false, false, false, true, true, true, true, 9012},
      {1, false, false, true, false, true, true, false, 9013},
      {2, true, false, false, false, false, false, false, 9011},
      {3, false, true, false, false, true, false, false, 9014},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.S);
    f.rgSpectrum->SetItemIndex(c.S);
    f.SetSpectrumType(c.S);
    EXPECT_EQ(f.pPointsSpectrum->Visible(), c.Points);
    EXPECT_EQ(f.pFormulaSpectrum->Visible(), c.Formula);
    EXPECT_EQ(f.pERRI->Visible(), c.ERRI);
    EXPECT_EQ(f.pFRA->Visible(), c.FRA);
    EXPECT_EQ(f.pLimits->Visible(), c.Limits);
    EXPECT_EQ(f.btnZYIrr->Visible(), c.Four);
    EXPECT_EQ(f.pFRAFactor->Visible(), c.Factor);
    EXPECT_FALSE(f.pMaglev->Visible());
    EXPECT_EQ(f.tsSpectrum->HelpContext, c.Help);
  }
  // The monorail's A/w^m choice shows the maglev edits, its Shanghai choice
  // the level group.
  delete Form;
  TTrackForm& m = Open(vtiMonorail);
  EXPECT_EQ(m.rgSpectrum->Items()[0], "Shanghai");
  EXPECT_TRUE(m.pERRI->Visible());
  EXPECT_FALSE(m.rgERRIType->Visible());
  EXPECT_EQ(m.rgERRICondition->Items()[1], "Guidance");
  EXPECT_EQ(m.tsSpectrum->HelpContext, 16003);
  m.SetSpectrumType(1);
  EXPECT_TRUE(m.pMaglev->Visible());
  EXPECT_FALSE(m.pFRAFactor->Visible());
}

TEST_F(TrackForm, StartAndFinishEdits) {
  TTrackForm& f = Open(vtiLoco);
  f.SetActivePage(tpFormula);
  f.edFormula->SetText("1");
  f.GenerateFormula();
  ASSERT_EQ(f.Generator.Pages[tpFormula].Track.size(), 5000u);
  // Half a step changes nothing and regenerates nothing.
  f.edStart->SetText("0.05");
  EXPECT_TRUE(f.CommitStartFinish(1));
  EXPECT_DOUBLE_EQ(f.Generator.Pages[tpFormula].Start, 0);
  EXPECT_EQ(f.Generator.Pages[tpFormula].Track.size(), 5000u);
  // A change regenerates: 100 … 500 has 4000 samples.
  f.edStart->SetText("100");
  EXPECT_TRUE(f.CommitStartFinish(1));
  EXPECT_EQ(f.Generator.Pages[tpFormula].Track.size(), 4000u);
  // A finish below the start becomes start + 500.
  f.edFinish->SetText("50");
  EXPECT_TRUE(f.CommitStartFinish(2));
  EXPECT_DOUBLE_EQ(f.Generator.Pages[tpFormula].Finish, 600);
  EXPECT_EQ(f.edFinish->Text(), "600");
  // A negative start becomes 0.
  f.edStart->SetText("-3");
  EXPECT_TRUE(f.CommitStartFinish(1));
  EXPECT_DOUBLE_EQ(f.Generator.Pages[tpFormula].Start, 0);
  // No number: run error 1 with the text, nothing changes.
  f.edStart->SetText("1O0");
  EXPECT_FALSE(f.CommitStartFinish(1));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("1O0"), std::string::npos);
  EXPECT_DOUBLE_EQ(f.Generator.Pages[tpFormula].Start, 0);

  // On the track page both rails move.
  f.SetActivePage(tpTrack);
  f.edStart->SetText("20");
  EXPECT_TRUE(f.CommitStartFinish(1));
  EXPECT_DOUBLE_EQ(f.Generator.Pages[tpTrack].Start, 20);
  EXPECT_DOUBLE_EQ(f.Generator.Pages[tpTrack2].Start, 20);
}

TEST_F(TrackForm, BadTextsGiveTheirMessagesAndKeepTheValues) {
  TTrackForm& f = Open(vtiMonorail);
  // The step edit (enabled for time histories only, but its rule is the
  // same): above 0.2 becomes 0.2; no number or too small gives 895 and 0.1.
  f.edStep->SetText("0.5");
  EXPECT_TRUE(f.CommitStep());
  EXPECT_EQ(f.edStep->Text(), "0.2");
  for (const char* bad : {"x", "0.001"}) {
    f.edStep->SetText(bad);
    EXPECT_FALSE(f.CommitStep());
    EXPECT_EQ(f.edStep->Text(), "0.1");
    ASSERT_FALSE(Messages.Requests.empty());
    EXPECT_EQ(Messages.Requests.back().Text, Str(895));
  }
  Messages.Requests.clear();
  // Maglev A: a number is stored as its absolute value, other text gives
  // 682 and the stored value back.
  f.edMaglevA->SetText("-2e-6");
  EXPECT_TRUE(f.CommitMaglev(0));
  EXPECT_DOUBLE_EQ(f.Generator.Settings.MagLevA, 2e-6);
  f.edMaglevM->SetText("two");
  EXPECT_FALSE(f.CommitMaglev(1));
  EXPECT_EQ(f.edMaglevM->Text(), "2.00");
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, Str(682));
  // Lmin: 411.
  f.edLmin->SetText("1..5");
  EXPECT_FALSE(f.CommitLimit(f.edLmin));
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_EQ(Messages.Requests[1].Text, Str(411));
  // The FRA factor: no number or not above zero gives run error 1 and the
  // old factor stays.
  for (const char* bad : {"abc", "0", "-1"}) {
    f.edFRAFactor->SetText(bad);
    EXPECT_FALSE(f.CommitFRAFactor()) << bad;
  }
  EXPECT_EQ(Messages.Requests.size(), 5u);
  EXPECT_DOUBLE_EQ(f.Generator.Settings.FRAFactor, 1.0);
  f.edFRAFactor->SetText("2.5");
  EXPECT_TRUE(f.CommitFRAFactor());
  EXPECT_DOUBLE_EQ(f.Generator.Settings.FRAFactor, 2.5);
  // The multiplier: run error 1, the page keeps its multiplier.
  f.edMultiplier->SetText("2,5");
  EXPECT_FALSE(f.CommitMultiplier());
  EXPECT_FLOAT_EQ(f.PageRealization(f.ActivePage()).Multiplier, 1.0f);
}

TEST_F(TrackForm, ResultantSumsTheCheckedRowsInMillimetres) {
  TTrackForm& f = Open(vtiLoco);
  AddConstant("1");
  EXPECT_EQ(Rows(), std::vector<std::string>{"1"});
  std::vector<float> y = ResultY();
  ASSERT_EQ(y.size(), 5001u);  // 0 … 500 at 0.1
  EXPECT_FLOAT_EQ(y[0], 1.0f);
  EXPECT_FLOAT_EQ(y[4999], 1.0f);
  // Multiplier 2 puts "2*" before the caption and doubles the row.
  AddConstant("1", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1", "2*1"}));
  y = ResultY();
  EXPECT_FLOAT_EQ(y[100], 3.0f);
  // A bump from 20 m contributes nothing below 20 m.
  f.SetActivePage(tpBump);
  f.edMultiplier->SetText("1");
  f.GenerateBump();
  ASSERT_TRUE(f.AddToResult(true));
  y = ResultY();
  EXPECT_FLOAT_EQ(y[150], 3.0f);                  // 15 m
  EXPECT_NEAR(y[300], 3.0f + 1.0f, 1e-4);         // the middle of 20 … 40 m: the 1 mm peak
  // The list's hint is the caption of the row under the pointer.
  f.Show();
  ui::testing::Settle();
  QTreeWidget* tree = f.lvProfiles->Tree();
  const QPoint second = tree->viewport()->mapTo(tree, tree->visualItemRect(f.lvProfiles->Items(1)->QtItem()).center());
  f.lvProfiles->OnMouseMove(f.lvProfiles, {}, second.x(), second.y());
  EXPECT_EQ(f.lvProfiles->Hint(), "2*1");
  f.lvProfiles->OnMouseMove(f.lvProfiles, {}, 5, tree->height() - 5);
  EXPECT_EQ(f.lvProfiles->Hint(), "");
  // Unchecking a row takes it out of the sum.
  f.lvProfiles->Items(1)->SetChecked(false);
  f.ListChanged();
  EXPECT_FALSE(f.Generator.ResultProfile[1]->Realization.Visible);
  EXPECT_FLOAT_EQ(ResultY()[100], 1.0f);
  // "Скрыть все" gives zeros, "Показать все" all rows back.
  f.ShowAllComponents(false);
  for (float v : ResultY()) ASSERT_EQ(v, 0.0f);
  EXPECT_FALSE(f.lvProfiles->Items(0)->Checked());
  f.ShowAllComponents(true);
  EXPECT_FLOAT_EQ(ResultY()[100], 3.0f);
  EXPECT_TRUE(Messages.Requests.empty());
}

TEST_F(TrackForm, LengthEditAndAutoCorrection) {
  TTrackForm& f = Open(vtiLoco);
  f.edProfileLength->SetText("-5");
  EXPECT_TRUE(f.CommitProfileLength());
  EXPECT_DOUBLE_EQ(f.Generator.ProfileLength, 500);
  EXPECT_EQ(f.edProfileLength->Text(), "-5");
  f.edProfileLength->SetText("250");
  EXPECT_TRUE(f.CommitProfileLength());
  EXPECT_EQ(f.ResultPointCount(), 2501);
  f.edProfileLength->SetText("abc");
  EXPECT_FALSE(f.CommitProfileLength());
  EXPECT_EQ(Messages.Requests.size(), 1u);
  EXPECT_DOUBLE_EQ(f.Generator.ProfileLength, 250);
  // A longer profile added with "Автокоррекция длины" extends the length.
  f.edProfileLength->SetText("250");
  f.SetActivePage(tpFormula);
  f.edFinish->SetText("600");
  f.CommitStartFinish(2);
  AddConstant("1");
  EXPECT_DOUBLE_EQ(f.Generator.ProfileLength, 600);
  EXPECT_EQ(f.edProfileLength->Text(), "600");
  EXPECT_EQ(f.ResultPointCount(), 6001);
}

TEST_F(TrackForm, SavedResultantIsCutAtTheLengthAndHoldsOnlyCheckedRows) {
  TTrackForm& f = Open(vtiLoco);
  const auto readWay = [this](const std::string& Name) {
    std::ifstream in(Dir / Name, std::ios::binary);
    std::vector<float> v(size_t(fs::file_size(Dir / Name) / 4));
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * 4));
    return v;
  };
  // Without the length's correction a 0 … 500 m row is cut at 100 m: 1001
  // points in the graph and in the file.
  f.cbAutoCorrect->SetChecked(false);
  f.edProfileLength->SetText("100");
  ASSERT_TRUE(f.CommitProfileLength());
  AddConstant("1");
  AddConstant("3");
  EXPECT_DOUBLE_EQ(f.Generator.ProfileLength, 100);
  EXPECT_EQ(ResultY().size(), 1001u);
  SaveAs = "cut.way";
  ASSERT_TRUE(f.SaveCommand(1));
  std::vector<float> v = readWay("cut.way");
  ASSERT_EQ(v.size(), 1001u);
  EXPECT_FLOAT_EQ(v[500], 0.004f);  // 1 mm + 3 mm, in metres
  // An unchecked row is out of the saved profile too.
  f.lvProfiles->Items(1)->SetChecked(false);
  f.ListChanged();
  SaveAs = "one.way";
  ASSERT_TRUE(f.SaveCommand(1));
  v = readWay("one.way");
  ASSERT_EQ(v.size(), 1001u);
  EXPECT_FLOAT_EQ(v[1000], 0.001f);
  // "Скрыть все" and then saving writes zeros.
  f.ShowAllComponents(false);
  SaveAs = "zeros.way";
  ASSERT_TRUE(f.SaveCommand(1));
  v = readWay("zeros.way");
  ASSERT_EQ(v.size(), 1001u);
  for (float x : v) ASSERT_EQ(x, 0.0f);
}

TEST_F(TrackForm, DeleteAndClearAskFirst) {
  TTrackForm& f = Open(vtiLoco);
  AddConstant("1");
  AddConstant("2");
  AddConstant("3");
  f.lvProfiles->Items(0)->SetSelected(true);
  f.lvProfiles->Items(2)->SetSelected(true);
  // No: nothing removed.
  Messages.Answers = {platform::mrNo};
  f.DeleteSelected();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, Str(10141));
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtConfirmation);
  EXPECT_EQ(Rows().size(), 3u);
  // Yes: the two selected rows go with their components.
  Messages.Answers = {platform::mrYes};
  f.DeleteSelected();
  EXPECT_EQ(Rows(), std::vector<std::string>{"2"});
  EXPECT_EQ(f.Generator.ResultProfile.size(), 1u);
  EXPECT_FLOAT_EQ(ResultY()[10], 2.0f);
  // The popup's states.
  f.PopupMenuChange();
  EXPECT_FALSE(f.miDelete->Enabled());
  EXPECT_TRUE(f.miClear->Enabled());
  EXPECT_FALSE(f.miSaveSelected->Enabled());
  EXPECT_FALSE(f.miSaveGroup->Enabled());
  f.lvProfiles->Items(0)->SetSelected(true);
  f.PopupMenuChange();
  EXPECT_TRUE(f.miDelete->Enabled());
  EXPECT_TRUE(f.miSaveSelected->Enabled());
  // Clearing asks 10142.
  Messages.Answers = {platform::mrNo};
  f.ClearResult();
  EXPECT_EQ(Messages.Requests.back().Text, Str(10142));
  EXPECT_EQ(Rows().size(), 1u);
  Messages.Answers = {platform::mrYes};
  f.btnResultClear->Click();
  EXPECT_TRUE(Rows().empty());
  for (float v : ResultY()) ASSERT_EQ(v, 0.0f);
  f.PopupMenuChange();
  EXPECT_FALSE(f.miClear->Enabled());
  EXPECT_FALSE(f.miHideAll->Enabled());
}

TEST_F(TrackForm, FourRailwayIrregularitiesAndTheirGroup) {
  TTrackForm& f = Open(vtiLoco);
  f.SetActivePage(tpSpectrum);
  f.rgSpectrum->SetItemIndex(scFRA);
  f.SetSpectrumType(scFRA);
  f.rgFRAClass->SetItemIndex(2);
  f.Generator.Settings.FRAClass = 2;
  f.SetNHarmonics1(200);
  f.BuildFourIrregularities();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"FRA_Class_3 Z_Left", "FRA_Class_3 Z_Right", "FRA_Class_3 Y_Left",
                                              "FRA_Class_3 Y_Right"}));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(f.lvProfiles->Items(i)->Checked()) << i;
  EXPECT_TRUE(f.Generator.Pages[tpSpectrum].Track.empty());
  EXPECT_FALSE(f.btnAdd->Enabled());
  EXPECT_EQ(f.edCaption->Text(), "Спектр");
  for (float v : ResultY()) ASSERT_EQ(v, 0.0f);  // unchecked rows

  // The group wants the four rows selected; with them the dialog offers the
  // class's name in the railway folder.
  f.PopupMenuChange();
  EXPECT_FALSE(f.miSaveGroup->Enabled());
  for (int i = 0; i < 4; ++i) f.lvProfiles->Items(i)->SetSelected(true);
  f.PopupMenuChange();
  EXPECT_TRUE(f.miSaveGroup->Enabled());
  SaveAs = "FRA_Class_3.tig";
  ASSERT_TRUE(f.SaveCommand(4));
  ASSERT_EQ(Offered.size(), 1u);
  EXPECT_NE(Offered[0].find("|FRA_Class_3.tig|*.tig"), std::string::npos);
  const fs::path tig = Dir / "FRA_Class_3.tig";
  ASSERT_TRUE(fs::exists(tig));
  EXPECT_TRUE(fs::is_directory(Dir / "FRA_Class_3"));
  // The variable list reads the group back: four profiles of 5001 points,
  // the left rail the semi-sum plus the semi-difference of the right.
  TSink sink;
  results::DoReadIrregularityGroupFile(sink, tig.string(), Dir.string());
  ASSERT_EQ(sink.Vars.size(), 4u);
  for (const auto& v : sink.Vars) EXPECT_EQ(v.Y.size(), 5001u);
  EXPECT_EQ(f.Generator.ResultProfile[0]->Realization.Track.size(), 5001u);
  for (int k = 0; k < 4; ++k) {
    const auto& y = sink.Vars[size_t(k)].Y;
    EXPECT_FLOAT_EQ(y[1234], f.Generator.ResultProfile[size_t(k)]->Realization.Track[1234]) << k;
  }
  // A list that does not hold four rows gives the message.
  Messages.Requests.clear();
  f.lvProfiles->Items(0)->SetSelected(true);
  Messages.Answers = {platform::mrYes};
  f.DeleteSelected();
  ASSERT_EQ(Rows().size(), 3u);
  SaveAs = "again.tig";
  EXPECT_FALSE(f.SaveCommand(4));
  EXPECT_EQ(Messages.Requests.back().Text, "TIG should include 4 irregularities");
  EXPECT_FALSE(fs::exists(Dir / "again.tig"));
}

TEST_F(TrackForm, SaveCommandWritesNothingWithoutWhatItSaves) {
  TTrackForm& f = Open(vtiLoco);
  SaveAs = "r.way";
  // No rows: the resultant is not written; no samples: the page is not.
  EXPECT_FALSE(f.SaveCommand(1));
  f.SetActivePage(tpFormula);
  EXPECT_FALSE(f.SaveCommand(2));
  EXPECT_FALSE(f.SaveCommand(3));
  EXPECT_FALSE(fs::exists(Dir / "r.way"));
  // A cancelled dialog writes nothing either.
  AddConstant("1");
  SaveAs.clear();
  EXPECT_FALSE(f.SaveCommand(1));
  EXPECT_FALSE(fs::exists(Dir / "r.way"));
  // The resultant: 5001 single-precision samples of 1 mm.
  SaveAs = "r.way";
  ASSERT_TRUE(f.SaveCommand(1));
  EXPECT_EQ(fs::file_size(Dir / "r.way"), 5001u * 4);
  std::ifstream in(Dir / "r.way", std::ios::binary);
  float v = 0;
  in.read(reinterpret_cast<char*>(&v), 4);
  EXPECT_FLOAT_EQ(v, 0.001f);
  // The selected row offers its caption as the name.
  f.lvProfiles->Items(0)->SetSelected(true);
  SaveAs = "row.way";
  ASSERT_TRUE(f.SaveCommand(3));
  EXPECT_NE(Offered.back().find("|1.way|*.way"), std::string::npos);
}

TEST_F(TrackForm, FilePageDialogFollowsTheVehicleKind) {
  // The open dialog of the file page: the kind's extension, filter and
  // folder under the library folder.
  const struct {
    TVehicleTypeIrr Kind;
    std::string Ext, Filter, Folder;
  } cases[] = {
      {vtiLoco, "way", Str(502) + " (*.way)|*.way", "rw"},
      {vtiCar, "irr", Str(1115) + " (*.irr)|*.irr", "car/irregularities"},
      {vtiMonorail, "irr", Str(1115) + " (*.irr)|*.irr", "monorail/irregularities"},
      {vtiTrackedVehicle, "irr", Str(1115) + " (*.irr)|*.irr", "caterpillar/irregularities"},
      {vtiNone, "csv", Str(2118) + " (*.csv)|*.csv", "drilling/Excitations"},
  };
  const std::string oldLibrary = base::LibraryDirectory;
  base::LibraryDirectory = (Dir / "lib").string();
  std::vector<platform::TFileDialogRequest> asked;
  const fs::path chosen = Dir / "chosen.way";
  auto old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& r) {
    asked.push_back(r);
    return platform::TFileDialogAnswer{true, chosen.string()};
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    TTrackForm& f = Open(c.Kind);
    asked.clear();
    f.fnOpenProfile->ButtonClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Mode, platform::TFileDialogMode::Open);
    EXPECT_EQ(asked[0].DefaultExt, c.Ext);
    EXPECT_EQ(asked[0].Filter, c.Filter);
    EXPECT_EQ(fs::path(asked[0].InitialDir), Dir / "lib" / c.Folder);
    EXPECT_EQ(asked[0].Title, "Неровности пути");
    // The chosen name goes into the box.
    EXPECT_EQ(f.fnOpenProfile->Text(), chosen.string());
    delete Form;
    Form = nullptr;
  }
  platform::SetFileDialogHandler(old);
  base::LibraryDirectory = oldLibrary;
}

TEST_F(TrackForm, PopupItemsFollowRowsAndSelection) {
  const struct {
    int Rows, Selected;
    bool Delete, Clear, SaveSelected, SaveGroup, Estimate;
  } cases[] = {
      {0, 0, false, false, false, false, false}, {1, 0, false, true, false, false, false},
      {1, 1, true, true, true, false, false},     {3, 2, true, true, false, false, false},
      {4, 0, false, true, false, false, true},   {4, 1, true, true, true, false, true},
      {4, 4, true, true, false, true, true},     {5, 4, true, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rows) + " rows, " + std::to_string(c.Selected) + " selected");
    TTrackForm& f = Open(vtiLoco);
    for (int i = 0; i < c.Rows; ++i) AddConstant(std::to_string(i + 1));
    for (int i = 0; i < c.Selected; ++i) f.lvProfiles->Items(i)->SetSelected(true);
    f.PopupMenuChange();
    EXPECT_EQ(f.miDelete->Enabled(), c.Delete);
    EXPECT_EQ(f.miClear->Enabled(), c.Clear);
    EXPECT_EQ(f.miHideAll->Enabled(), c.Clear);
    EXPECT_EQ(f.miShowAll->Enabled(), c.Clear);
    EXPECT_EQ(f.miSaveSelected->Enabled(), c.SaveSelected);
    EXPECT_EQ(f.miSaveGroup->Enabled(), c.SaveGroup);
    EXPECT_EQ(f.miEstimate->Enabled(), c.Estimate);
    EXPECT_FALSE(f.miEstimate->Visible());  // the estimate stays hidden
    delete Form;
    Form = nullptr;
  }
}

TEST_F(TrackForm, ErriFourIrregularitiesAndTheirGroupName) {
  TTrackForm& f = Open(vtiLoco);
  f.edProfileLength->SetText("300");
  ASSERT_TRUE(f.CommitProfileLength());
  f.SetActivePage(tpSpectrum);
  f.rgSpectrum->SetItemIndex(scERRI);
  f.SetSpectrumType(scERRI);
  EXPECT_TRUE(f.btnZYIrr->Visible());
  f.rgERRICondition->SetItemIndex(1);  // "Хороший"
  f.Generator.Settings.ERRICondition = 1;
  f.SetNHarmonics1(200);
  f.BuildFourIrregularities();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"UIC_good_300m_Z_Left", "UIC_good_300m_Z_Right", "UIC_good_300m_Y_Left",
                                              "UIC_good_300m_Y_Right"}));
  ASSERT_EQ(f.Generator.ResultProfile.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(f.lvProfiles->Items(i)->Checked()) << i;
    EXPECT_FLOAT_EQ(f.Generator.ResultProfile[size_t(i)]->Realization.Multiplier, 1.0f) << i;
  }
  const auto& zl = f.Generator.ResultProfile[0]->Realization.Track;
  const auto& zr = f.Generator.ResultProfile[1]->Realization.Track;
  const auto& yl = f.Generator.ResultProfile[2]->Realization.Track;
  const auto& yr = f.Generator.ResultProfile[3]->Realization.Track;
  // Both rails get the same lateral profile; the vertical ones differ.
  ASSERT_FALSE(yl.empty());
  EXPECT_EQ(yl, yr);
  ASSERT_EQ(zl.size(), zr.size());
  EXPECT_NE(zl, zr);
  // The page is emptied and keeps its caption.
  EXPECT_TRUE(f.Generator.Pages[tpSpectrum].Track.empty());
  EXPECT_EQ(f.edCaption->Text(), "Спектр");

  // The group's default name tells the condition and the length; "bad"
  // for the other condition.
  for (int i = 0; i < 4; ++i) f.lvProfiles->Items(i)->SetSelected(true);
  SaveAs = "erri.tig";
  ASSERT_TRUE(f.SaveCommand(4));
  EXPECT_NE(Offered.back().find("|UIC_good_300m.tig|*.tig"), std::string::npos) << Offered.back();
  TSink sink;
  results::DoReadIrregularityGroupFile(sink, (Dir / "erri.tig").string(), Dir.string());
  EXPECT_EQ(sink.Vars.size(), 4u);
  f.rgERRICondition->SetItemIndex(0);
  f.Generator.Settings.ERRICondition = 0;
  SaveAs.clear();
  EXPECT_FALSE(f.SaveCommand(4));
  EXPECT_NE(Offered.back().find("|UIC_bad_300m.tig|*.tig"), std::string::npos) << Offered.back();
}

TEST_F(TrackForm, RoadVehicleIsoPageShowsTheSecondRail) {
  TTrackForm& f = Open(vtiCar);
  ASSERT_TRUE(f.tsISO->TabVisible());
  EXPECT_FALSE(f.tsSpectrum->TabVisible());
  for (auto* c : {&f.Generator.SpectrumPlusProfile, &f.Generator.SpectrumMinusProfile}) {
    c->Clear();
    c->Add(new curves::TLine(0.05, 4e-7));
    c->Add(new curves::TLine(6.0, 4e-7));
  }
  f.SetNHarmonics2(300);
  f.SetActivePage(tpTrack);
  f.GenerateTrack();
  const auto& left = f.Generator.Pages[tpTrack].Track;
  const auto& right = f.Generator.Pages[tpTrack2].Track;
  ASSERT_FALSE(left.empty());
  ASSERT_EQ(left.size(), right.size());
  EXPECT_NE(left, right);
  EXPECT_TRUE(f.btnAdd->Enabled());
  // The ISO page: the output choice shows, and the graph holds the second
  // rail in millimetres.
  f.SetActivePage(tpTrack2);
  EXPECT_EQ(f.pcCurrentProfile->ActivePage(), f.tsISO);
  EXPECT_TRUE(f.rgOutput->Visible());
  EXPECT_EQ(&f.PageRealization(tpTrack2), &f.Generator.Pages[tpTrack2]);
  ASSERT_EQ(f.GrWindow->Count(), 1);
  TSingleArray x, y;
  f.GrWindow->GetVars(0)->GetValues(x, y);
  ASSERT_EQ(y.size(), right.size());
  for (size_t i = 0; i < y.size(); i += 97) ASSERT_FLOAT_EQ(y[i], right[i] * 1000.0f) << i;
  // Adding takes the rail the output choice names, with the track page's
  // caption and the choice.
  f.edMultiplier->SetText("1");
  ASSERT_TRUE(f.AddToResult(true));
  f.rgOutput->SetItemIndex(1);
  ASSERT_TRUE(f.AddToResult(true));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Колея - Первая / Левая", "Колея - Вторая / Правая"}));
  EXPECT_EQ(f.Generator.ResultProfile[0]->Realization.Track, left);
  EXPECT_EQ(f.Generator.ResultProfile[1]->Realization.Track, right);
}

TEST_F(TrackForm, OpenedThroughTheShellAsTimeHistoryGenerator) {
  InstallTrackGeneratorWindow();
  ASSERT_TRUE(linan::OpenTimeHistoryGenerator);
  ui::TCustomForm* w = simshell::ShowTrackGenerator(nullptr);
  auto* t = dynamic_cast<TTrackForm*>(w);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->VehicleType(), vtiNone);
  EXPECT_EQ(t->Caption(), Str(2117));
  EXPECT_TRUE(t->Visible());
  delete w;
  RemoveTrackGeneratorWindow();
  EXPECT_FALSE(linan::OpenTimeHistoryGenerator);
  EXPECT_EQ(simshell::ShowTrackGenerator(nullptr), nullptr);
}

}  // namespace
