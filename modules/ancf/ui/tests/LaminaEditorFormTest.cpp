// The lamina calculator: plies added through the material dialog by typed
// values (a [0/90] cross-ply gives the closed-form stiffness in the result
// table), a cancelled add or edit that leaves the stack as it was (formula
// set included), the commands on the selected ply (copy, up, down, delete,
// clear), compute on an empty stack and on a stack with no equivalent
// layer, the fibre form with its formula choice and result table, the
// info table, the dialog frame and the shell-profile editor's button.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ui/ZQComps.h"
#include "modules/ancf/params/LaminaCalc.h"
#include "modules/ancf/ui/ContainerForm.h"
#include "modules/ancf/ui/FibReinforcedMatForm.h"
#include "modules/ancf/ui/InfoTableForm.h"
#include "modules/ancf/ui/LaminaEditorForm.h"
#include "modules/ancf/ui/ShellPrfEditorForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

std::string Saved(base::TReadWriteElement& E) { return E.SaveAsString(); }

// Types the values into the value column of the material dialog (row =
// parameter index + 1), as a person moves from cell to cell, and ends the
// dialog with OK or Cancel.
void FillDialog(TLaminaEditorForm& Lamina, ui::TCustomForm& Form, const std::vector<std::pair<int, std::string>>& Values,
                bool Ok) {
  auto& frame = dynamic_cast<TContainerForm&>(Form);
  ASSERT_EQ(Lamina.Container(), &frame);
  simshell::TCustomDataForm* editor = Lamina.MaterialEditor();
  ASSERT_NE(editor, nullptr);
  base::TZQStringGrid* g = editor->sgIdentData;
  for (const auto& [index, text] : Values) {
    ASSERT_TRUE(g->FocusCell(2, index + 1));
    g->TypeIntoEditor(text);
    g->SetEditorMode(false);
  }
  ui::testing::MouseClick(Ok ? *frame.btnOK : *frame.btnCancel);
}

// A ply of the menu's material (0, 1, 2) with the typed values.
void AddPly(ui::TScriptedResponder& R, TLaminaEditorForm& L, int Type,
            const std::vector<std::pair<int, std::string>>& Values, bool Ok = true) {
  R.OnModalForm([&L, Values, Ok](ui::TCustomForm& F) { FillDialog(L, F, Values, Ok); });
  ui::TMenuItem* items[] = {L.miIsotrMat, L.miOrthMat, L.miFiberMat};
  items[Type]->OnClick(items[Type]);
}

const std::vector<std::pair<int, std::string>> CrossPly(const char* Angle) {
  return {{0, "181e9"}, {1, "10.3e9"}, {2, "0.28"}, {3, "7.17e9"}, {4, "3.5e9"}, {5, "1600"}, {6, "0.001"}, {7, Angle}};
}

std::vector<std::string> Column(TLaminaEditorForm& L, int Col) {
  std::vector<std::string> v;
  for (int r = 0; r < L.RowCount(); ++r) v.push_back(L.vstPlySet->Text(L.Row(r), Col));
  return v;
}

void Select(TLaminaEditorForm& L, int Row) {
  L.vstPlySet->ClearSelection();
  L.vstPlySet->SetFocusedCell(L.Row(Row), 0);
  L.vstPlySet->SetSelected(L.Row(Row), true);
  L.vstPlySetChange();
}

}  // namespace

TEST(LaminaEditorForm, ACrossPlyTypedInGivesItsClosedFormStiffness) {
  ui::TScriptedResponder r;
  TLaminaEditorForm L(nullptr);
  L.Show();
  EXPECT_EQ(L.Caption(), "Редактор многослойного композита");
  AddPly(r, L, pmtOrthotropic, CrossPly("0"));
  AddPly(r, L, pmtOrthotropic, CrossPly("90"));
  ASSERT_EQ(L.lData().Count(), 2);
  ASSERT_EQ(r.ModalCaptions.size(), 2u);
  EXPECT_EQ(r.ModalCaptions[0],
            base::LocalisedStrings(4014) + " - " + "properties");  // text 2462 in lower case
  EXPECT_EQ(Column(L, 9), (std::vector<std::string>{"0", "90"}));
  EXPECT_EQ(Column(L, 2), (std::vector<std::string>{"1.810E+11", "1.810E+11"}));

  TInfoTableForm* t = L.btnComputeClick();
  ASSERT_NE(t, nullptr);
  // Q11 = E1/(1 - mu12 mu21), Q22 = E2/(..), Q12 = mu12 Q22, Q = (Q11 + Q22)/2.
  const double mu21 = 0.28 * 10.3e9 / 181e9, d = 1 - 0.28 * mu21;
  const double Q11 = 181e9 / d, Q22 = 10.3e9 / d, Q12 = 0.28 * Q22, Q = (Q11 + Q22) / 2;
  const double Ex = Q - Q12 * Q12 / Q;
  EXPECT_NEAR(L.lData().E1, Ex, 1e-12 * Ex);
  EXPECT_NEAR(L.lData().E2, Ex, 1e-12 * Ex);
  EXPECT_NEAR(L.lData().G12, 7.17e9, 1e-12 * 7.17e9);
  EXPECT_NEAR(L.lData().mu12, Q12 / Q, 1e-12);
  EXPECT_EQ(t->Caption(), base::LocalisedStrings(4024));
  EXPECT_EQ(t->vleInfoTable->Cells(0, 0), base::LocalisedStrings(664));
  EXPECT_EQ(t->vleInfoTable->Cells(1, 0), base::LocalisedStrings(335));
  ASSERT_EQ(t->LineCount(), 8);
  const std::vector<std::pair<std::string, std::string>> want = {
      {base::LocalisedStrings(190019) + " 1", "9.599E+10"}, {base::LocalisedStrings(190019) + " 2", "9.599E+10"},
      {base::LocalisedStrings(2431) + " 12", "0.03015"},    {base::LocalisedStrings(2431) + " 21", "0.03015"},
      {base::LocalisedStrings(2432) + " 12", "7.170E+9"},   {base::LocalisedStrings(2432) + " 13", "5.335E+9"},
      {base::LocalisedStrings(2432) + " 23", "5.335E+9"},   {base::LocalisedStrings(2435), "1600"}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(t->Key(i), want[size_t(i)].first);
    EXPECT_EQ(t->Value(i), want[size_t(i)].second);
  }
}

TEST(LaminaEditorForm, CancelledAddAndEditLeaveTheStackAsItWas) {
  ui::TScriptedResponder r;
  TLaminaEditorForm L(nullptr);
  L.Show();
  AddPly(r, L, pmtFiberReinforced, {{6, "0.5"}});
  ASSERT_EQ(L.lData().Count(), 1);
  TLaminaPly* ply = L.lData().Items(0);
  EXPECT_DOUBLE_EQ(dynamic_cast<TPlyFiberReinforcedMat*>(ply->PlyMatData())->Vff(), 0.5);
  const std::string before = Saved(L.lData());

  // Adding, then cancelling: nothing joins the stack, for every material.
  for (int type : {0, 1, 2}) {
    AddPly(r, L, type, {{0, "5e9"}}, false);
    EXPECT_EQ(L.lData().Count(), 1);
    EXPECT_EQ(L.RowCount(), 1);
  }
  // Editing with the other formula set and new values, then cancelling: the
  // ply is as it was, formula set included.
  r.OnModalForm([&L](ui::TCustomForm& F) {
    auto* fibre = dynamic_cast<TFibReinforcedMatForm*>(L.MaterialEditor());
    ASSERT_NE(fibre, nullptr);
    EXPECT_EQ(fibre->rgMechPropCalcType->ItemIndex(), 0);
    ui::testing::MouseClick(*fibre->rgMechPropCalcType->Buttons(1));
    EXPECT_EQ(dynamic_cast<TPlyFiberReinforcedMat*>(L.lData().Items(0)->PlyMatData())->MechPropCalcType, mpctVanin);
    FillDialog(L, F, {{0, "2e9"}, {8, "45"}}, false);
  });
  L.vstPlySet->OnNodeDblClick(L.Row(0), 3);
  EXPECT_EQ(Saved(L.lData()), before);
  EXPECT_EQ(L.vstPlySet->Text(L.Row(0), 9), "0");

  // The same edit with OK stays.
  r.OnModalForm([&L](ui::TCustomForm& F) {
    ui::testing::MouseClick(*dynamic_cast<TFibReinforcedMatForm*>(L.MaterialEditor())->rgMechPropCalcType->Buttons(1));
    FillDialog(L, F, {{8, "45"}}, true);
  });
  L.EditPly(L.Row(0));
  auto* m = dynamic_cast<TPlyFiberReinforcedMat*>(L.lData().Items(0)->PlyMatData());
  EXPECT_EQ(m->MechPropCalcType, mpctVanin);
  EXPECT_DOUBLE_EQ(m->GetAngle(), 45);
  EXPECT_EQ(L.vstPlySet->Text(L.Row(0), 9), "45");
}

TEST(LaminaEditorForm, CommandsOnTheSelectedPly) {
  ui::TScriptedResponder r;
  TLaminaComposite given;
  auto* a = new TLaminaPly(nullptr);
  auto* b = new TLaminaPly(nullptr);
  b->SetPlyMatType(pmtOrthotropic);
  auto* c = new TLaminaPly(nullptr);
  c->SetPlyMatType(pmtFiberReinforced);
  given.AddPly(a);
  given.AddPly(b);
  given.AddPly(c);
  const std::string givenText = Saved(given);
  TLaminaEditorForm L(nullptr);
  L.SetData(&given);
  L.Show();
  ASSERT_EQ(L.RowCount(), 3);
  EXPECT_EQ(L.lData().Items(0) == a, false);  // a copy of its own
  const std::string iso = base::LocalisedStrings(4010), ortho = base::LocalisedStrings(4011),
                    fibre = base::LocalisedStrings(4012);
  EXPECT_EQ(Column(L, 1), (std::vector<std::string>{iso, ortho, fibre}));
  // An isotropic ply's derived columns.
  EXPECT_EQ(L.vstPlySet->Text(L.Row(0), 3), "=E1");
  EXPECT_EQ(L.vstPlySet->Text(L.Row(0), 5), "=0.5*E1/(1 + mu1)");
  EXPECT_EQ(L.vstPlySet->Text(L.Row(0), 6), "=G12");

  // Nothing selected: the commands on a ply are off.
  for (ui::TSpeedButton* btn : {L.btnDuplicatePly, L.btnMovePlyUp, L.btnMovePlyDown, L.btnDeletePly})
    EXPECT_FALSE(btn->Enabled());
  EXPECT_TRUE(L.btnAddPly->Enabled());
  EXPECT_TRUE(L.btnClear->Enabled());
  EXPECT_TRUE(L.btnCompute->Enabled());

  const struct {
    int Row;
    void (TLaminaEditorForm::*Command)();
    std::vector<std::string> Materials;
  } moves[] = {
      {0, &TLaminaEditorForm::btnMovePlyUpClick, {iso, ortho, fibre}},    // the first up: nothing
      {2, &TLaminaEditorForm::btnMovePlyDownClick, {iso, ortho, fibre}},  // the last down: nothing
      {1, &TLaminaEditorForm::btnMovePlyUpClick, {ortho, iso, fibre}},
      {1, &TLaminaEditorForm::btnMovePlyDownClick, {ortho, fibre, iso}},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.Row);
    Select(L, m.Row);
    for (ui::TSpeedButton* btn : {L.btnDuplicatePly, L.btnMovePlyUp, L.btnMovePlyDown, L.btnDeletePly})
      EXPECT_TRUE(btn->Enabled());
    (L.*m.Command)();
    EXPECT_EQ(Column(L, 1), m.Materials);
    EXPECT_EQ(Column(L, 0), (std::vector<std::string>{"1", "2", "3"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(L.PlyOf(L.Row(i)), L.lData().Items(i));
  }
  // The moved ply stays selected: down once more from the middle.
  EXPECT_EQ(L.vstPlySet->FocusedNode(), L.Row(2));

  // A copy of the fibre ply at the end: equal text, no shared material.
  Select(L, 1);
  ui::testing::MouseClick(*L.btnDuplicatePly);
  ASSERT_EQ(L.lData().Count(), 4);
  EXPECT_EQ(Saved(*L.lData().Items(3)), Saved(*L.lData().Items(1)));
  EXPECT_NE(L.lData().Items(3)->PlyMatData(), L.lData().Items(1)->PlyMatData());
  EXPECT_EQ(Column(L, 0), (std::vector<std::string>{"1", "2", "3", "4"}));

  // Delete the first: the rows number again from 1.
  Select(L, 0);
  ui::testing::MouseClick(*L.btnDeletePly);
  EXPECT_EQ(Column(L, 1), (std::vector<std::string>{fibre, iso, fibre}));
  EXPECT_EQ(Column(L, 0), (std::vector<std::string>{"1", "2", "3"}));

  // The caller's composite is never written, OK or not.
  ui::testing::MouseClick(*L.btnClear);
  EXPECT_EQ(L.RowCount(), 0);
  EXPECT_EQ(L.lData().Count(), 0);
  for (ui::TSpeedButton* btn : {L.btnDuplicatePly, L.btnMovePlyUp, L.btnMovePlyDown, L.btnDeletePly})
    EXPECT_FALSE(btn->Enabled());
  ui::testing::MouseClick(*L.btnOK);
  EXPECT_EQ(Saved(given), givenText);
  EXPECT_EQ(given.Count(), 3);
}

TEST(LaminaEditorForm, ComputeOnAnEmptyStackOrOneWithNoEquivalentLayer) {
  ui::TScriptedResponder r;
  TLaminaEditorForm L(nullptr);
  L.Show();
  // Empty: nothing at all.
  EXPECT_EQ(L.btnComputeClick(), nullptr);
  EXPECT_TRUE(r.Messages.empty());
  EXPECT_TRUE(r.ModalCaptions.empty());

  const struct {
    const char* What;
    std::vector<std::pair<int, std::string>> Values;
  } cases[] = {
      {"a ply of no thickness", {{3, "0"}}},
      {"a ply of no stiffness", {{0, "0"}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.What);
    L.btnClearClick();
    AddPly(r, L, pmtIsotropic, {{3, "0.002"}});
    ASSERT_NE(L.btnComputeClick(), nullptr);
    const double E1 = L.lData().E1;
    EXPECT_DOUBLE_EQ(E1, 2.1e11);  // one isotropic ply reproduces itself
    L.btnClearClick();
    AddPly(r, L, pmtIsotropic, k.Values);
    r.Messages.clear();
    r.ModalCaptions.clear();
    EXPECT_EQ(L.btnComputeClick(), nullptr);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(92472));
    EXPECT_TRUE(r.ModalCaptions.empty());  // no table of infinities
    EXPECT_EQ(L.lData().E1, E1);           // the last results stay
  }
}

TEST(FibReinforcedMatForm, FormulaChoiceAndResultTable) {
  ui::TScriptedResponder r;
  TPlyFiberReinforcedMat m(nullptr);
  m.MechPropCalcType = mpctVanin;
  TFibReinforcedMatForm f(nullptr);
  f.SetData(&m);
  f.Show();
  EXPECT_EQ(f.rgMechPropCalcType->Caption(), "Формулы для расчета мех. свойств");
  EXPECT_EQ(f.rgMechPropCalcType->Columns(), 2);
  EXPECT_EQ(f.rgMechPropCalcType->Items()[0], "Лапина");
  EXPECT_EQ(f.rgMechPropCalcType->Items()[1], "Ванина");
  EXPECT_EQ(f.rgMechPropCalcType->ItemIndex(), 1);
  EXPECT_EQ(f.btnCompute->Caption(), "Расчет мех. свойств...");
  EXPECT_EQ(f.btnCompute->Hint(), "Расчет механических свойств слоя");
  EXPECT_EQ(f.sgIdentData->RowCount(), 10);

  ui::testing::MouseClick(*f.rgMechPropCalcType->Buttons(0));
  EXPECT_EQ(m.MechPropCalcType, mpctLapin);

  // The defaults: E1 = 1.3e9*0.35 + 6e6*0.65 = 4.589e8, mu12 (Lapin) =
  // 0.3*0.35 + 0.49*0.65 = 0.4235, density 1100*0.35 + 600*0.65 = 775.
  TInfoTableForm* t = f.btnComputeClick();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->LineCount(), 8);
  EXPECT_EQ(t->Caption(), base::LocalisedStrings(4024));
  EXPECT_EQ(t->Position, ui::poScreenCenter);
  EXPECT_EQ(t->Value(0), "4.589E+8");
  EXPECT_EQ(t->Value(2), "0.42350");
  EXPECT_EQ(t->Value(7), "775");
  // Lapin's G23 = Gm g/(Vf + g(1 - Vf)) = 3.0909e6 with Gm = Em/(2(1 + mu_m)),
  // g = Ef (1 + mu_m)/(Em (1 + mu_f)).
  EXPECT_EQ(t->Value(6), "3.091E+6");
  // Not editable.
  EXPECT_FALSE(t->vleInfoTable->Options().Contains(ui::goEditing));
}

TEST(ContainerForm, ButtonsAndTheGuestPanel) {
  TContainerForm f(nullptr);
  EXPECT_EQ(f.btnOK->Caption(), "OK");
  EXPECT_EQ(f.btnOK->ModalResult, ui::mrOk);
  EXPECT_EQ(f.btnCancel->Caption(), "Отменить");
  EXPECT_EQ(f.btnCancel->ModalResult, ui::mrCancel);
  EXPECT_TRUE(f.btnCancel->Cancel);
  f.FitGuest(500, 300);
  EXPECT_EQ(f.ClientWidth(), 500);
  EXPECT_EQ(f.ClientHeight(), 300 + TContainerForm::ButtonPanelHeight);
  EXPECT_LE(f.btnCancel->Left() + f.btnCancel->Width(), 500);
}

TEST(ShellPrfEditorForm, TheLaminaButtonOpensTheCalculator) {
  ui::TScriptedResponder r;
  TShellPrfEditorForm f(nullptr);
  f.Show();
  EXPECT_TRUE(f.btnLaminaEditor->Enabled());
  r.AnswerModal(ui::mrOk);
  ui::testing::MouseClick(*f.btnLaminaEditor);
  ASSERT_EQ(r.ModalCaptions.size(), 1u);
  EXPECT_EQ(r.ModalCaptions[0], "Редактор многослойного композита");
  std::unique_ptr<TLaminaEditorForm> L(f.MakeLaminaEditor());
  EXPECT_EQ(L->Owner(), &f);
  EXPECT_EQ(L->lData().Count(), 0);
}

// Every text of the four windows fits and every control is inside its
// parent: the editor with a ply of each kind, each material dialog, the
// fibre form and the result table.
TEST(LaminaEditorForm, EveryTextFits) {
  ui::TScriptedResponder r;
  TLaminaEditorForm L(nullptr);
  ui::testing::ShowAndActivate(L);
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    r.OnModalForm([&L](ui::TCustomForm& F) {
      ui::testing::Settle();
      const auto offences = ui::testing::AuditLayout(F);
      EXPECT_TRUE(offences.empty()) << ui::testing::DescribeOffences(offences);
      ui::testing::MouseClick(*dynamic_cast<TContainerForm&>(F).btnOK);
    });
    ui::TMenuItem* items[] = {L.miIsotrMat, L.miOrthMat, L.miFiberMat};
    items[type]->OnClick(items[type]);
  }
  ASSERT_EQ(L.RowCount(), 3);
  ui::testing::Settle();
  auto offences = ui::testing::AuditLayout(L);
  EXPECT_TRUE(offences.empty()) << ui::testing::DescribeOffences(offences);

  r.OnModalForm([](ui::TCustomForm& F) {
    ui::testing::Settle();
    const auto o = ui::testing::AuditLayout(F);
    EXPECT_TRUE(o.empty()) << ui::testing::DescribeOffences(o);
    F.SetModalResult(ui::mrOk);
  });
  ASSERT_NE(L.btnComputeClick(), nullptr);

  TPlyFiberReinforcedMat m(nullptr);
  TFibReinforcedMatForm f(nullptr);
  f.SetData(&m);
  ui::testing::ShowAndActivate(f);
  offences = ui::testing::AuditLayout(f);
  EXPECT_TRUE(offences.empty()) << ui::testing::DescribeOffences(offences);
}
