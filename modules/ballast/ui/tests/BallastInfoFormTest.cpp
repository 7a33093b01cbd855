// The ballast information window: figures shown only when checked, the
// local-porosity rectangle and its four sliders, refused level and edge
// texts, the colouring rules and constants, and the six plotted figures it
// owns; the layer reads the window's settings only while it is open.

#include <gtest/gtest.h>

#include <cmath>

#include "modules/ballast/ui/BallastInfoForm.h"
#include "platform/ui/testing/OffscreenTestEnvironment.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"

namespace zq::modules::ballast {
namespace {

class BallastInfoFormTest : public ::testing::Test {
 protected:
  void TearDown() override {
    delete BallastInfoForm;
    ui::testing::Settle();
  }
  TBallastInfoForm* Open() {
    TBallastInfoForm* f = ShowBallastInfoForm(nullptr);
    EXPECT_NE(f, nullptr);
    return f;
  }
  TSimBallast B;
};

TEST_F(BallastInfoFormTest, OpensOnlyWithABallastAndShowsDashesForUncheckedFigures) {
  {
    // The ballast of the fixture is the current one; without any, nothing opens.
    TSimBallast* kept = CurrentBallast;
    CurrentBallast = nullptr;
    EXPECT_EQ(ShowBallastInfoForm(nullptr), nullptr);
    EXPECT_EQ(BallastInfoForm, nullptr);
    EXPECT_EQ(BallastInfoSettings, nullptr);
    CurrentBallast = kept;
  }
  B.Coloration.Rule = {ctVelocity, ctRegular, ctMass};
  B.Porosity = 37;
  B.Mass = 12.5;
  TBallastInfoForm* f = Open();
  EXPECT_EQ(f->Caption(), "Состояние балласта");
  EXPECT_EQ(f->PageControl->ActivePage(), f->tsColors);
  EXPECT_FALSE(f->tsVariables->TabVisible());
  EXPECT_FALSE(f->tsExtra->TabVisible());
  for (ui::TLabel* l : {f->lblKineticEnergy, f->lblMedVelocity, f->lblMaxVelocity, f->lblMaxAcceleration,
                        f->lblPorosity, f->lblShrinkage, f->lblLocalPorosity})
    EXPECT_EQ(l->Caption(), "-") << l->Name();
  EXPECT_EQ(f->lblMass->Caption(), "12.5");
  EXPECT_EQ(f->lblNumOfBody->Caption(), "0");
  EXPECT_EQ(f->cbColoration[0]->ItemIndex(), 2);
  EXPECT_EQ(f->cbColoration[1]->ItemIndex(), 4);
  EXPECT_EQ(f->cbColoration[2]->ItemIndex(), 7);
  EXPECT_FALSE(f->cbShrinkage->Enabled());
  EXPECT_FALSE(f->cbMaxAcceleration->Enabled());
  // Opening again gives the same window.
  EXPECT_EQ(ShowBallastInfoForm(nullptr), f);
  // Checked figures are shown in 7 significant digits.
  f->cbPorosity->SetChecked(true);
  f->RefreshData();
  EXPECT_EQ(f->lblPorosity->Caption(), "37");
  EXPECT_TRUE(f->cbShrinkage->Enabled());
}

// The sliders of the rectangle: whole percentages of the box, halves to
// the even neighbour; the vertical position runs from the top.
TEST_F(BallastInfoFormTest, TheSlidersShowTheRectangleInPercentOfTheBox) {
  struct TCase {
    double W, H, xb, xe, yb, ye;
    int HorSize, HorPos, VerSize, VerPos;
  } cases[] = {
      {2, 1, -0.5, 0.5, 0.2, 0.4, 50, 50, 20, 70},
      {2, 1, -1, 1, 0, 1, 100, 50, 100, 50},
      // 0.25 / 2 = 12.5 % goes to 12, 0.75 / 2 = 37.5 % to 38; the
      // centre 0.375 at 18.75 % gives 100 - 19.
      {2, 2, 0, 0.25, 0, 0.75, 12, 56, 38, 81},
      {4, 2, -2, -1, 1.5, 2, 25, 12, 25, 12},
  };
  TBallastInfoForm* f = Open();
  for (const TCase& c : cases) {
    B.BoxWidth = c.W;
    B.BoxHeight = c.H;
    B.xb = c.xb, B.xe = c.xe, B.yb = c.yb, B.ye = c.ye;
    f->LocalPorosityRefresh();
    EXPECT_EQ(f->sbHorSize->Position(), c.HorSize) << c.xb << " " << c.xe;
    EXPECT_EQ(f->sbHorPos->Position(), c.HorPos) << c.xb << " " << c.xe;
    EXPECT_EQ(f->sbVerSize->Position(), c.VerSize) << c.yb << " " << c.ye;
    EXPECT_EQ(f->sbVerPos->Position(), c.VerPos) << c.yb << " " << c.ye;
    // Refreshing moved no edge.
    EXPECT_EQ(B.xb, c.xb);
    EXPECT_EQ(B.ye, c.ye);
  }
}

TEST_F(BallastInfoFormTest, MovingASliderMovesTheRectangle) {
  B.BoxWidth = 2;
  B.BoxHeight = 1;
  B.xb = -0.5, B.xe = 0.5, B.yb = 0.2, B.ye = 0.4;
  TBallastInfoForm* f = Open();
  f->cbLocalPorosity->SetChecked(true);
  f->LocalPorosityRefresh();
  f->sbHorSize->SetPosition(100);
  EXPECT_DOUBLE_EQ(B.xb, -1);
  EXPECT_DOUBLE_EQ(B.xe, 1);
  EXPECT_EQ(f->ebXb->Text(), "-1");
  // The centre to 75 % of the width: c = 2 * 0.75 - 1 = 0.5, half width 1.
  f->sbHorPos->SetPosition(75);
  EXPECT_DOUBLE_EQ(B.xb, -0.5);
  EXPECT_DOUBLE_EQ(B.xe, 1.5);
  // The height to 40 % about the centre 0.3.
  f->sbVerSize->SetPosition(40);
  EXPECT_NEAR(B.yb, 0.1, 1e-15);
  EXPECT_NEAR(B.ye, 0.5, 1e-15);
  // The centre at (100 - 20) % of the height from the bottom.
  f->sbVerPos->SetPosition(20);
  EXPECT_NEAR(B.yb, 0.6, 1e-15);
  EXPECT_NEAR(B.ye, 1.0, 1e-15);
  // What the layer reads follows.
  ASSERT_EQ(BallastInfoSettings, &f->Settings());
  EXPECT_TRUE(BallastInfoSettings->LocalPorosity);
  EXPECT_DOUBLE_EQ(BallastInfoSettings->Xb, -0.5);
  EXPECT_DOUBLE_EQ(BallastInfoSettings->Xe, 1.5);
  EXPECT_NEAR(BallastInfoSettings->Yb, 0.6, 1e-15);
  EXPECT_NEAR(BallastInfoSettings->Ye, 1.0, 1e-15);
}

TEST_F(BallastInfoFormTest, ARefusedLevelOrEdgeIsPutBackAndKeepsTheFocus) {
  B.SetLevel0(0.75);
  B.xb = -0.25;
  TBallastInfoForm* f = Open();
  f->PageControl->SetActivePage(f->tsStructure);
  ui::testing::ShowAndActivate(*f);
  struct TCase {
    ui::TEdit* Edit;
    uint16_t Key;
    const char* Shown;
  } cases[] = {
      {f->ebLevel0, ui::VK_TAB, "0.75"},
      {f->ebLevel0, ui::VK_RETURN, "0.75"},
      {f->ebXb, ui::VK_TAB, "-0.25"},
      {f->ebXb, ui::VK_RETURN, "-0.25"},
  };
  for (const TCase& c : cases) {
    ui::testing::FocusControl(*c.Edit);
    c.Edit->SelectAll();
    ui::testing::TypeText(*c.Edit, "abc");
    ui::testing::PressKey(*c.Edit, c.Key);
    ui::testing::Settle();
    EXPECT_EQ(c.Edit->Text(), c.Shown) << c.Edit->Name();
    EXPECT_TRUE(c.Edit->Focused()) << c.Edit->Name();
  }
  EXPECT_EQ(B.Level0(), 0.75);
  EXPECT_EQ(B.xb, -0.25);
  // A number is taken; the level-0 edit sets the shrinkage with it.
  B.Level = 0.6;
  ui::testing::FocusControl(*f->ebLevel0);
  f->ebLevel0->SelectAll();
  ui::testing::TypeText(*f->ebLevel0, " 0.8");
  ui::testing::PressKey(*f->ebLevel0, ui::VK_RETURN);
  EXPECT_DOUBLE_EQ(B.Level0(), 0.8);
  EXPECT_NEAR(B.Shrinkage, (1 - 0.6 / 0.8) * 100, 1e-12);
  // "Уровень 0:" takes the present level.
  f->btnLevel0->Click();
  EXPECT_DOUBLE_EQ(B.Level0(), 0.6);
  EXPECT_DOUBLE_EQ(B.Shrinkage, 0);
}

TEST_F(BallastInfoFormTest, TheConstantEditServesOnlyTheConstantRule) {
  TBallastInfoForm* f = Open();
  for (int ch = 0; ch < 3; ++ch) {
    for (int item = 0; item < 8; ++item) {
      f->cbColoration[ch]->SelectByUser(item);
      EXPECT_EQ(f->ebConstant[ch]->Enabled(), item == 4) << ch << " " << item;
      EXPECT_EQ(int(B.Coloration.Rule[size_t(ch)]), item);
    }
  }
  EXPECT_EQ(f->cbColoration[0]->Items()[4], "Постоянное");
  EXPECT_EQ(f->cbColoration[0]->Items().Count(), 8);
}

TEST_F(BallastInfoFormTest, ChannelEditsSetTheirFieldsAndIgnoreOtherTexts) {
  TBallastInfoForm* f = Open();
  EXPECT_EQ(f->ebConstant[0]->Text(), "0.5");
  EXPECT_EQ(f->r, 0.1);
  f->ebConstant[1]->SetText("0.75");
  f->ebMin[2]->SetText("-1");
  f->ebMax[0]->SetText("x4");
  EXPECT_EQ(f->g, 0.75);
  EXPECT_EQ(f->minb, -1);
  EXPECT_EQ(f->maxr, 2);
  // The layer colours with the window's constants and bounds.
  EXPECT_EQ(B.Coloration.Constant[1], 0.75);
  EXPECT_EQ(B.Coloration.Min[2], -1);
  EXPECT_EQ(B.Coloration.Max[0], 2);
  // Closed and opened again: the defaults come back.
  f->Close();
  ui::testing::Settle();
  EXPECT_EQ(BallastInfoForm, nullptr);
  EXPECT_EQ(BallastInfoSettings, nullptr);
  f = Open();
  EXPECT_EQ(f->r, 0.1);
  EXPECT_EQ(f->g, 0.1);
  EXPECT_EQ(f->minb, 0);
  EXPECT_EQ(f->maxr, 2);
}

TEST_F(BallastInfoFormTest, OwnsSixPlottedBallastFigures) {
  TBallastInfoForm* f = Open();
  const char* ids[6] = {"GlobalPorosity", "LocalPorosity", "Zc", "TEnergy", "VMax", "Shrinkage"};
  ASSERT_EQ(f->Variables.size(), 6u);
  ASSERT_EQ(f->lvBalastVars->ItemCount(), 7);
  for (int i = 0; i < 6; ++i) {
    results::TVariableInfo* info = f->Variables[size_t(i)]->Info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->v_type, results::BallastStatisticKind);
    EXPECT_EQ(info->v_nr, i + 1);
    EXPECT_EQ(info->v_ident, ids[i]);
    EXPECT_EQ(info->v_comment, f->lvBalastVars->Items(i)->Caption());
    EXPECT_EQ(f->lvBalastVars->Items(i)->Data, f->Variables[size_t(i)].get());
  }
  EXPECT_EQ(f->lvBalastVars->Items(6)->Data, nullptr);
  EXPECT_EQ(f->lvBalastVars->Items(6)->Caption(), "");
}

}  // namespace
}  // namespace zq::modules::ballast
