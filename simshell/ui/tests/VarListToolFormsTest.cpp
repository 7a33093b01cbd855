// The variable-list tool windows: the group-parameter panel over a page,
// the table of functionals, and the panel inside a list window.
#include <gtest/gtest.h>

#include "graphs/filter/FilterParForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/Functionals.h"
#include "results/VariableList.h"
#include "results/ui/VarListForm.h"
#include "simshell/ui/VarListToolForms.h"

using namespace zq;
using namespace zq::simshell;

namespace {

void Zero(const double*, const double*, int32_t, double* Value, uint8_t* Success) {
  *Value = 0;
  *Success = 1;
}

// Five functionals: the table has two rows, the second with one name.
class ToolWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    results::TFunctionalList& l = results::FunctionalList();
    First = l.Count();
    for (const char* n : Names) l.RegisterFunctional(n, &Zero, "");
    Form = new TGroupParamForm(nullptr);
    Form->OnParamChanged = [this](TObject*) { ++Raised; };
  }
  void TearDown() override {
    delete Form;
    results::TFunctionalList& l = results::FunctionalList();
    while (l.Count() > First) l.RemoveFunctional(l.Count() - 1);
  }
  int Index(const std::string& Name) { return First + int(std::find(std::begin(Names), std::end(Names), Name) - std::begin(Names)); }
  static constexpr const char* Names[] = {"RMS", "Max", "_ValueAtPosition", "Mean", "Span"};
  int First = 0;
  int Raised = 0;
  TGroupParamForm* Form = nullptr;
  results::TVarPageInfo Page;
};

}  // namespace

TEST_F(ToolWindows, APageShowsItsSettings) {
  EXPECT_EQ(Form->cbFunctional->Items().Count(), First + 5);
  EXPECT_EQ(Form->cbFunctional->ItemIndex(), 0);
  EXPECT_FALSE(Form->InitializationStage);
  EXPECT_EQ(Form->rPosition, 100);
  // The functional is found trimmed and in any case; the unit and the filter
  // switch are taken.
  Page.DefaultFunctional = "  mean ";
  Page.DefaultUnit = 2;
  Page.UseFrequencyFilter = true;
  Form->SetPage(&Page);
  EXPECT_EQ(Form->cbFunctional->ItemIndex(), Index("Mean"));
  EXPECT_EQ(Page.DefaultFunctional, "  mean ");
  EXPECT_EQ(Form->rgUnit->ItemIndex(), 2);
  EXPECT_TRUE(Form->chkFilter->Checked());
  EXPECT_FALSE(Form->InitializationStage);
  EXPECT_EQ(Raised, 0);
  // A functional that is not loaded: the first one, written to the page.
  results::TVarPageInfo other;
  other.DefaultFunctional = "Nowhere";
  other.DefaultUnit = 17;  // not a unit choice: unit and filter stay
  Form->SetPage(&other);
  EXPECT_EQ(Form->cbFunctional->ItemIndex(), 0);
  EXPECT_EQ(other.DefaultFunctional, Form->cbFunctional->Items()[0]);
  EXPECT_EQ(Form->rgUnit->ItemIndex(), 2);
  EXPECT_TRUE(Form->chkFilter->Checked());
  // Nil: the page stays and the panel stays in its initialisation.
  Form->SetPage(nullptr);
  EXPECT_EQ(Form->Page(), &other);
  EXPECT_TRUE(Form->InitializationStage);
  Form->rgUnit->SetItemIndex(4);
  Form->rgUnitClick(nullptr);
  EXPECT_EQ(other.DefaultUnit, 17);
  EXPECT_EQ(Raised, 0);
}

TEST_F(ToolWindows, ChangesReachThePage) {
  Form->SetPage(&Page);
  // The position panel shows exactly for "_ValueAtPosition".
  Form->SelectFunctional(Index("_ValueAtPosition"));
  EXPECT_EQ(Page.DefaultFunctional, "_ValueAtPosition");
  EXPECT_TRUE(Form->PanelForPosition->Visible());
  EXPECT_EQ(Raised, 1);
  Form->SelectFunctional(Index("Max"));
  EXPECT_EQ(Page.DefaultFunctional, "Max");
  EXPECT_FALSE(Form->PanelForPosition->Visible());
  EXPECT_EQ(Raised, 2);
  Form->SelectFunctional(Index("Max"));  // already selected: nothing
  EXPECT_EQ(Raised, 2);
  // Unit and filter switch.
  Form->rgUnit->SetItemIndex(3);
  Form->rgUnitClick(nullptr);
  EXPECT_EQ(Page.DefaultUnit, 3);
  Form->rgUnitClick(nullptr);
  EXPECT_EQ(Raised, 3);
  Form->chkFilter->SetChecked(true);
  EXPECT_TRUE(Page.UseFrequencyFilter);
  EXPECT_EQ(Raised, 4);
  // The position: its absolute value; text that is not a number changes
  // nothing; nothing is raised.
  struct TCase {
    const char* Text;
    double Position;
  } cases[] = {{"-5", 5}, {"abc", 5}, {"12.5", 12.5}, {"", 12.5}};
  for (const TCase& c : cases) {
    Form->edPosition->SetCaption(c.Text);
    uint16_t key = ui::VK_RETURN;
    Form->edPositionKeyDown(key);
    EXPECT_EQ(Form->rPosition, c.Position) << c.Text;
  }
  EXPECT_EQ(Raised, 4);
  // "Assign to all" hands on the item; its tag tells what.
  std::vector<int> tags;
  Form->onAssign = [&](TObject* s) { tags.push_back(dynamic_cast<ui::TMenuItem*>(s)->Tag); };
  Form->N2->Click();
  Form->N3->Click();
  Form->N1->Click();
  EXPECT_EQ(tags, (std::vector<int>{1, 2, 0}));
  Form->InitEnabled(false);
  EXPECT_FALSE(Form->cbFunctional->Enabled());
  EXPECT_FALSE(Form->rgUnit->Enabled());
  EXPECT_TRUE(Form->Button1->Enabled());
}

// The filter parameters are edited on a copy: OK without a change raises
// nothing, a change replaces the page's parameters.
TEST_F(ToolWindows, TheFilterParametersDialog) {
  Form->SetPage(&Page);
  const results::TFilterParam before = Page.pFilterParam;
  ui::TScriptedResponder r;
  r.AnswerModal(ui::mrOk);
  Form->btnFilterOptions->Click();
  EXPECT_EQ(Raised, 0);
  EXPECT_TRUE(results::SameFilterParams(Page.pFilterParam, before));
  r.OnModalForm([](ui::TCustomForm& F) {
    auto& f = dynamic_cast<graphs::TFilterParForm&>(F);
    results::TFilterParam p = f.lFilterParam();
    p.FilterOrder = p.FilterOrder == 4 ? 6 : 4;
    f.SetlFilterParam(p);
    F.SetModalResult(ui::mrOk);
  });
  Form->btnFilterOptions->Click();
  EXPECT_EQ(Raised, 1);
  EXPECT_FALSE(results::SameFilterParams(Page.pFilterParam, before));
  r.AnswerModal(ui::mrCancel);
  Form->btnFilterOptions->Click();
  EXPECT_EQ(Raised, 1);
}

TEST_F(ToolWindows, TheTableOfFunctionals) {
  Form->SetPage(&Page);
  Form->Button1Click();
  TFunctionsGridForm* table = FunctionsGridForm;
  ASSERT_NE(table, nullptr);
  Form->Button1Click();  // one table only
  EXPECT_EQ(FunctionsGridForm, table);
  EXPECT_EQ(table->FormStyle(), ui::fsStayOnTop);
  // Name i at column i mod 4, row i div 4.
  const int n = First + 5;
  EXPECT_EQ(table->sgNames->RowCount(), n / 4 + (n % 4 ? 1 : 0));
  for (int i = 0; i < n; ++i) EXPECT_EQ(table->sgNames->Cells(i % 4, i / 4), table->FunctionalNames->Strings(i));
  for (int c = 0; c < 4; ++c) EXPECT_GE(table->sgNames->ColWidths(c), 120 + 2 * 2 + 5);
  // A double click chooses the functional of the cell.
  const int span = Index("Span");
  table->sgNames->FocusCell(span % 4, span / 4);
  table->sgNamesDblClick();
  EXPECT_EQ(Page.DefaultFunctional, "Span");
  EXPECT_EQ(Form->cbFunctional->ItemIndex(), span);
  EXPECT_FALSE(ui::testing::RenderToPng(*table, "functionals_table").empty());
  // Closed, it is gone; the button opens a new one.
  bool destroyed = false;
  table->OnFormDestroy = [&](TObject*) { destroyed = true; };
  table->Close();
  ui::testing::Settle();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(FunctionsGridForm, nullptr);
  Form->Button1Click();
  EXPECT_NE(FunctionsGridForm, nullptr);
  delete FunctionsGridForm;
  EXPECT_EQ(FunctionsGridForm, nullptr);
}

// A list window made after the installation holds the panel: the page
// shown is the panel's, "assign to all" reaches the other pages and a
// change marks the list changed.
TEST_F(ToolWindows, TheListWindowTakesThePanel) {
  const auto saved = results::VarListWindowHooks().GroupParamPanel;
  InstallVarListToolWindows();
  auto* w = new results::TVarListForm(nullptr);
  results::VarListWindowHooks().GroupParamPanel = saved;
  auto list = std::make_unique<results::TVariableList>();
  list->AddPage("Second");
  w->SetVariableList(std::move(list));
  auto* panel = dynamic_cast<TGroupParamForm*>(w->GroupParams);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->PanelForGroupParams->Parent(), w->PanelForGroupParams);
  EXPECT_EQ(panel->gbFilter->PopupMenu(), panel->PopupMenu1);
  w->ActivatePage(0);
  results::TVarPageInfo& first = *w->VariableList()->Pages[0];
  EXPECT_EQ(panel->Page(), &first);
  panel->rgUnit->SetItemIndex(5);
  panel->rgUnitClick(nullptr);
  EXPECT_EQ(first.DefaultUnit, 5);
  EXPECT_TRUE(w->Changed);
  panel->N2->Click();
  EXPECT_EQ(w->VariableList()->Pages[1]->DefaultUnit, 5);
  w->ActivatePage(1);
  EXPECT_EQ(panel->Page(), w->VariableList()->Pages[1].get());
  w->SetShowAdditionalInfoPanel(true);
  w->PanelForGroupParams->SetVisible(true);
  w->Show();
  EXPECT_FALSE(ui::testing::RenderToPng(*w, "varlist_group_parameters").empty());
  delete w;
}
