// The valve and compressor file forms: reading and writing their files, the
// opener's protocol (ModelStart, ModifiedFile, the modal result) and the
// questions on closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "model/data/DataItems.h"
#include "modules/pneumatics/network/PSValves.h"
#include "modules/pneumatics/ui/PSFileDataForms.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StdCtrls.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace fs = std::filesystem;

namespace {

std::string Msg(int N) { return base::LocalisedStrings(N); }

// A data folder of the test's own with an "AirSpring" folder holding a valve
// file A.hcv (supply negative, imperial, a flow curve of its own) and a
// compressor file C.cmpr.
struct TFormFiles : ::testing::Test {
  fs::path Dir;
  std::string OldData;
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("psfileforms_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "AirSpring");
    OldData = base::DataDirectory;
    base::DataDirectory = Dir.string();
    THCValve v;
    v.AirSupplyPositive = false;
    v.SetSI(false);
    v.SetRealValues(0, 117.5);
    v.FlowCurve()->SetValueFromArrays({-20, 0, 20}, {50, 0, 70});
    ASSERT_TRUE(v.SaveToFile(AirSpring("A.hcv")));
    TCompressorData c;
    c.CompressorCurve()->SetValueFromArrays({0, 1}, {200, 90});
    ASSERT_TRUE(c.SaveToFile(AirSpring("C.cmpr")));
  }
  void TearDown() override {
    base::DataDirectory = OldData;
    fs::remove_all(Dir);
  }
  std::string AirSpring(const std::string& Name) const { return (Dir / "AirSpring" / Name).string(); }
  // The form as the opener leaves it before showing it.
  template <class TForm>
  TForm* Open(const std::string& Name) {
    auto* f = new TForm(nullptr);
    f->ReadFromFile(Name);
    f->ModelStart = Name;
    return f;
  }
};

ui::TCloseAction CloseAction(TPSFileDataForm& Form) {
  ui::TCloseAction a = ui::caHide;
  Form.FormClose(a);
  return a;
}

}  // namespace

TEST_F(TFormFiles, ValveReadsItsFileFromTheAirSpringFolder) {
  THCVForm* f = Open<THCVForm>("A");
  EXPECT_EQ(f->Path, AirSpring("").substr(0, AirSpring("").size() - 1));
  EXPECT_FALSE(f->HCValve->AirSupplyPositive);
  EXPECT_FALSE(f->HCValve->SI());
  EXPECT_DOUBLE_EQ(f->HCValve->GetRealValues(0), 117.5);
  EXPECT_DOUBLE_EQ(f->HCValve->FlowCurve()->Value(20), 70);
  EXPECT_EQ(f->rgUnitSystem->ItemIndex(), 1);
  EXPECT_EQ(f->rgAbscissPositiveType->ItemIndex(), 1);
  // No name was chosen in a dialog: the caption is the form's and a blank.
  EXPECT_EQ(f->Caption(), "Клапан контроля высоты ");
  EXPECT_EQ(f->HCValve->DataFileName(), "A");
  EXPECT_FALSE(f->Modified());
  // The curve captions of a new form.
  EXPECT_EQ(f->HCValve->FlowCurve()->fLegendX, Msg(2461));
  EXPECT_EQ(f->HCValve->FlowCurve()->fLegendY, Msg(2460));
  delete f;
}

TEST_F(TFormFiles, MissingFileKeepsTheDefaultSetSilently) {
  ui::TScriptedResponder r;
  THCVForm* f = Open<THCVForm>("nono");
  EXPECT_TRUE(f->HCValve->AirSupplyPositive);
  EXPECT_DOUBLE_EQ(f->HCValve->GetRealValues(0), 0.8106);
  EXPECT_EQ(f->Caption(), "Клапан контроля высоты");
  EXPECT_TRUE(r.Messages.empty());
  // Nothing loaded, nothing edited: closing asks nothing.
  EXPECT_EQ(CloseAction(*f), ui::caFree);
  EXPECT_TRUE(r.Messages.empty());
  EXPECT_EQ(f->ModalResult(), ui::mrNone);
  delete f;
}

TEST_F(TFormFiles, SavingOverTheStartFileInAnyCaseSetsModifiedFile) {
  ui::TScriptedResponder r;
  THCVForm* f = Open<THCVForm>("A");
  r.AnswerFile(AirSpring("a.HCV"));
  EXPECT_TRUE(f->btnSaveClick());
  EXPECT_TRUE(f->ModifiedFile);
  EXPECT_EQ(f->FileName, "a.HCV");
  EXPECT_EQ(f->Caption(), "Клапан контроля высоты a.HCV");
  EXPECT_TRUE(fs::exists(AirSpring("a.HCV")));
  // The same file, by name: no question on closing.
  EXPECT_EQ(CloseAction(*f), ui::caFree);
  EXPECT_TRUE(r.Messages.empty());
  EXPECT_EQ(f->ModalResult(), ui::mrNone);
  delete f;
}

TEST_F(TFormFiles, SavingUnderAnotherNameAsksOnClosingWhetherTheElementTakesIt) {
  for (int answer : {ui::mrYes, ui::mrNo}) {
    ui::TScriptedResponder r;
    THCVForm* f = Open<THCVForm>("A");
    const std::string b = "B" + std::to_string(answer);
    r.AnswerFile(AirSpring(b + ".hcv"));
    ASSERT_TRUE(f->btnSaveClick());
    EXPECT_FALSE(f->ModifiedFile);
    r.AnswerMessage(answer);
    EXPECT_EQ(CloseAction(*f), ui::caFree);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].Text, Format(Msg(2392), {b}));
    EXPECT_EQ(f->ModalResult(), answer);
    // The saved file holds the values read from A.
    THCValve back;
    ASSERT_TRUE(back.ReadFile(AirSpring(b + ".hcv")));
    EXPECT_DOUBLE_EQ(back.GetRealValues(0), 117.5);
    EXPECT_FALSE(back.AirSupplyPositive);
    delete f;
  }
}

// Every kind of edit counts for the question on closing; Cancel, and Yes
// with the save dialog cancelled, keep the form open.
TEST_F(TFormFiles, ClosingAfterAnEditAsksToSaveFirst) {
  struct TEdit {
    const char* What;
    void (*Do)(THCVForm&);
  };
  const TEdit edits[] = {
      {"unit system", [](THCVForm& f) { f.rgUnitSystem->SetItemIndex(0), f.rgUnitSystemClick(); }},
      {"supply side", [](THCVForm& f) { f.rgAbscissPositiveType->SetItemIndex(0), f.rgAbscissPositiveTypeClick(); }},
      {"real value", [](THCVForm& f) { f.sgRealData->SetCells(1, 1, "99"), f.sgRealDataSetNumericData(1, 1, 99.0); }},
      {"curve", [](THCVForm& f) { f.CurveDataModified = true; }},
  };
  for (const TEdit& e : edits) {
    SCOPED_TRACE(e.What);
    ui::TScriptedResponder r;
    THCVForm* f = Open<THCVForm>("A");
    e.Do(*f);
    EXPECT_TRUE(f->Modified());
    r.AnswerMessage(ui::mrCancel);
    EXPECT_EQ(CloseAction(*f), ui::caNone);
    r.AnswerMessage(ui::mrYes);
    r.CancelFile();
    EXPECT_EQ(CloseAction(*f), ui::caNone);
    r.AnswerMessage(ui::mrNo);
    EXPECT_EQ(CloseAction(*f), ui::caFree);
    ASSERT_EQ(r.Messages.size(), 3u);
    for (const auto& m : r.Messages) EXPECT_EQ(m.Text, Msg(343));
    EXPECT_EQ(r.FileRequests.size(), 1u);
    delete f;
  }
}

// An edit saved under another name on closing: 343 first, then 2392
// naming the new file.
TEST_F(TFormFiles, SaveOnClosingThenTheElementQuestion) {
  ui::TScriptedResponder r;
  THCVForm* f = Open<THCVForm>("A");
  f->CurveDataModified = true;
  r.AnswerMessage(ui::mrYes);
  r.AnswerFile(AirSpring("D.hcv"));
  r.AnswerMessage(ui::mrYes);
  EXPECT_EQ(CloseAction(*f), ui::caFree);
  ASSERT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(r.Messages[0].Text, Msg(343));
  EXPECT_EQ(r.Messages[1].Text, Format(Msg(2392), {std::string("D")}));
  EXPECT_EQ(f->ModalResult(), ui::mrYes);
  EXPECT_TRUE(fs::exists(AirSpring("D.hcv")));
  delete f;
}

TEST_F(TFormFiles, OpenCommandWithEditsSavesOnYesAndOpensNothing) {
  ui::TScriptedResponder r;
  THCVForm* f = Open<THCVForm>("A");
  f->CurveDataModified = true;
  r.AnswerMessage(ui::mrYes);
  r.AnswerFile(AirSpring("E.hcv"));
  f->btnOpenClick();
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_TRUE(fs::exists(AirSpring("E.hcv")));
  EXPECT_FALSE(f->Modified());
  // Cancel ends the command without a dialog.
  f->CurveDataModified = true;
  r.AnswerMessage(ui::mrCancel);
  f->btnOpenClick();
  EXPECT_EQ(r.FileRequests.size(), 1u);
  // No goes on to the open dialog, which reads the compressor-free valve
  // file chosen.
  THCValve other;
  other.SetRealValues(0, 0.5);
  ASSERT_TRUE(other.SaveToFile(AirSpring("F.hcv")));
  r.AnswerMessage(ui::mrNo);
  r.AnswerFile(AirSpring("F.hcv"));
  f->btnOpenClick();
  EXPECT_EQ(r.FileRequests.size(), 2u);
  EXPECT_DOUBLE_EQ(f->HCValve->GetRealValues(0), 0.5);
  EXPECT_EQ(f->Caption(), "Клапан контроля высоты F.hcv");
  EXPECT_FALSE(f->Modified());
  delete f;
}

TEST_F(TFormFiles, ValveUnitSwitchRelabelsThePressureAndKeepsNumbers) {
  THCVForm* f = Open<THCVForm>("A");
  const std::string curve = f->HCValve->FlowCurve()->GetValueAsString();
  EXPECT_NE(f->sgRealData->Cells(0, 1).find(Msg(183403)), std::string::npos);
  f->rgUnitSystem->SetItemIndex(0);
  f->rgUnitSystemClick();
  EXPECT_TRUE(f->HCValve->SI());
  EXPECT_NE(f->sgRealData->Cells(0, 1).find(Msg(2342)), std::string::npos);
  EXPECT_DOUBLE_EQ(f->HCValve->GetRealValues(0), 117.5);
  EXPECT_DOUBLE_EQ(f->HCValve->GetRealValues(1), 20);
  EXPECT_EQ(f->HCValve->FlowCurve()->GetValueAsString(), curve);
  // The hidden flow-rate group changes nothing.
  f->ValuesModified = false;
  f->rgFlowRateUnit->SetItemIndex(1);
  f->rgFlowRateUnit->OnClick(f->rgFlowRateUnit);
  EXPECT_FALSE(f->HCValve->AirSupplyPositive);
  EXPECT_FALSE(f->Modified());
  delete f;
}

TEST_F(TFormFiles, CompressorReadsSavesAndSwitchesOnlyItsCaption) {
  ui::TScriptedResponder r;
  TCompressorForm* f = Open<TCompressorForm>("C");
  EXPECT_DOUBLE_EQ(f->Compressor->CompressorCurve()->Value(1), 90);
  EXPECT_EQ(f->Compressor->CompressorCurve()->fLegendY, Msg(2460));
  EXPECT_FALSE(f->Splitter2->Visible());
  f->rgUnitSystem->SetItemIndex(1);
  f->rgUnitSystemClick();
  EXPECT_FALSE(f->Compressor->SI());
  EXPECT_DOUBLE_EQ(f->Compressor->CompressorCurve()->Value(1), 90);
  r.AnswerMessage(ui::mrYes);
  r.AnswerFile(AirSpring("c.cmpr"));
  EXPECT_EQ(CloseAction(*f), ui::caFree);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, Msg(343));
  EXPECT_TRUE(f->ModifiedFile);
  TCompressorData back;
  ASSERT_TRUE(back.ReadFile(AirSpring("c.cmpr")));
  EXPECT_FALSE(back.SI());
  EXPECT_DOUBLE_EQ(back.CompressorCurve()->Value(0), 200);
  delete f;
}

// The compressor's abscissa caption follows the unit system at the next
// curve edit: message 2342 in SI, "psi" otherwise.
TEST_F(TFormFiles, CompressorCurveEditTakesTheAbscissaCaptionOfItsUnits) {
  TCompressorForm* f = Open<TCompressorForm>("C");
  for (bool si : {true, false}) {
    ui::TScriptedResponder r;
    f->rgUnitSystem->SetItemIndex(si ? 0 : 1);
    f->rgUnitSystemClick();
    r.AnswerModal(ui::mrCancel);
    f->CompressorCurveButtonClick();
    EXPECT_EQ(f->Compressor->CompressorCurve()->fLegendX, si ? Msg(2342) : std::string("psi"));
    EXPECT_DOUBLE_EQ(f->Compressor->CompressorCurve()->Value(0), 200);
  }
  delete f;
}

TEST_F(TFormFiles, ValveGroupsStandUnitsFirstUnderTheToolBar) {
  THCVForm* f = Open<THCVForm>("A");
  f->Show();
  EXPECT_LT(f->ToolBar->Top(), f->rgUnitSystem->Top());
  EXPECT_LT(f->rgUnitSystem->Top(), f->rgAbscissPositiveType->Top());
  delete f;
}

// OnDestroyWindow is called once with the form, whether it closes or is
// freed by its owner.
TEST_F(TFormFiles, DestroyWindowEventOnceWithTheForm) {
  for (bool closed : {true, false}) {
    int calls = 0;
    TObject* sender = nullptr;
    auto* f = new TCompressorForm(nullptr);
    TObject* const self = f;
    f->OnDestroyWindow = [&](TObject* s) { ++calls, sender = s; };
    if (closed) EXPECT_EQ(CloseAction(*f), ui::caFree);
    delete f;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, self);
  }
}

// A form closed on the screen is released; its owner may free it before the
// release runs (the editor that opened it goes first). It is freed once: its
// destruction runs no pending messages, and the release then finds it gone.
TEST_F(TFormFiles, AReleasedFormFreedByItsOwnerIsFreedOnce) {
  for (bool valve : {true, false}) {
    auto* owner = new ui::TComponent(nullptr);
    TPSFileDataForm* f = valve ? static_cast<TPSFileDataForm*>(new THCVForm(owner)) : new TCompressorForm(owner);
    f->ReadFromFile(valve ? "A" : "C");
    f->ModelStart = valve ? "A" : "C";
    int calls = 0;
    f->OnDestroyWindow = [&](TObject*) { ++calls; };
    f->Show();
    f->Close();
    EXPECT_EQ(calls, 1);
    delete owner;
    ui::Application().ProcessMessages();
    EXPECT_EQ(calls, 1);
  }
}
