// "Назначить всем": a row's edit follows its box (unticking empties and
// disables it, ticking again starts from an empty edit), a text that is no
// number is refused with message 411 on leaving the edit and the edit takes
// the focus back, and "Применить" takes the ticked rows' numbers only and
// stays open while a ticked row holds no number.

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "modules/ancf/ui/OrthoPlateParamForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::ancf;

TEST(OrthoPlateParamForm, AnEditFollowsItsBox) {
  TOrthoPlateParamForm f(nullptr);
  f.Show();
  EXPECT_EQ(f.Caption(), "Назначить всем");
  const char* captions[] = {"Толщина",          "Модуль упругости 1", "Модуль упругости 2", "Коэффициент Пуассона 1",
                            "Модуль сдвига 12", "Модуль сдвига 1z",   "Плотность"};
  for (int i = 0; i < TOrthoPlateParamForm::RowCount; ++i) {
    SCOPED_TRACE(captions[i]);
    EXPECT_EQ(f.Check(i)->Caption(), captions[i]);
    EXPECT_EQ(f.Edit(i)->Tag, i + 1);
    EXPECT_FALSE(f.Edit(i)->Enabled());
    ui::testing::MouseClick(*f.Check(i));
    EXPECT_TRUE(f.Check(i)->Checked());
    EXPECT_TRUE(f.Edit(i)->Enabled());
    f.Edit(i)->SetCaption("12.5");
    ui::testing::MouseClick(*f.Check(i));
    EXPECT_FALSE(f.Edit(i)->Enabled());
    EXPECT_EQ(f.Edit(i)->Caption(), "");
    ui::testing::MouseClick(*f.Check(i));
    EXPECT_EQ(f.Edit(i)->Caption(), "");
  }
}

TEST(OrthoPlateParamForm, ATextThatIsNoNumberIsRefusedOnLeavingTheEdit) {
  ui::TScriptedResponder responder;
  TOrthoPlateParamForm f(nullptr);
  ui::testing::ShowAndActivate(f);
  f.chkPoissonsRatio->SetChecked(true);
  const struct {
    const char* Text;
    bool Accepted;
  } cases[] = {{"0.3", true}, {" 0.3 ", true}, {"3e-1", true}, {"0,3", false}, {"abc", false}, {"", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Text);
    responder.Messages.clear();
    f.edPoissonsRatio->SetCaption(k.Text);
    ui::testing::FocusControl(*f.edPoissonsRatio);
    EXPECT_EQ(f.EditExit(3), k.Accepted);
    if (k.Accepted) {
      EXPECT_TRUE(responder.Messages.empty());
    } else {
      ASSERT_FALSE(responder.Messages.empty());
      EXPECT_EQ(responder.Messages.back().Text, base::LocalisedStrings(411));
      EXPECT_TRUE(f.edPoissonsRatio->Focused());
    }
  }
}

TEST(OrthoPlateParamForm, ApplyTakesTheTickedRowsOnly) {
  ui::TScriptedResponder responder;
  TOrthoPlateParamForm f(nullptr);
  f.Show();
  f.fE2 = 5;  // an unticked row keeps its field
  f.chkDensity->SetChecked(true);
  f.edDensity->SetCaption("1200");
  f.chkThickness->SetChecked(true);
  // A ticked row still empty: 411, the dialog stays open, nothing stored.
  EXPECT_FALSE(f.btnAcceptClick());
  EXPECT_EQ(f.ModalResult(), ui::mrNone);
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text, base::LocalisedStrings(411));
  EXPECT_EQ(f.fDensity, 0);
  f.edThickness->SetCaption("x1");
  EXPECT_FALSE(f.btnAcceptClick());
  EXPECT_EQ(f.fH, 0);
  f.edThickness->SetCaption("0.004");
  EXPECT_TRUE(f.btnAcceptClick());
  EXPECT_EQ(f.ModalResult(), ui::mrOk);
  EXPECT_EQ(f.fH, 0.004);
  EXPECT_EQ(f.fDensity, 1200);
  EXPECT_EQ(f.fE1, 0);
  EXPECT_EQ(f.fE2, 5);
  EXPECT_EQ(f.fMu1, 0);
}
