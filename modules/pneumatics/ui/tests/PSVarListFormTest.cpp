// The variable list window of the pneumatics: the unit panel's groups and
// their first items, the units they give every pneumatic variable by kind
// and component, the comments renewed with the units (in the variables and
// in the list view), other variables left alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "modules/pneumatics/network/PSVarInfo.h"
#include "modules/pneumatics/ui/PSVarListForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CustomVariable.h"
#include "results/VariableList.h"

using namespace zq;
using namespace zq::modules::pneumatics;

namespace {

std::string T(int N) { return base::LocalisedStrings(N); }

// The quantity and unit part of a comment as the variables' comment table
// gives it: Us the imperial system; Unit the item of the pressure group
// (0 Pa, 1 MPa, 2 bar) or of the volume group (0 m^3, 1 litre).
std::string QuantityText(int Kind, int Component, bool Us, int Unit) {
  const std::string pressureUnit = Us ? "psi" : T(Unit == 0 ? 2352 : Unit == 1 ? 2342 : 2325);
  auto with = [](const std::string& Q, const std::string& U) { return Q + " (" + U + ")"; };
  const bool body = Kind == 0 || Kind == 10;
  const bool flow = Kind == 1 || Kind == 2;
  if (body && Component == 0) return with(T(2253), Us ? "in³" : Unit == 0 ? T(183101) + "³" : T(2337));
  if (body && Component == 1) return with(T(70095), pressureUnit);
  if (body && Component == 2) return with(T(776), Us ? "lb" : T(100091));
  if (body && Component == 3) return with(T(2274), "°C");
  if (Kind == 10 && Component == 4) return with(T(475), Us ? "kip" : T(983));
  if (Kind == 10 && Component == 5) return with(T(2252), Us ? "in" : T(10145));
  if ((flow && Component == 0) || (Kind == 3 && Component == 1) || (Kind == 4 && Component == 0))
    return with(T(2315), pressureUnit);
  if ((flow && Component == 1) || (Kind == 3 && Component == 2) || (Kind == 4 && Component == 1))
    return with(T(2316), Us ? "lb/s" : T(2353));
  if (flow && Component == 2) return with(T(2354), Us ? "ft/s" : T(1805));
  if (Kind == 3 && Component == 0) return "HCV control variable";
  if (Kind == 11 && Component == 0) return with(T(70095), pressureUnit);
  return "";
}

// The element part without systems in the model: the kind's name and the
// element's number; none for an air spring no model holds.
std::string ElementText(int Kind, int Index) {
  const int name[] = {2348, 2349, 2350, 2394, 2395};
  if (Kind >= 0 && Kind <= 4) return ", " + T(name[Kind]) + " " + std::to_string(Index + 1);
  if (Kind == 11) return ", " + T(2351) + " " + std::to_string(Index + 1);
  return "";
}

struct TVar {
  int Kind, Component;
};
// Every component of every kind, the air spring's six included.
const TVar AllVariables[] = {{0, 0},  {0, 1},  {0, 2},  {0, 3},  {1, 0},  {1, 1},  {1, 2},  {2, 0},
                             {2, 1},  {2, 2},  {3, 0},  {3, 1},  {3, 2},  {4, 0},  {4, 1},  {11, 0},
                             {10, 0}, {10, 1}, {10, 2}, {10, 3}, {10, 4}, {10, 5}};

class PSVarListFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto list = std::make_unique<results::TVariableList>();
    list->Pages.front()->PageCaption = "one";
    results::TVarPageInfo* second = &list->AddPage("two");
    int n = 0;
    for (const TVar& v : AllVariables) {
      auto info = std::make_unique<TPSVarInfo>(nullptr);
      info->v_loctype = v.Kind;
      info->v_loctype_adv = v.Component;
      info->v_index = 1;
      info->v_nr = 1;
      // A unit no group item has: what no group governs keeps it.
      info->v_unit = 7;
      info->SetStandardIdentifierAndComment();
      (n++ % 2 == 0 ? *list->Pages.front() : *second).AddVariable(std::move(info));
    }
    // A variable of another kind on the first page.
    auto other = std::make_unique<results::TVariableInfo>(nullptr);
    other->v_ident = "x";
    other->v_comment = "a coordinate";
    list->Pages.front()->AddVariable(std::move(other))->SetComment("a coordinate");
    Form = new TPSVarListForm(nullptr);
    Form->SetVariableList(std::move(list));
  }
  void TearDown() override { delete Form; }

  // The pneumatic variables with their list variables.
  std::vector<std::pair<TPSVarInfo*, results::TCustomVariable*>> Variables() const {
    std::vector<std::pair<TPSVarInfo*, results::TCustomVariable*>> r;
    for (const auto& p : Form->VariableList()->Pages)
      for (const auto& v : p->VarsList)
        if (auto* ps = dynamic_cast<TPSVarInfo*>(v->Info())) r.emplace_back(ps, v.get());
    return r;
  }
  // Checks every variable against the unit system and the group items.
  void ExpectUnits(bool Us, int Pressure, int Volume) const {
    const auto vars = Variables();
    ASSERT_EQ(vars.size(), std::size(AllVariables));
    for (const auto& [ps, v] : vars) {
      SCOPED_TRACE(std::to_string(ps->v_loctype) + "/" + std::to_string(ps->v_loctype_adv));
      const int k = ps->v_loctype, c = ps->v_loctype_adv;
      const bool volume = (k == 0 || k == 10) && c == 0;
      const bool pressure = ((k == 0 || k == 10) && c == 1) || ((k == 1 || k == 2 || k == 4 || k == 11) && c == 0) ||
                            (k == 3 && c == 1);
      EXPECT_EQ(ps->v_unitsystem, Us ? 1 : 0);
      EXPECT_EQ(ps->v_unit, volume ? Volume : pressure ? Pressure : 7);
      const std::string comment = QuantityText(k, c, Us, ps->v_unit) + ElementText(k, ps->v_index);
      EXPECT_EQ(ps->v_comment, comment);
      EXPECT_EQ(v->GetComment(), comment);
    }
  }
  // The comments the list view shows on the current page.
  std::vector<std::string> ShownComments() const {
    std::vector<std::string> r;
    for (int i = 0; i < Form->ListView->ItemCount(); ++i) r.push_back(Form->ListView->Items(i)->SubItems()[0]);
    return r;
  }
  std::vector<std::string> PageComments(int Page) const {
    std::vector<std::string> r;
    for (const auto& v : Form->VariableList()->Pages[size_t(Page)]->VarsList) r.push_back(v->GetComment());
    return r;
  }

  TPSVarListForm* Form = nullptr;
};

TEST_F(PSVarListFormTest, ThePanelOffersTheUnitSystemPressureAndVolume) {
  struct TGroup {
    ui::TRadioGroup* Group;
    std::string Caption;
    std::vector<std::string> Items;
    int Item;
  };
  const TGroup groups[] = {{Form->rgUnitSystem, "Система единиц", {"СИ", "Имперская"}, 0},
                           {Form->rgPressure, "Давление", {"Па", "МПа", "бар"}, 2},
                           {Form->rgVolume, "Объем", {"m^3", "литр"}, 1}};
  for (const TGroup& g : groups) {
    SCOPED_TRACE(g.Caption);
    EXPECT_EQ(g.Group->Caption(), g.Caption);
    ASSERT_EQ(g.Group->Items().Count(), int(g.Items.size()));
    for (size_t i = 0; i < g.Items.size(); ++i) EXPECT_EQ(g.Group->Items()[int(i)], g.Items[i]);
    EXPECT_EQ(g.Group->Columns(), int(g.Items.size()));
    EXPECT_EQ(g.Group->ItemIndex(), g.Item);
    EXPECT_TRUE(g.Group->Enabled());
  }
  // The page settings' button is not offered.
  EXPECT_FALSE(Form->tbShowAdditionalPanel->Visible());
}

// Opening the list shows SI units with bar and litres at once.
TEST_F(PSVarListFormTest, OpeningTheListGivesBarAndLitres) {
  ExpectUnits(false, 2, 1);
  EXPECT_EQ(ShownComments(), PageComments(0));
  EXPECT_EQ(ShownComments().back(), "a coordinate");
  ui::testing::RenderToPng(*Form, "ps_var_list_si");
}

TEST_F(PSVarListFormTest, ImperialUnitsDisableTheGroupsAndRenewEveryComment) {
  Form->TabControl->SetTabIndex(1);
  Form->ActivatePage(1);
  Form->rgUnitSystem->Buttons(1)->Click();
  EXPECT_FALSE(Form->rgPressure->Enabled());
  EXPECT_FALSE(Form->rgVolume->Enabled());
  // The items stay in the variables even so.
  ExpectUnits(true, 2, 1);
  // The page shown stays and shows the new comments.
  EXPECT_EQ(Form->TabControl->TabIndex(), 1);
  EXPECT_EQ(ShownComments(), PageComments(1));
  EXPECT_NE(ShownComments()[0].find("("), std::string::npos);
  ui::testing::RenderToPng(*Form, "ps_var_list_imperial");
  // Back to SI: the groups come back with their items.
  Form->rgUnitSystem->Buttons(0)->Click();
  EXPECT_TRUE(Form->rgPressure->Enabled());
  EXPECT_TRUE(Form->rgVolume->Enabled());
  ExpectUnits(false, 2, 1);
}

// Every pressure and volume item reaches the variables it governs; the
// valve's signal keeps its unit while its pressure drop follows.
TEST_F(PSVarListFormTest, EachItemReachesTheComponentsItGoverns) {
  for (int p = 0; p < 3; ++p)
    for (int v = 0; v < 2; ++v) {
      SCOPED_TRACE(std::to_string(p) + " " + std::to_string(v));
      Form->rgPressure->Buttons(p)->Click();
      Form->rgVolume->Buttons(v)->Click();
      ExpectUnits(false, p, v);
    }
  const auto vars = Variables();
  for (const auto& [ps, var] : vars)
    if (ps->v_loctype == 3 && ps->v_loctype_adv == 0) {
      EXPECT_EQ(ps->v_unit, 7);
      EXPECT_EQ(var->GetComment(), "HCV control variable, " + T(2394) + " 2");
    }
}

// What the groups govern, by kind and component.
TEST(PSVarListUnits, TheGroupOfEachComponent) {
  struct TCase {
    int Kind, Component, Group;  // 0 none, 1 pressure, 2 volume
  } cases[] = {{0, 0, 2},  {0, 1, 1},  {0, 2, 0},  {0, 3, 0},  {10, 0, 2}, {10, 1, 1}, {10, 4, 0}, {10, 5, 0},
               {1, 0, 1},  {1, 1, 0},  {1, 2, 0},  {2, 0, 1},  {2, 2, 0},  {4, 0, 1},  {4, 1, 0},  {11, 0, 1},
               {3, 0, 0},  {3, 1, 1},  {3, 2, 0},  {7, 0, 0}};
  for (const TCase& c : cases) {
    TPSVarInfo v(nullptr);
    v.v_loctype = c.Kind;
    v.v_loctype_adv = c.Component;
    EXPECT_EQ(PSUnitGroupOf(v), c.Group) << c.Kind << "/" << c.Component;
  }
}

// Without a list the choices change nothing and nothing fails.
TEST(PSVarListUnits, AWindowWithoutAListTakesTheChoices) {
  TPSVarListForm f(nullptr);
  f.rgUnitSystem->Buttons(1)->Click();
  EXPECT_FALSE(f.rgPressure->Enabled());
  f.ApplyUnits();
  EXPECT_EQ(f.VariableList(), nullptr);
}

}  // namespace
