// The interval dialog of a variable list: its check of the limits, the
// extra apply button outside the input mode, and the row's layout.
#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/VarListForm.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;

TEST(VarListFilterForm, TheMinimumMustNotBeAboveTheMaximum) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  TFormVarListFilter f(nullptr);
  EXPECT_EQ(f.Caption(), "Настройки интервала");
  EXPECT_TRUE(f.InputMode);
  struct TCase {
    double Min, Max;
    bool Passes;
  } cases[] = {{1, 2, true}, {2, 2, true}, {2.5, 2, false}, {-3, -4, false}, {-4, -3, true}, {0, 0, true}};
  for (const TCase& c : cases) {
    TScriptedResponder r;
    f.SetFilter_Min(c.Min);
    f.SetFilter_Max(c.Max);
    EXPECT_EQ(f.SelfCheck(), c.Passes) << c.Min << " " << c.Max;
    ASSERT_EQ(r.Messages.size(), c.Passes ? 0u : 1u);
    if (!c.Passes) {
      EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(18));
      EXPECT_EQ(r.Messages[0].Type, platform::mtError);
    }
  }
}

// OK with the minimum above the maximum keeps the dialog open; with the
// limits mended it closes with OK.
TEST(VarListFilterForm, OkKeepsTheDialogOpenUntilTheLimitsFit) {
  TScriptedResponder r;
  int results = -1;
  r.OnModalForm([&](TCustomForm& F) {
    auto& f = dynamic_cast<TFormVarListFilter&>(F);
    f.SetUseFilter(true);
    f.SetFilter_Min(5);
    f.SetFilter_Max(1);
    f.BtnOK->Click();
    results = f.ModalResult();
    f.SetFilter_Max(7.5);
    f.BtnOK->Click();
  });
  TFormVarListFilter f(nullptr);
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(results, 0);
  EXPECT_EQ(r.Messages.size(), 1u);
  EXPECT_DOUBLE_EQ(f.Filter_Max(), 7.5);
}

// In the input mode (as the list window uses the dialog) the extra button
// never shows; otherwise a change shows it and the button hands the
// interval over, hiding itself.
TEST(VarListFilterForm, TheExtraApplyButton) {
  for (bool input : {true, false}) {
    SCOPED_TRACE(input);
    TFormVarListFilter f(nullptr);
    f.InputMode = input;
    int got = 0, applied = 0;
    f.cbFilter->SetChecked(false);
    f.cbFilterClick();
    EXPECT_FALSE(f.ceFilter_Min->Enabled());
    EXPECT_FALSE(f.l2->Enabled());
    EXPECT_EQ(f.ShowApplyButton(), !input);
    f.SetShowApplyButton(false);
    // Exit without onGetData: nothing.
    f.ceFilter_MinExit(f.ceFilter_Min);
    EXPECT_FALSE(f.ShowApplyButton());
    f.onGetData = [&](TObject*) { ++got; };
    f.OnIntervalDataApply = [&](TObject* s) {
      EXPECT_EQ(s, nullptr);
      ++applied;
    };
    f.ceFilter_MinExit(f.ceFilter_Min);  // not ticked
    EXPECT_EQ(got, 1);
    EXPECT_FALSE(f.ShowApplyButton());
    f.cbFilter->SetChecked(true);
    f.cbFilterClick();
    EXPECT_TRUE(f.ceFilter_Max->Enabled());
    EXPECT_TRUE(f.l1->Enabled());
    f.SetShowApplyButton(false);
    f.ceFilter_MinChange();
    EXPECT_EQ(f.ShowApplyButton(), !input);
    f.SetShowApplyButton(false);
    uint16_t key = VK_RETURN;
    f.ceFilter_MinKeyDown(f.ceFilter_Max, key);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(f.ShowApplyButton(), !input);
    f.btnApplyExClick();
    EXPECT_FALSE(f.ShowApplyButton());
    EXPECT_EQ(applied, 1);
  }
}

TEST(VarListFilterForm, TheRowIsLaidOutAcrossTheGroup) {
  TFormVarListFilter f(nullptr);
  f.gbFilter->SetWidth(300);
  f.gbResize();
  const int left = f.ceFilter_Min->Left(), h = (300 - 2 * left) / 2;
  EXPECT_EQ(f.ceFilter_Min->Width(), h - 5);
  EXPECT_EQ(f.ceFilter_Max->Width(), h - 5);
  EXPECT_EQ(f.ceFilter_Max->Left(), h + left);
  EXPECT_EQ(f.l3->Left(), h + f.ceFilter_Max->Left());
  EXPECT_EQ(f.l2->Left(), f.ceFilter_Max->Left() - 5);
  EXPECT_FALSE(f.btnApplyEx->Visible());
  EXPECT_EQ(f.BtnOK->Caption(), "Применить");
  EXPECT_TRUE(f.BtnOK->Default);
  EXPECT_EQ(f.BtnCancel->ModalResult, mrCancel);
}
