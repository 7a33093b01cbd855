// The parameter dialog of the gradient window: the tab of limit regions,
// its buttons and the editing of the active limit, the window's limits in
// and out of the dialog, and the captions of the string file.
#include <gtest/gtest.h>

#include <memory>

#include "base/LocalisedStrings.h"
#include "base/tests/BaseTestSupport.h"
#include "base/ui/IconsUnit.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/gradient/GradientGrParamFrm.h"
#include "graphs/gradient/GradientGraphs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;

namespace {

class GradientGrParamFrmTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(LoadGraphResFile(std::string(ZQ_SOURCE_DIR) + "/data/GraphRes.rsc"));
    Form = std::make_unique<TGradientGrParamFrm>(nullptr);
  }
  void TearDown() override {
    Form.reset();
    FreeGraphResStrings();
    BaseTest::TearDown();
  }
  // Whether the buttons add, duplicate, delete, hide/show and clear are
  // enabled, and the count of tabs.
  void ExpectButtons(bool Active, bool Any, int Tabs) {
    EXPECT_TRUE(Form->tbAddLimit->Enabled());
    EXPECT_EQ(Form->tbDuplicateLimit->Enabled(), Active);
    EXPECT_EQ(Form->tbDeleteLimit->Enabled(), Active);
    EXPECT_EQ(Form->tbHideDisplayAll->Enabled(), Active);
    EXPECT_EQ(Form->tbClearAll->Enabled(), Any);
    EXPECT_EQ(Form->tcLimits->Tabs().Count(), Tabs);
    EXPECT_EQ(Form->chbLimit_Visible->Enabled(), Active);
    EXPECT_EQ(Form->slLimit_Transparency->Enabled(), Active);
  }
  TScriptedResponder Responder;
  std::unique_ptr<TGradientGrParamFrm> Form;
};

TEST_F(GradientGrParamFrmTest, TheLimitsTabIsOfferedAndTheFilterPagesHidden) {
  EXPECT_TRUE(Form->tsLimits->TabVisible());
  EXPECT_FALSE(Form->tsFilter->TabVisible());
  EXPECT_FALSE(Form->tsStatistics->TabVisible());
  EXPECT_EQ(Form->ActiveLimitIndex(), -1);
  EXPECT_EQ(Form->ActiveLimit(), nullptr);
  ExpectButtons(false, false, 0);
  EXPECT_EQ(Form->slLimit_Transparency->Min(), 0);
  EXPECT_EQ(Form->slLimit_Transparency->Max(), 100);
}

// Adding to an empty list makes tab 1 with a new limit of the defaults,
// shown by the controls; each control writes its own field of the active
// limit; filling the controls writes nothing back.
TEST_F(GradientGrParamFrmTest, AddAndEditTheActiveLimit) {
  Form->tbAddLimit->Click();
  ASSERT_EQ(Form->Limits->Count(), 1);
  EXPECT_EQ(Form->ActiveLimitIndex(), 0);
  EXPECT_EQ(Form->tcLimits->TabIndex(), 0);
  ExpectButtons(true, true, 1);
  TGradientLimit& l = *Form->ActiveLimit();
  EXPECT_TRUE(Form->chbLimit_Visible->Checked());
  EXPECT_EQ(Form->rgLimit_VaueType->ItemIndex(), int(latAbsValue));
  EXPECT_EQ(Form->rgLimit_Dependency->ItemIndex(), int(ldpMoreThan));
  EXPECT_FALSE(Form->chbLimit_DrawBoundary->Checked());
  EXPECT_TRUE(Form->chbLimit_FillRegion->Checked());
  EXPECT_EQ(Form->slLimit_Transparency->Position(), 75);
  EXPECT_EQ(Form->imLimitColor->Picture().Canvas().Pixel(5, 5), clRed);
  EXPECT_EQ(l.Transparency(), 75);

  Form->chbLimit_Visible->SetChecked(false);
  EXPECT_FALSE(l.Visible);
  Form->rgLimit_VaueType->Buttons(0)->Click();
  EXPECT_EQ(l.ArgumentType, latValue);
  Form->rgLimit_Dependency->Buttons(0)->Click();
  EXPECT_EQ(l.Dependency, ldpLessThan);
  Form->ceLimit_Value->SetText("2.5");
  EXPECT_EQ(l.ArgumentValue, 2.5);
  Form->chbLimit_DrawBoundary->SetChecked(true);
  EXPECT_TRUE(l.DrawBoundary);
  Form->chbLimit_FillRegion->SetChecked(false);
  EXPECT_FALSE(l.FillRegion);
  Form->slLimit_Transparency->SetPosition(40);
  EXPECT_EQ(l.Transparency(), 40);
  Responder.AnswerColor(clGreen);
  Form->SpeedButton1->Click();
  EXPECT_EQ(l.Color, clGreen);
  EXPECT_EQ(Form->imLimitColor->Picture().Canvas().Pixel(5, 5), clGreen);
  // A cancelled colour dialog keeps the colour.
  Form->imLimitColor->Click();
  EXPECT_EQ(l.Color, clGreen);

  // Duplicating copies the active limit into a new last tab.
  Form->tbDuplicateLimit->Click();
  ASSERT_EQ(Form->Limits->Count(), 2);
  EXPECT_EQ(Form->ActiveLimitIndex(), 1);
  EXPECT_EQ(Form->tcLimits->TabIndex(), 1);
  EXPECT_EQ(Form->ActiveLimit()->ArgumentValue, 2.5);
  EXPECT_EQ(Form->ActiveLimit()->Transparency(), 40);
  EXPECT_EQ(Form->ceLimit_Value->Value(), 2.5);
  // Choosing tab 1 shows the first limit.
  Form->tcLimits->SelectTabByUser(0);
  EXPECT_EQ(Form->ActiveLimitIndex(), 0);
  EXPECT_EQ(Form->ActiveLimit(), &l);
}

// Deleting the last of three selects the new last; hide/show all follows
// the active limit; clearing leaves only the add button.
TEST_F(GradientGrParamFrmTest, DeleteHideShowAndClear) {
  for (int i = 0; i < 3; ++i) Form->tbAddLimit->Click();
  EXPECT_EQ(Form->ActiveLimitIndex(), 2);
  Form->tbDeleteLimit->Click();
  EXPECT_EQ(Form->Limits->Count(), 2);
  EXPECT_EQ(Form->ActiveLimitIndex(), 1);
  ExpectButtons(true, true, 2);

  Form->tbHideDisplayAll->Click();
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(Form->Limits->GetItem(i)->Visible);
  EXPECT_FALSE(Form->chbLimit_Visible->Checked());
  Form->tbHideDisplayAll->Click();
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Form->Limits->GetItem(i)->Visible);

  Form->tbClearAll->Click();
  EXPECT_EQ(Form->Limits->Count(), 0);
  EXPECT_EQ(Form->ActiveLimitIndex(), -1);
  ExpectButtons(false, false, 0);
  // With no active limit the buttons act on nothing.
  Form->tbDeleteLimit->Click();
  Form->tbDuplicateLimit->Click();
  EXPECT_EQ(Form->Limits->Count(), 0);
}

// The window's dialog is the gradient dialog: it shows the window's limits
// on a copy, and only OK takes the copy back.
TEST_F(GradientGrParamFrmTest, TheWindowsLimitsGoInAndComeBackOnOK) {
  auto w = std::make_unique<TZQGradientGraphs>(nullptr);
  w->Limits->NewLimit()->ArgumentValue = 3;
  w->Limits->NewLimit()->ArgumentValue = 4;
  for (int result : {mrCancel, mrOk}) {
    Responder.OnModalForm([result](TCustomForm& f) {
      auto* form = dynamic_cast<TGradientGrParamFrm*>(&f);
      ASSERT_NE(form, nullptr);
      ASSERT_EQ(form->Limits->Count(), 2);
      EXPECT_EQ(form->Limits->GetItem(1)->ArgumentValue, 4);
      form->tbDeleteLimit->Click();  // the first stays active
      form->ActiveLimit()->ArgumentValue = 7;
      form->SetModalResult(result);
    });
    w->tbParameters->Click();
    if (result == mrCancel) {
      ASSERT_EQ(w->Limits->Count(), 2);
      EXPECT_EQ(w->Limits->GetItem(0)->ArgumentValue, 3);
    }
  }
  ASSERT_EQ(w->Limits->Count(), 1);
  EXPECT_EQ(w->Limits->GetItem(0)->ArgumentValue, 7);
}

// With the string file the captions are its texts; without, the design's.
TEST_F(GradientGrParamFrmTest, CaptionsFromTheStringFile) {
  EXPECT_EQ(Form->tsLimits->Caption(), "Заливка");
  EXPECT_EQ(Form->chbLimit_FillRegion->Caption(), "Заливка области");
  LoadShippedStrings();
  TGradientGrParamFrm f(nullptr);
  EXPECT_EQ(f.tsLimits->Caption(), base::LocalisedStrings(2406));
  EXPECT_EQ(f.chbLimit_Visible->Caption(), base::LocalisedStrings(2407));
  EXPECT_EQ(f.rgLimit_VaueType->Items()[1], base::LocalisedStrings(2414));
  EXPECT_EQ(f.rgLimit_Dependency->Items()[0], base::LocalisedStrings(2419));
  EXPECT_EQ(f.lLimit_Transparency->Caption(), base::LocalisedStrings(2418));
  f.tbAddLimit->Click();
  EXPECT_EQ(f.tcLimits->Tabs()[0], base::LocalisedStrings(185392) + " #1");
  auto w = std::make_unique<TZQGradientGraphs>(nullptr);
  EXPECT_EQ(w->miSaveToCSVFile->Caption(), base::LocalisedStrings(2412));
  EXPECT_EQ(w->miSaveParameters->Caption(), base::LocalisedStrings(2400));
  EXPECT_EQ(w->miReadParameters->Caption(), base::LocalisedStrings(2401));
}

TEST_F(GradientGrParamFrmTest, PictureOfTheLimitsTab) {
  // With the program's icons, as the dialog shows them.
  base::TIconsDataModule icons(nullptr);
  base::IconsDataModule = &icons;
  TGradientGrParamFrm f(nullptr);
  base::IconsDataModule = nullptr;
  f.tbAddLimit->Click();
  f.tbAddLimit->Click();
  f.Show();
  f.PageControl->SetActivePage(f.tsLimits);
  EXPECT_FALSE(ui::testing::RenderToPng(f, "param_gradient_limits").empty());
}

}  // namespace
